// Text sizes in design points and digits of one advance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include "core/l10n.h"
#include "kit/fonts.h"
#include "kit/view_render.h"
#include "tests/kit/visual_env.h"

namespace {

TEST(FontsTest, SizesArePointsOfTheDesign) {
    const QFontInfo info(Fonts::ui(11.5));
    EXPECT_GE(info.pixelSize(), 11);
    EXPECT_LE(info.pixelSize(), 12);
    EXPECT_EQ(QFontInfo(Fonts::ui(20)).pixelSize(), 20);
    EXPECT_EQ(Fonts::ui(12, Fonts::semibold).weight(), QFont::DemiBold);
}

TEST(FontsTest, MonoDigitsShareOneAdvanceInEveryFamily) {
    const QFont saved = QApplication::font();
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "WenQuanYi Micro Hei"}) {
        SCOPED_TRACE(family);
        QApplication::setFont(QFont(QString::fromLatin1(family)));
        const QFont font = Fonts::ui(13.5, Fonts::semibold, true);
        EXPECT_TRUE(Fonts::digitsShareAdvance(font)) << font.family().toStdString();
        if (Fonts::digitsShareAdvance(Fonts::ui(13.5, Fonts::semibold))) {
            EXPECT_EQ(font.family(), QString::fromLatin1(family)) << "a tabular family is kept";
        }
    }
    QApplication::setFont(saved);
}

// Dark pixels of `text` drawn black on white in `font`.
int inkOf(const QString& text, const QFont& font) {
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(image.rect(), Qt::AlignCenter, text);
    }
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += 255 - qGray(image.pixel(x, y));
    return ink;
}

// Card and block titles are semibold: in Chinese and Japanese too they must
// draw heavier strokes than regular text, which a CJK face without a bold
// weight does not.
TEST(FontsTest, SemiboldCjkIsHeavierThanRegular) {
    struct Case {
        int language;
        const char* text;
    };
    for (const Case& c : {Case{0, "電池健康度"}, Case{2, "电池健康度"}, Case{3, "バッテリーの状態"}}) {
        SCOPED_TRACE(c.text);
        L10n::language = c.language;
        const QString text = QString::fromUtf8(c.text);
        const int regular = inkOf(text, Fonts::ui(16));
        const int semibold = inkOf(text, Fonts::ui(16, Fonts::semibold));
        EXPECT_GT(regular, 0);
        EXPECT_GT(semibold, regular * 1.15) << regular << " " << semibold;
    }
    L10n::language = 0;
}

// A strip of text in the design's font, to measure scaling.
class TextStrip : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::black);
        p.setFont(Fonts::ui(11.5));
        p.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("CPU 42% 1.2 GB/s"));
    }
};

// Width of the columns holding any dark pixel.
int inkWidth(const QImage& image) {
    int left = image.width(), right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? 0 : right - left + 1;
}

TEST(FontsTest, GeometryAndTextScaleWithTheDevicePixelRatio) {
    // The second registration of this binary runs with QT_SCALE_FACTOR=2.
    const qreal factor = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    TextStrip strip;
    strip.resize(300, 24);
    strip.show();
    const QImage device = strip.grab().toImage();
    EXPECT_EQ(device.width(), qRound(300 * factor));
    EXPECT_EQ(device.height(), qRound(24 * factor));
    const QImage points = ViewRender::render(strip, Palette::Scheme::light, 1, 1.0);
    ASSERT_EQ(points.width(), 300);
    const int one = inkWidth(points);
    ASSERT_GT(one, 60);
    EXPECT_NEAR(inkWidth(device), one * factor, one * factor * 0.05 + 2);
}

}  // namespace
