// The symbolic status icon: its SVG, read back as a host reads it, covers the
// same pixels as the painted glyph, has fills only (hosts recolour fills), and
// recoloured by a host shows on dark and light panels alike; the installed
// symbolic icon is the gauge the app writes.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>
#include <vector>

#include "app/status_bar.h"
#include "app/status_icon.h"
#include "tests/support/view_pictures.h"

namespace {

constexpr int scale = 8;

struct SvgPath {
    QPainterPath path;
    double opacity = 1;
};

// The subset of SVG the icon uses: <path> with fill, fill-opacity, fill-rule
// and M, L, C, Z in absolute coordinates.
std::vector<SvgPath> readSvg(const QByteArray& svg, double* side) {
    const QString text = QString::fromUtf8(svg);
    const auto view = QRegularExpression(QStringLiteral("viewBox=\"0 0 ([0-9.]+) ([0-9.]+)\"")).match(text);
    *side = view.hasMatch() && view.captured(1) == view.captured(2) ? view.captured(1).toDouble() : 0;
    std::vector<SvgPath> out;
    const QRegularExpression element(QStringLiteral("<path([^>]*)/>"));
    for (auto it = element.globalMatch(text); it.hasNext();) {
        const QString attrs = it.next().captured(1);
        SvgPath p;
        const auto opacity = QRegularExpression(QStringLiteral("fill-opacity=\"([0-9.]+)\"")).match(attrs);
        if (opacity.hasMatch()) p.opacity = opacity.captured(1).toDouble();
        if (attrs.contains(QStringLiteral("fill-rule=\"evenodd\""))) p.path.setFillRule(Qt::OddEvenFill);
        else p.path.setFillRule(Qt::WindingFill);
        const QString d = QRegularExpression(QStringLiteral("d=\"([^\"]*)\"")).match(attrs).captured(1);
        const QStringList tokens = d.split(QRegularExpression(QStringLiteral("\\s+|(?=[MLCZ])")), Qt::SkipEmptyParts);
        QChar command;
        std::vector<double> numbers;
        auto flush = [&] {
            if (command == 'M' && numbers.size() == 2) p.path.moveTo(numbers[0], numbers[1]);
            else if (command == 'L' && numbers.size() == 2) p.path.lineTo(numbers[0], numbers[1]);
            else if (command == 'C' && numbers.size() == 6)
                p.path.cubicTo(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]);
            else if (command == 'Z') p.path.closeSubpath();
            numbers.clear();
        };
        for (const QString& t : tokens) {
            if (t.size() >= 1 && QStringLiteral("MLCZ").contains(t[0])) {
                flush();
                command = t[0];
                if (t.size() > 1) numbers.push_back(t.mid(1).toDouble());
            } else {
                numbers.push_back(t.toDouble());
            }
        }
        flush();
        out.push_back(p);
    }
    return out;
}

// The icon as a host shows it: its fills in `ink` on `panel`, `px` pixels a side.
QImage hostRender(const QByteArray& svg, const QColor& ink, const QColor& panel, int px) {
    double side = 0;
    const auto paths = readSvg(svg, &side);
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(panel);
    if (side <= 0) return img;
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(px / side, px / side);
    p.setPen(Qt::NoPen);
    for (const SvgPath& s : paths) {
        QColor c = ink;
        c.setAlphaF(float(s.opacity));
        p.setBrush(c);
        p.drawPath(s.path);
    }
    return img;
}

// The painted glyph, black, centred in the same square.
QImage paintedGlyph(const StatusImage& image, int px) {
    const QSizeF size = statusImageSize(image);
    const qreal side = std::max(size.width(), size.height());
    QImage glyph = tintedStatusImage(image, Qt::black, px / side);
    glyph.setDevicePixelRatio(1);
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.drawImage(QPointF((side - size.width()) / 2, (side - size.height()) / 2) * (px / side), glyph);
    return img;
}

