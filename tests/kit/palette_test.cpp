// Colour roles: the resolution rule, per-window schemes and live recolouring.
#include <gtest/gtest.h>

#include <QPainter>
#include <QWidget>

#include <memory>

#include "core/l10n.h"
#include "core/prefs.h"
#include "kit/fonts.h"
#include "kit/palette.h"
#include "tests/kit/visual_env.h"
#include "tests/support/qt_app.h"

namespace {

// Checks how a colour role becomes a colour: from its dark and light values, through the scheme
// found for a widget, to the pixels on screen. A widget takes the scheme set on its nearest
// ancestor, itself included, and otherwise the application's appearance. Swatch shows that a
// change of appearance repaints an open window, and PaletteSheet draws the roles for each look, to
// be probed and saved as a picture. The appearance is shared by the whole process, so tests that
// depend on it set it themselves.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(
    new visualtest::Environment("test_visual", visualtest::slowFactorOfThisProcess));

using Palette::Scheme;
using testsupport::probe;

// A view that fills itself with one role, as every view asks: at paint time.
class Swatch : public QWidget {
public:
    explicit Swatch(Palette::Role role, QWidget* parent = nullptr) : QWidget(parent), role_(role) {}
    QColor lastPainted;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The role is looked up at each paint and not stored, so a repaint is enough to pick up a
        // new scheme.
        lastPainted = Palette::color(role_, this);
        p.fillRect(rect(), lastPainted);
        ++paints;
    }

private:
    Palette::Role role_;
};

// `hex` is 0xRRGGBB without alpha, which is given separately from 0 to 1.
QColor rgba(unsigned hex, double alpha) {
    QColor c(QRgb(0xFF000000u | hex));
    c.setAlphaF(float(alpha));
    return c;
}

TEST(PaletteTest, DarkValuesForDarkAndLightOnesOtherwise) {
    struct Case {
        Palette::Role role;
        unsigned dark;
        double darkAlpha;
        unsigned light;
        double lightAlpha;
    };
    const Case cases[] = {
        {Palette::bg, 0x1C1A19, 1.0, 0xF8F5EF, 1.0},       {Palette::ink3, 0xF5F0E8, 0.32, 0x2E2A28, 0.4},
        {Palette::hot, 0xD9614F, 1.0, 0x8C4639, 1.0},      {Palette::accent, 0xD9614F, 1.0, 0xA25347, 1.0},
        {Palette::track, 0xECE3D2, 0.1, 0x2E2A28, 0.08},   {Palette::chip, 0x2E2A28, 0.9, 0xFFFEFB, 1.0},
        {Palette::cardShadow, 0x000000, 0.0, 0xECE5DA, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Palette::name(c.role));
        EXPECT_EQ(Palette::color(c.role, Scheme::dark), rgba(c.dark, c.darkAlpha));
        EXPECT_EQ(Palette::color(c.role, Scheme::light), rgba(c.light, c.lightAlpha));
        const Palette::Pair pair = Palette::pair(c.role);
        // Without a scheme the light pair is taken, both its colour and its alpha.
        EXPECT_EQ(Palette::resolve(std::nullopt, pair.darkHex, pair.lightHex, pair.darkAlpha, pair.lightAlpha),
                  rgba(c.light, c.lightAlpha))
            << "no scheme takes the light value";
    }
    // Both alphas differ here, so a mix of the dark colour with the light alpha would be noticed.
    EXPECT_EQ(Palette::resolve(Scheme::dark, 0x102030, 0x405060, 0.5, 1.0), rgba(0x102030, 0.5));
}

TEST(PaletteTest, OnlyTheThreeOutlinesVanishInDark) {
    std::vector<std::string> transparent;
    for (Palette::Role role : Palette::roles()) {
        if (Palette::color(role, Scheme::dark).alpha() == 0) transparent.push_back(Palette::name(role));
        EXPECT_GT(Palette::color(role, Scheme::light).alpha(), 0) << Palette::name(role);
    }
    // Names are collected in the order of roles(), so this also fixes the order of these three.
    EXPECT_EQ(transparent, (std::vector<std::string>{"cardLine", "chipLine", "cardShadow"}));
    EXPECT_EQ(Palette::roles().size(), 17u);
}

