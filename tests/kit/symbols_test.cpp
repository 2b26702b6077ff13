// Named symbols: every name the views use draws, at any size, and a sheet of them.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "core/l10n.h"
#include "kit/fonts.h"
#include "kit/palette.h"
#include "kit/symbols.h"
#include "tests/kit/visual_env.h"

namespace {

// The symbol names the views quote.
const char* const quotedNames[] = {
    "arrow.down", "arrow.down.circle.fill", "arrow.turn.down.right", "arrow.up", "arrow.up.forward.app",
    "battery.75", "checkmark.circle", "checkmark.circle.fill", "checkmark.square.fill", "chevron.down",
    "chevron.left", "clock", "clock.arrow.circlepath", "cpu", "cup.and.saucer", "cup.and.saucer.fill",
    "display", "doc.on.doc", "eject.fill", "externaldrive", "externaldrive.badge.checkmark", "fan", "fanblades",
    "gearshape", "hourglass", "info.circle", "internaldrive", "laptopcomputer", "lock", "lock.fill",
    "lock.shield", "memorychip", "menubar.rectangle", "minus.circle.fill", "moon", "plus.circle.fill", "power",
    "sdcard", "square", "sun.max", "thermometer", "trash", "wifi",
};

// Pixels with any coverage, and their bounds.
struct Ink {
    int count = 0;
    QRect bounds;
};
Ink inkOf(const QImage& image) {
    Ink ink;
    // Only pixels with an alpha above 40 of 255 count, so the faintest antialiased fringe adds
    // neither to the count nor to the bounds.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 40) {
                ++ink.count;
                // The bounds start as a null rectangle, and uniting that with the first pixel
                // gives just the pixel, so no first-time case is needed. With no ink they stay
                // null.
                ink.bounds |= QRect(x, y, 1, 1);
            }
    return ink;
}

// The canvas stays 32 × 32 whatever the size asked for, and starts transparent, so any alpha found
// in it afterwards comes from the symbol.
QImage drawn(std::string_view name, qreal size, QFont::Weight weight = Fonts::regular) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Symbols::draw(p, name, QRectF(0, 0, 32, 32), size, weight, Qt::black);
    return image;
}

TEST(SymbolsTest, TheIconFontIsThere) { EXPECT_TRUE(Symbols::load()); }

TEST(SymbolsTest, EveryQuotedNameDrawsWithinItsSquareAt12) {
    for (const char* name : quotedNames) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(Symbols::has(name));
        const Ink ink = inkOf(drawn(name, 12));
        EXPECT_GT(ink.count, 12);
        // Centred on the square's centre (16, 16), inside the design square of 1.2 × 12.
        EXPECT_LE(ink.bounds.width(), 16);
        // At size 12 the design square is 14.4 px, which centred on 16 runs from 8.8 to 23.2. It
        // touches pixels 8 to 23, which makes 16 columns or rows and explains the limits here.
        EXPECT_LE(ink.bounds.height(), 16);
        EXPECT_GE(ink.bounds.left(), 16 - 8);
        EXPECT_LE(ink.bounds.right(), 16 + 8);
        // Only the longer side has to reach 7 pixels, because a flat or narrow symbol may be small
        // the other way.
        EXPECT_GE(std::max(ink.bounds.width(), ink.bounds.height()), 7) << "too small to read";
    }
    // This catches the opposite mistake: a symbol added to the kit but not to quotedNames makes
    // the sizes differ. Both have to be changed together.
    EXPECT_EQ(Symbols::names().size(), std::size(quotedNames));
}

TEST(SymbolsTest, BolderIsHeavierAndUnknownNamesDrawNothing) {
    for (const char* name : {"gearshape", "fan", "cup.and.saucer"}) {
        SCOPED_TRACE(name);
        EXPECT_GT(inkOf(drawn(name, 16, Fonts::bold)).count, inkOf(drawn(name, 16, Fonts::regular)).count);
        // The larger size still fits the canvas: 1.2 × 20 is 24 px of 32, so clipping does not
        // distort the comparison.
        EXPECT_GT(inkOf(drawn(name, 20)).count, inkOf(drawn(name, 10)).count);
    }
    // An unknown name has to be harmless through each way in: the lookup, the drawing, which
    // leaves the canvas transparent, and the path, which comes back empty.
    EXPECT_FALSE(Symbols::has("no.such.symbol"));
    EXPECT_EQ(inkOf(drawn("no.such.symbol", 12)).count, 0);
    EXPECT_TRUE(Symbols::path("no.such.symbol", 12).isEmpty());
}

