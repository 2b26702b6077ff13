// Text sizes in design points and digits of one advance.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <algorithm>

#include "core/formatters.h"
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

// The faces that draw `text` in `font`, one per run, in order.
QStringList facesOf(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine().setLineWidth(100000);
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns()) faces << run.rawFont().familyName();
    return faces;
}

bool isCjkFace(const QString& family) {
    const auto systems = QFontDatabase::writingSystems(family);
    return systems.contains(QFontDatabase::TraditionalChinese) || systems.contains(QFontDatabase::Japanese);
}

// Qt's generic default names no face and is skipped as the first of several
// families; a CJK face draws Latin with its own letters and wide marks. Either
// way the text fonts begin with an installed Latin face.
TEST(FontsTest, TheLatinFaceIsAnInstalledLatinFamily) {
    const QFont saved = QApplication::font();
    for (const char* family : {"Sans Serif", "sans-serif", "WenQuanYi Micro Hei", "Noto Sans CJK TC", "No Such Face",
                               "DejaVu Serif"}) {
        SCOPED_TRACE(family);
        QApplication::setFont(QFont(QString::fromLatin1(family)));
        const QString latin = Fonts::latinFamily();
        EXPECT_TRUE(QFontDatabase::hasFamily(latin)) << latin.toStdString();
        EXPECT_TRUE(QFontDatabase::writingSystems(latin).contains(QFontDatabase::Latin)) << latin.toStdString();
        EXPECT_FALSE(isCjkFace(latin)) << latin.toStdString();
        EXPECT_EQ(Fonts::ui(12).families().value(0), latin);
    }
    QApplication::setFont(QFont(QStringLiteral("DejaVu Serif")));
    EXPECT_EQ(Fonts::latinFamily(), QStringLiteral("DejaVu Serif")) << "an installed Latin face is the desktop's own";
    QApplication::setFont(saved);
}

// An English, Spanish or Portuguese text is drawn in the Latin face, its
// apostrophes and separators too: at the Latin face's advance, not full width.
TEST(FontsTest, LatinLanguagesDrawInTheLatinFace) {
    for (int language : {1, 4, 5}) {
        SCOPED_TRACE(language);
        L10n::language = language;
        const QFont font = Fonts::ui(12);
        const QString latin = Fonts::latinFamily();
        const QString text = QString::fromUtf8("XClock, sleep is using PELCARD, so it can’t be ejected · Temperature · last hour");
        const QStringList faces = facesOf(text, font);
        ASSERT_FALSE(faces.isEmpty());
        for (const QString& face : faces) EXPECT_EQ(face, latin);
        QFont own(latin);
        own.setPointSizeF(font.pointSizeF());
        const QFontMetricsF metrics(font), ownMetrics(own);
        for (const char* mark : {"’", "·", ","}) {
            const QString m = QString::fromUtf8(mark);
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(m), ownMetrics.horizontalAdvance(m)) << mark;
            EXPECT_LT(metrics.horizontalAdvance(m), QFontInfo(font).pixelSize() * 0.5) << mark << " is full width";
        }
    }
    L10n::language = 0;
}

// Chinese and Japanese keep their own glyph shapes (the Noto CJK variant of the
// language), while Latin letters among them come from the Latin face.
TEST(FontsTest, CjkLanguagesDrawHanAndKanaInTheirOwnFace) {
    struct Case {
        int language;
        const char* text;
        const char* face;
    };
    for (const Case& c : {Case{0, "網路", "Noto Sans CJK TC"}, Case{2, "网络", "Noto Sans CJK SC"},
                          Case{3, "ネット", "Noto Sans CJK JP"}}) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromLatin1(c.face))) << "fonts-noto-cjk is a run package";
        L10n::language = c.language;
        const QFont font = Fonts::ui(12);
        EXPECT_EQ(facesOf(QString::fromUtf8(c.text), font), QStringList{QString::fromLatin1(c.face)});
        EXPECT_EQ(facesOf(QStringLiteral("CPU"), font), QStringList{Fonts::latinFamily()});
    }
    L10n::language = 0;
}

TEST(FontsTest, MonoDigitsShareOneAdvanceInEveryFamily) {
    const QFont saved = QApplication::font();
    for (const char* family : {"DejaVu Sans", "DejaVu Serif", "WenQuanYi Micro Hei"}) {
        SCOPED_TRACE(family);
        QApplication::setFont(QFont(QString::fromLatin1(family)));
        const QFont font = Fonts::ui(13.5, Fonts::semibold, true);
        EXPECT_TRUE(Fonts::digitsShareAdvance(font)) << font.family().toStdString();
        if (Fonts::digitsShareAdvance(Fonts::ui(13.5, Fonts::semibold))) {
            EXPECT_EQ(font.family(), Fonts::latinFamily()) << "a tabular family is kept";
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

// A wrapped note never leaves a number at the end of one line and its unit at
// the start of the next.
TEST(FontsTest, NumberAndUnitStayOnOneLine) {
    L10n::language = 1;
    const QString size = formatBytes(481'830'000'000);
    const QString note = L10n::format(L10n::text("可清除空間佔用"), size);
    const QFont font = Fonts::ui(10.5);
    const qsizetype at = note.indexOf(size);
    ASSERT_GE(at, 0);
    // Room for the text up to the number's end, not for its unit.
    const QString head = note.left(at) + size.left(size.indexOf(QChar(0xA0)));
    const qreal width = QFontMetricsF(font).horizontalAdvance(head) + 1;
    QTextLayout layout(note, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines << note.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(size); }))
        << lines.join(QLatin1Char('|')).toStdString();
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
