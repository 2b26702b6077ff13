// The battery and gauge glyphs, probed at four device pixels per point.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <functional>

#include "app/status_title.h"
#include "tests/support/qt_app.h"

namespace {

// Fine enough to probe quarter points: x = 3.2 falls in pixel column 12.
constexpr int scale = 4;

QImage draw(QSizeF size, const std::function<void(QPainter&)>& f) {
    QImage img((size * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    // Starting from transparent means that a pixel's alpha shows only what the glyph painted. The
    // callback draws in points, since the painter is already scaled.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.scale(scale, scale);
    f(p);
    return img;
}

// Alpha at a point given in the glyph's own bottom-left coordinates.
int alphaAt(const QImage& img, double x, double y, double height) {
    // Image rows count downwards, so y is flipped first. Going one point up in the glyph means
    // four rows up in the image.
    return qAlpha(img.pixel(int(x * scale), int((height - y) * scale)));
}

TEST(Glyph, BatteryFill) {
    testsupport::qtApp<QGuiApplication>("test_glyph");
    const double H = batteryGlyphSize.height();
    const QImage empty = draw(batteryGlyphSize, [](QPainter& p) { drawBatteryGlyph(p, Charging::no, 0); });
    EXPECT_EQ(alphaAt(empty, 3.2, 6, H), 255) << "1.5 points of fill at 0 %";
    // With the check above this brackets the end of the fill between x = 3.2 and 4.6: a sliver
    // remains visible even when empty.
    EXPECT_EQ(alphaAt(empty, 4.6, 6, H), 0);
    const QImage full = draw(batteryGlyphSize, [](QPainter& p) { drawBatteryGlyph(p, Charging::no, 100); });
    EXPECT_EQ(alphaAt(full, 19.6, 6, H), 255) << "the whole inner width at 100 %";
    EXPECT_EQ(alphaAt(full, 20.6, 6, H), 0) << "inside the outline, past the fill";
    // Outline and nub at 0.4 alpha.
    EXPECT_NEAR(alphaAt(full, 0.5, 6, H), 102, 3);
    // 0.4 of 255 is 102; the few steps of tolerance absorb rounding.
    EXPECT_NEAR(alphaAt(full, 23.8, 6, H), 102, 3);
    // Charge above 100 is clamped: 250 must give the same picture pixel for pixel.
    const QImage over = draw(batteryGlyphSize, [](QPainter& p) { drawBatteryGlyph(p, Charging::no, 250); });
    EXPECT_EQ(over, full);
}

TEST(Glyph, BoltCutsAClearMargin) {
    testsupport::qtApp<QGuiApplication>("test_glyph");
    const double H = batteryGlyphSize.height();
    const QImage img = draw(batteryGlyphSize, [](QPainter& p) { drawBatteryGlyph(p, Charging::yes, 100); });
    EXPECT_EQ(alphaAt(img, 11.2, 6.2, H), 255) << "the bolt";
    // At 100 % the fill would cover this point, so zero alpha shows that the margin is erased from
    // the fill and not just left unpainted.
    EXPECT_EQ(alphaAt(img, 9.5, 4.8, H), 0) << "the margin below the bolt's upper edge";
    EXPECT_EQ(alphaAt(img, 5, 6, H), 255) << "the fill away from the bolt";
}

TEST(Glyph, GaugeHubAndArc) {
    testsupport::qtApp<QGuiApplication>("test_glyph");
    const double H = gaugeGlyphSize.height();
    const QImage img = draw(gaugeGlyphSize, [](QPainter& p) { drawGaugeGlyph(p); });
    EXPECT_EQ(alphaAt(img, 9, 4, H), 255) << "the hub";
    EXPECT_EQ(alphaAt(img, 9, 11, H), 255) << "the top of the arc";
    // The arc is open at the bottom, below the hub.
    EXPECT_EQ(alphaAt(img, 9, 0.5, H), 0) << "no lower arc";
    // Up and to the right of the hub at (9, 4), so this also fixes the direction in which the
    // needle points.
    EXPECT_EQ(alphaAt(img, 11.2, 6.5, H), 255) << "the needle";
}

}  // namespace