TEST(SymbolsTest, DrawnSymbolsKeepTheirHoles) {
    // At size 40 the 24-unit design square is 48 px: grid point g lands at 32 + 2 (g − 12).
    struct Case {
        const char* name;
        QPointF grid;
        bool inked;
    };
    const Case cases[] = {
        {"externaldrive.badge.checkmark", {17.4, 19.5}, false},  // the tick cut out of the badge
        {"externaldrive.badge.checkmark", {18.2, 13.4}, true},   // the badge beside it
        {"fanblades", {12, 12}, false},                          // the hub's hole
        {"fanblades", {12, 5}, true},                            // a blade
        {"cup.and.saucer", {10.5, 12}, false},                   // inside the outlined cup
        {"cup.and.saucer.fill", {10.5, 12}, true},
    };
    for (const Case& c : cases) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        Symbols::draw(p, c.name, QRectF(0, 0, 64, 64), 40, Fonts::regular, Qt::black);
        p.end();
        // For the tick at (17.4, 19.5) this gives 32 + 2 × 5.4 = 42.8 and 32 + 2 × 7.5 = 47, and
        // toPoint() rounds to pixel (43, 47).
        const QPoint at = (QPointF(32, 32) + 2 * (c.grid - QPointF(12, 12))).toPoint();
        // More than half opaque counts as inked, so slight antialiasing inside a hole does not
        // read as ink.
        EXPECT_EQ(qAlpha(image.pixel(at)) > 128, c.inked) << c.name << " at " << c.grid.x() << ", " << c.grid.y();
    }
}

// Every symbol at the sizes views use, with its name.
class SymbolSheet : public QWidget {
public:
    // Adding 3 before dividing rounds up to whole rows of four. With 43 names that is 46 / 4 = 11
    // rows, so the sheet is 1080 wide and 30 + 330 = 360 high, the first 30 being the heading.
    SymbolSheet() { resize(4 * columnWidth, 30 + rowHeight * int((Symbols::names().size() + 3) / 4)); }

protected:
    static constexpr int columnWidth = 270, rowHeight = 30;
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Palette::color(Palette::bg, this));
        p.setPen(Palette::color(Palette::ink, this));
        p.setFont(Fonts::ui(12, Fonts::semibold));
        p.drawText(QRect(10, 4, 400, 20), Qt::AlignVCenter, L10n::text("外觀"));
        int i = 0;
        for (std::string_view name : Symbols::names()) {
            // Names fill the sheet row by row: the sixth, i = 5, is in column 1 of row 1, at x =
            // 270 + 8 = 278 and y = 30 + 30 = 60.
            const int x = (i % 4) * columnWidth + 8, y = 30 + (i / 4) * rowHeight;
            Symbols::draw(p, name, QRectF(x, y, 18, 22), 12, Fonts::regular, Palette::color(Palette::ink, this));
            Symbols::draw(p, name, QRectF(x + 22, y, 22, 22), 12, Fonts::bold, Palette::color(Palette::hot, this));
            Symbols::draw(p, name, QRectF(x + 48, y, 26, 22), 17, Fonts::medium, Palette::color(Palette::ink2, this));
            p.setPen(Palette::color(Palette::ink2, this));
            p.setFont(Fonts::ui(10.5));
            // A string_view need not end in a null character, so the length is passed along with
            // the data.
            p.drawText(QRect(x + 80, y, columnWidth - 86, 22), Qt::AlignVCenter,
                       QString::fromUtf8(name.data(), qsizetype(name.size())));
            ++i;
        }
    }
};

TEST(SymbolsTest, SheetOfEveryName) {
    for (const auto& look : testsupport::allLooks) {
        SymbolSheet sheet;
        const QImage image = testsupport::render(sheet, look);
        // The point (2, 2) lies in the margin above and left of the heading, which starts at (10,
        // 4), so it shows bare background in the scheme of the look.
        EXPECT_TRUE(testsupport::probe(image, {2, 2}, Palette::bg, look.scheme));
        EXPECT_FALSE(testsupport::savePicture(image, "kit", "symbols", look).empty());
    }
}

}  // namespace