double luminance(const QColor& c) {
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const StatusImage images[] = {
    {StatusImage::none},
    {StatusImage::gauge},
    {StatusImage::battery, Charging::no, 80},
    {StatusImage::battery, Charging::yes, 15},
    {StatusImage::battery, Charging::no, 0},
    {StatusImage::battery, Charging::yes, 100},
};

TEST(StatusIcon, NamesFollowTheGlyph) {
    EXPECT_EQ(symbolicStatusIconName({StatusImage::none}), "com.tamsel.pelorin-symbolic");
    EXPECT_EQ(symbolicStatusIconName({StatusImage::gauge}), "com.tamsel.pelorin-symbolic");
    EXPECT_EQ(symbolicStatusIconName({StatusImage::battery, Charging::no, 80.4}), "pelorin-battery-80-false-symbolic");
    EXPECT_EQ(symbolicStatusIconName({StatusImage::battery, Charging::yes, 15}), "pelorin-battery-15-true-symbolic");
    for (const StatusImage& i : images) EXPECT_TRUE(symbolicStatusIconName(i).endsWith("-symbolic"));
}

TEST(StatusIcon, TheSvgCoversThePaintedGlyphWithFillsOnly) {
    testsupport::guiApp();
    const int px = 24 * scale;
    for (const StatusImage& image : images) {
        const QByteArray svg = symbolicStatusIcon(image);
        const std::string name = symbolicStatusIconName(image).toStdString();
        EXPECT_FALSE(svg.contains("stroke")) << name << ": hosts recolour fills only";
        double side = 0;
        ASSERT_FALSE(readSvg(svg, &side).empty()) << name;
        EXPECT_GT(side, 0) << name << ": a square view box";
        // Alpha against alpha: the host's picture in black on clear, and the painted glyph.
        const QImage host = hostRender(svg, Qt::black, Qt::transparent, px);
        const QImage painted = paintedGlyph(image.kind == StatusImage::none ? StatusImage{StatusImage::gauge} : image, px);
        int differing = 0, inked = 0;
        for (int y = 0; y < px; ++y)
            for (int x = 0; x < px; ++x) {
                const int a = qAlpha(host.pixel(x, y)), b = qAlpha(painted.pixel(x, y));
                if (b > 0) ++inked;
                // A pixel differs when no painted pixel next to it matches
                // either: edges may fall a pixel apart.
                int nearest = 255;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QPoint q(x + dx, y + dy);
                        if (painted.rect().contains(q)) nearest = std::min(nearest, std::abs(a - qAlpha(painted.pixel(q))));
                    }
                if (nearest > 64) ++differing;
            }
        EXPECT_GT(inked, px * px / 20) << name;
        EXPECT_LT(differing, inked / 100) << name << ": " << differing << " of " << inked << " pixels differ";
    }
}

TEST(StatusIcon, RecolouredByTheHostItShowsOnDarkAndLightPanels) {
    testsupport::guiApp();
    // Panels and the ink their themes give symbolic icons: Xfce's default dark
    // panel, a light GTK panel, GNOME's top bar.
    struct Panel {
        const char* name;
        QColor background, ink;
        Palette::Scheme scheme;
    };
    const Panel panels[] = {
        {"xfce-dark", QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec), Palette::Scheme::dark},
        {"gtk-light", QColor(0xf6, 0xf5, 0xf4), QColor(0x2e, 0x34, 0x36), Palette::Scheme::light},
        {"gnome-bar", QColor(0x00, 0x00, 0x00), QColor(0xff, 0xff, 0xff), Palette::Scheme::dark},
    };
    for (const Panel& panel : panels) {
        QImage row(6 * 48 + 7 * 8, 64, QImage::Format_ARGB32_Premultiplied);
        row.fill(panel.background);
        QPainter p(&row);
        int x = 8;
        for (const StatusImage& image : images) {
            const QImage icon = hostRender(symbolicStatusIcon(image), panel.ink, panel.background, 48);
            // The strongest ink of the icon against the panel.
            double best = 1;
            for (int y = 0; y < icon.height(); ++y)
                for (int xx = 0; xx < icon.width(); ++xx) best = std::max(best, contrast(icon.pixelColor(xx, y), panel.background));
            EXPECT_GE(best, 3.0) << panel.name << " " << symbolicStatusIconName(image).toStdString();
            p.drawImage(x, 8, icon);
            x += 56;
        }
        p.end();
        EXPECT_FALSE(testsupport::savePicture(row, "shell", std::string("status-icon-") + panel.name,
                                              {panel.scheme, testsupport::en})
                         .empty());
    }
}

TEST(StatusIcon, TheInstalledSymbolicIconIsTheGauge) {
    const QByteArray made = symbolicStatusIcon({StatusImage::gauge});
    QFile installed(QStringLiteral(PELORIN_SOURCE_DIR "/data/icons/com.tamsel.pelorin-symbolic.svg"));
    const QByteArray held = installed.open(QIODevice::ReadOnly) ? installed.readAll() : QByteArray();
    if (held != made) {
        // The one the app makes now, to copy over the old one.
        QFile now(QStringLiteral(PELORIN_BINARY_DIR "/com.tamsel.pelorin-symbolic.svg"));
        if (now.open(QIODevice::WriteOnly)) now.write(made);
    }
    EXPECT_EQ(held, made) << "data/icons/com.tamsel.pelorin-symbolic.svg differs from the gauge the app writes";
}

}  // namespace