TEST(PaletteTest, AWidgetTakesTheNearestExplicitScheme) {
    QWidget window;
    auto* inner = new QWidget(&window);
    auto* leaf = new QWidget(inner);
    // 1 stands for light and 2 for dark. This is the fallback when no widget up the chain has a
    // scheme of its own.
    Appearance::apply(1);
    EXPECT_EQ(Palette::scheme(leaf), Scheme::light);
    Palette::setScheme(&window, Scheme::dark);
    EXPECT_EQ(Palette::scheme(leaf), Scheme::dark);
    // The inner widget now overrides the window for itself and its leaf, while the window keeps
    // dark.
    Palette::setScheme(inner, Scheme::light);
    EXPECT_EQ(Palette::scheme(leaf), Scheme::light);
    EXPECT_EQ(Palette::scheme(&window), Scheme::dark);
    Palette::clearScheme(inner);
    // With the inner scheme cleared, the leaf falls through to the window's dark again.
    EXPECT_EQ(Palette::color(Palette::bg, leaf), Palette::color(Palette::bg, Scheme::dark));
    Palette::clearScheme(&window);
    // No explicit scheme is left, so the leaf follows the application's appearance.
    Appearance::apply(2);
    EXPECT_EQ(Palette::scheme(leaf), Scheme::dark);
}

TEST(PaletteTest, ChangingTheAppearanceRepaintsOpenWindowsInTheNewColours) {
    QTemporaryDir dir;
    Defaults d("palette-live");
    // The login item's paths point into a temporary directory, which is deleted with `dir` at the
    // end of the test.
    Prefs prefs(d, LoginItem(dir.path().toStdString() + "/autostart/p.desktop", dir.path().toStdString() + "/pelorin"));
    prefs.setAppearance(2);
    Swatch window(Palette::bg);
    window.resize(40, 30);
    window.show();
    // The first paint, in dark, must have happened before the change; otherwise the later light
    // paint would not prove a repaint.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.paints > 0; }));
    EXPECT_TRUE(probe(window.grab().toImage(), {20, 15}, QColor(0x1C1A19)));

    prefs.setAppearance(1);
    // Nothing but the setting changed: the window repaints by itself.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.lastPainted == QColor(0xF8F5EF); }));
    EXPECT_TRUE(probe(window.grab().toImage(), {20, 15}, QColor(0xF8F5EF)));
}

// Every role over the background and over a card, with its name.
class PaletteSheet : public QWidget {
public:
    // A header of 26 and a row of 22 for each role: 17 roles give a height of 400.
    PaletteSheet() { resize(360, 26 + 22 * Palette::roleCount); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Palette::color(Palette::bg, this));
        // The right-hand strip from x 250 is filled with the card colour, so translucent roles can
        // be seen over both grounds.
        p.fillRect(QRect(250, 0, 110, height()), Palette::color(Palette::card, this));
        p.setPen(Palette::color(Palette::ink, this));
        p.setFont(Fonts::ui(12, Fonts::semibold));
        const bool dark = Palette::scheme(this) == Scheme::dark;
        p.drawText(QRect(10, 4, 230, 18), Qt::AlignVCenter, L10n::text(dark ? "深色" : "淺色"));
        p.setFont(Fonts::ui(11.5));
        int y = 26;
        // Row i starts at 26 + 22 * i. The test below computes its probe points from the same
        // numbers, so they must change together.
        for (Palette::Role role : Palette::roles()) {
            p.setPen(Palette::color(Palette::ink2, this));
            p.drawText(QRect(10, y, 120, 18), Qt::AlignVCenter, QString::fromLatin1(Palette::name(role)));
            p.fillRect(QRect(140, y + 2, 90, 15), Palette::color(role, this));
            p.fillRect(QRect(260, y + 2, 90, 15), Palette::color(role, this));
            y += 22;
        }
    }
};

TEST(PaletteTest, SheetOfAllRoles) {
    for (const auto& look : testsupport::allLooks) {
        PaletteSheet sheet;
        const QImage image = testsupport::render(sheet, look);
        // Probe the bg swatch on the background.
        EXPECT_TRUE(probe(image, {180, 26 + 9}, Palette::bg, look.scheme));
        // Uses the role's enum value as its row number, which holds only while roles() lists the
        // roles in enum order. The swatch starts 2 below the row's top and is 15 high, so 9 is
        // near its middle.
        EXPECT_TRUE(probe(image, {180, 26 + 22 * Palette::hot + 9}, Palette::hot, look.scheme));
        EXPECT_FALSE(testsupport::savePicture(image, "kit", "palette", look).empty());
    }
}

}  // namespace
