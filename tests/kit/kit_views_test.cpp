// The small views and styles on screen: pixels where the design fixes them,
// and what clicks do.
#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

#include "kit/bars.h"
#include "kit/block.h"
#include "kit/buttons.h"
#include "kit/charts.h"
#include "kit/fade_blur.h"
#include "kit/height_reader.h"
#include "kit/paint_rules.h"
#include "kit/segmented.h"
#include "kit/slider.h"
#include "kit/view_render.h"
#include "tests/kit/visual_env.h"
#include "tests/support/animation_clock.h"
#include "tests/support/qt_app.h"
#include "tests/support/view_pictures.h"

namespace {

// Draws the kit's small views into images and checks single pixels against palette colours, then
// drives the same widgets with synthetic mouse, key and wheel events and checks values, signals
// and geometry. Most pixel checks go through onBackground, which flattens a view onto an opaque
// ground; expected colours for translucent roles are blended the same way with testsupport::over.
// Animated states are reached by polling waitUntil, or by stepping an AnimationClock where the
// order or a midway state matters. googletest takes ownership of the environment registered here.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new visualtest::Environment("test_kit"));

using Palette::Scheme;
using testsupport::probe;
constexpr Scheme schemes[] = {Scheme::dark, Scheme::light};

// `view` drawn over an opaque Palette::bg, at `dpr` device pixels per point.
QImage onBackground(QWidget& view, Scheme scheme, qreal dpr = 1) {
    QImage drawn = ViewRender::render(view, scheme, testsupport::en, dpr);
    // At ratio 1 drawImage copies pixel for pixel. With ratio 2 left on, an image 278 pixels wide
    // would be painted only 139 wide. Coordinates probed afterwards are therefore device pixels.
    drawn.setDevicePixelRatio(1);
    QImage image(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Palette::color(Palette::bg, scheme));
    // The temporary painter ends with this statement, so nothing is still painting on the image
    // when it is returned.
    QPainter(&image).drawImage(0, 0, drawn);
    return image;
}

// The pixel at `at` is more than 2 off `plain` in some channel.
::testing::AssertionResult differs(const QImage& image, QPoint at, const QColor& plain) {
    const QColor c = image.pixelColor(at);
    // One channel beyond the tolerance is enough. A pixel that is off by 2 or less in all three
    // counts as plain, and alpha is not compared.
    if (std::abs(c.red() - plain.red()) > 2 || std::abs(c.green() - plain.green()) > 2 ||
        std::abs(c.blue() - plain.blue()) > 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << at.x() << ", " << at.y() << ") is " << c.name().toStdString()
                                         << ", like the plain " << plain.name().toStdString();
}

TEST(KitViews, LimitMarkStandsAboveAndBelowTheBarAtTheLimit) {
    for (Scheme scheme : schemes) {
        LimitBar bar;
        bar.resize(200, int(limitMarkHeight));
        bar.setFraction(0.5);
        bar.setLimit(0.8);
        const QImage image = onBackground(bar, scheme);
        // A limit of 0.8 on 200 pt lies at x 160, so a mark 2 pt wide covers columns 159 and 160.
        // The fill ends at x 100, well away from it, and rows 0 and 8 are the mark's two ends.
        for (int y : {0, 1, 4, 7, 8}) {
            EXPECT_TRUE(probe(image, {159, y}, Palette::hot, scheme)) << y;
            EXPECT_TRUE(probe(image, {160, y}, Palette::hot, scheme)) << y;
        }
        // Beside the mark, above the bar: background.
        EXPECT_TRUE(probe(image, {162, 0}, Palette::bg, scheme));
        EXPECT_TRUE(probe(image, {157, 0}, Palette::bg, scheme));
        // Clearing the limit must remove the mark. Rows 0 and 8 lie outside the bar itself, so
        // they fall back to the background.
        bar.setLimit(std::nullopt);
        const QImage none = onBackground(bar, scheme);
        EXPECT_TRUE(probe(none, {159, 0}, Palette::bg, scheme));
        EXPECT_TRUE(probe(none, {160, 8}, Palette::bg, scheme));
    }
}

TEST(KitViews, EmptySparklineShowsOnlyItsDashedGuides) {
    for (Scheme scheme : schemes) {
        Sparkline chart;
        chart.resize(139, chart.sizeHint().height());
        const QImage image = onBackground(chart, scheme);
        // An empty chart is not bare background: its ground is a faint track tint, blended here as
        // onBackground blends it.
        const QColor plain = testsupport::over(PaintRules::withOpacity(Palette::color(Palette::track, scheme), 0.4),
                                               Palette::color(Palette::bg, scheme));
        // Guides at 25 %, 50 % and 75 % of 34: dashes of 2 pt from x 0, gaps of 3.
        for (int y : {8, 17, 25}) {
            // A quarter of 34 is 8.5, which falls in row 8. The dash pattern repeats every 5 pt,
            // so x 1 and x 6 are in the first two dashes and x 3 is in the gap between them. A
            // dash only has to be visibly different; its exact colour is left open.
            EXPECT_TRUE(differs(image, {1, y}, plain)) << "dash at row " << y;
            EXPECT_TRUE(differs(image, {6, y}, plain)) << "dash at row " << y;
            EXPECT_TRUE(probe(image, {3, y}, plain)) << "gap at row " << y;
        }
        // No area and no line near the bottom or between the guides.
        for (QPoint at : {QPoint(130, 31), QPoint(70, 30), QPoint(130, 12)}) EXPECT_TRUE(probe(image, at, plain));
    }
}

TEST(KitViews, ChartsKeepTheirDrawingPerDevicePixelRatio) {
    Sparkline chart;
    chart.resize(139, chart.sizeHint().height());
    chart.setValues({10, 80, 35, 60, 5, 95});
    const Scheme scheme = Scheme::dark;
    // The result is dropped on purpose. This call gives the chart the chance to keep a drawing at
    // ratio 1, which the next call must not scale up and reuse.
    onBackground(chart, scheme, 1);  // keeps a drawing at ratio 1
    const QImage twice = onBackground(chart, scheme, 2);
    // 139 pt at ratio 2 is 278 pixels. The test stops here on another width, before the loop below
    // reads pixels by that size.
    ASSERT_EQ(twice.width(), 278);
    // The same chart drawn afresh at ratio 2, then over the background.
    QImage drawn(278, 68, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // Set before the painter opens, so that painting in points, 139 by 34, covers all 278 by 68
    // pixels.
    drawn.setDevicePixelRatio(2);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&drawn);
        paintSparkline(p, QRectF(0, 0, 139, 34), chart.values(), Palette::color(Palette::graph, scheme), scheme);
    }
    // Back to ratio 1 for the same pixel-for-pixel copy that onBackground makes; otherwise the two
    // images could not be compared.
    drawn.setDevicePixelRatio(1);
    QImage fresh(drawn.size(), QImage::Format_ARGB32_Premultiplied);
    fresh.fill(Palette::color(Palette::bg, scheme));
    QPainter(&fresh).drawImage(0, 0, drawn);
    int off = 0;
    // Differences are counted over the whole image and reported once, as a failure for each pixel
    // could print thousands of lines.
    for (int y = 0; y < 68; ++y)
        for (int x = 0; x < 278; ++x)
            if (!probe(twice, {x, y}, fresh.pixelColor(x, y))) ++off;
    EXPECT_EQ(off, 0) << "pixels that differ from a drawing at ratio 2";
}

TEST(KitViews, EmptyTempChartShowsOnlyTheNinetyDegreeGuide) {
    for (Scheme scheme : schemes) {
        TempChart chart;
        chart.resize(284, int(tempChartHeight));
        const QImage image = onBackground(chart, scheme);
        const QColor plain = testsupport::over(PaintRules::withOpacity(Palette::color(Palette::track, scheme), 0.4),
                                               Palette::color(Palette::bg, scheme));
        // At one seventh of 28: y 4, dashes of 3 on and 3 off.
        EXPECT_TRUE(differs(image, {1, 4}, plain));
        EXPECT_TRUE(probe(image, {4, 4}, plain));
        // One point near the right end and two in the middle, all below the guide, where an area
        // or a line would show if the empty chart drew one.
        for (QPoint at : {QPoint(280, 26), QPoint(140, 20), QPoint(140, 10)}) EXPECT_TRUE(probe(image, at, plain));
    }
}

TEST(KitViews, FullTempChartFillsUnderItsLine) {
    TempChart chart;
    chart.resize(284, int(tempChartHeight));
    // With 90 degrees at y 4 and 65 at y 14, 25 degrees take 10 pt, so on a linear scale the 28 pt
    // span 70 degrees, from 30 to 100.
    chart.setValues(QList<double>(360, 65.0));  // the middle of the range: y 14
    const QImage image = onBackground(chart, Scheme::dark);
    const QColor plain = testsupport::over(PaintRules::withOpacity(Palette::color(Palette::track, Scheme::dark), 0.4),
                                           Palette::color(Palette::bg, Scheme::dark));
    // Row 22 is 8 pt below the line at y 14. Row 10, checked next, is above it and still clear of
    // the guide at y 4.
    EXPECT_TRUE(differs(image, {140, 22}, plain)) << "area";
    EXPECT_TRUE(probe(image, {140, 10}, plain)) << "nothing above the line";
}

TEST(KitViews, SwitchFlipsAtTheClickAndTheKnobSettlesAtTheEnd) {
    for (Scheme scheme : schemes) {
        DSSwitch sw;
        // The scheme is set on the widget itself, so the shown switch and the rendered image agree
        // whatever the application's appearance is.
        Palette::setScheme(&sw, scheme);
        sw.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sw));
        EXPECT_EQ(sw.size(), QSize(32, 18));
        QTest::mouseClick(&sw, Qt::LeftButton);
        EXPECT_TRUE(sw.isChecked()) << "the value flips at once";
        // The value flips at once but the knob and the press scale animate. Both must be at rest
        // before pixels are probed, or the knob could still be between the ends.
        ASSERT_TRUE(testsupport::waitUntil([&] { return sw.knobPosition() == 1.0 && sw.scale() == 1.0; }));
        QImage on = onBackground(sw, scheme);
        // The knob's centre is 9 pt from the end, half the height of 18, so on a width of 32 it is
        // at x 23 when on and x 9 when off.
        EXPECT_TRUE(probe(on, {23, 9}, Qt::white)) << "knob at the trailing end";
        EXPECT_TRUE(probe(on, {6, 9}, Palette::accent, scheme));
        QTest::mouseClick(&sw, Qt::LeftButton);
        EXPECT_FALSE(sw.isChecked());
        ASSERT_TRUE(testsupport::waitUntil([&] { return sw.knobPosition() == 0.0 && sw.scale() == 1.0; }));
        QImage off = onBackground(sw, scheme);
        EXPECT_TRUE(probe(off, {9, 9}, Qt::white)) << "knob at the leading end";
        // The track role is translucent, so its expected colour is blended over the background;
        // the accent role is opaque and is compared directly.
        EXPECT_TRUE(probe(off, {26, 9}, testsupport::over(Palette::color(Palette::track, scheme),
                                                          Palette::color(Palette::bg, scheme))));
    }
}

// A shown control with three options and the first one selected. The callback only records what it
// is called with and never changes the selection, so tests can tell a report from a change.
struct SegmentedFixture {
    SegmentedFixture() {
        seg.setOptions({{"1 s", 1}, {"2 s", 2}, {"5 s", 5}});
        seg.setSelection(1);
        // The callback holds a pointer to this fixture, so the fixture must stay where it was
        // built; each test makes it as a local and does not copy it.
        seg.setOnSelect([this](const QVariant& v) { calls.append(v); });
        seg.resize(150, seg.sizeHint().height());
        seg.show();
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&seg));
    }
    // Takes the centre from segmentRects for the current size, so the click follows the control's
    // layout if its size changes. `i` must be 0, 1 or 2.
    void clickSegment(int i) {
        const QRectF r = segmentRects(seg.size(), 3)[i];
        QTest::mouseClick(&seg, Qt::LeftButton, {}, r.center().toPoint());
    }
    Segmented seg;
    QVariantList calls;
};

TEST(KitViews, SegmentedCallsOnlyForAnotherSegment) {
    SegmentedFixture f;
    f.clickSegment(0);
    EXPECT_TRUE(f.calls.isEmpty()) << "the selected segment calls nothing";
    f.clickSegment(2);
    // The callback gets the option's value, 5, and not its index, 2.
    EXPECT_EQ(f.calls, QVariantList{5});
    EXPECT_EQ(f.seg.selection(), QVariant(1)) << "the caller changes the selection, not the control";
}

TEST(KitViews, SegmentedWithoutAMatchHasNoKnobAndCallsForEveryClick) {
    SegmentedFixture f;
    // No option has the value 7, so no segment counts as selected and knobRect is empty.
    f.seg.setSelection(7);
    EXPECT_FALSE(f.seg.knobRect());
    // Since the callback leaves the selection at 7, no click turns a segment into the selected
    // one, and all three are reported in order.
    for (int i : {0, 1, 2}) f.clickSegment(i);
    EXPECT_EQ(f.calls, (QVariantList{1, 2, 5}));
}

TEST(KitViews, DisabledSegmentedIgnoresClicksAndPaintsAtHalfOpacity) {
    SegmentedFixture f;
    // Rendered without a background, unlike the other pixel checks: over an opaque ground the
    // alpha would be 255 in both images and the fading could not be measured.
    const QImage enabled = testsupport::render(f.seg, {Scheme::light, testsupport::en});
    f.seg.setDisabled(true);
    f.clickSegment(2);
    EXPECT_TRUE(f.calls.isEmpty());
    const QImage disabled = testsupport::render(f.seg, {Scheme::light, testsupport::en});
    // A track pixel between two segments: the opaque track at half alpha.
    const QPoint between(qRound(segmentRects(f.seg.size(), 3)[2].left()) - 1, 3);
    EXPECT_EQ(enabled.pixelColor(between).alpha(), 255);
    // Half of 255 is 127.5; the tolerance of 2 leaves room for rounding.
    EXPECT_NEAR(disabled.pixelColor(between).alpha(), 128, 2);
}

TEST(KitViews, SegmentedKnobSlidesToTheNewSelection) {
    SegmentedFixture f;
    const QRectF target = segmentRects(f.seg.size(), 3)[2];
    f.seg.setSelection(5);
    // knobRect is optional and is tested before it is read. The exact comparison holds only once
    // the slide has ended on its target.
    ASSERT_TRUE(testsupport::waitUntil([&] { return f.seg.knobRect() && f.seg.knobRect()->left() == target.left(); }));
}

TEST(KitViews, ChipButtonGrowsWideNotTallAndPressesWithinItsCapsule) {
    ChipButton shortChip("OK");
    ChipButton longChip("Open the disk-space window for this volume");
    EXPECT_GT(longChip.sizeHint().width(), shortChip.sizeHint().width() + 150);
    EXPECT_EQ(longChip.sizeHint().height(), shortChip.sizeHint().height());
    for (Scheme scheme : schemes) {
        ChipButton chip("Settings");
        Palette::setScheme(&chip, scheme);
        chip.resize(chip.sizeHint());
        chip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&chip));
        const int w = chip.width(), h = chip.height();
        // The widget is a rectangle but its hit area is the capsule: the corners miss, while the
        // point at half the height from the left, the centre of the round end, hits.
        EXPECT_FALSE(chip.hitButton(QPoint(0, 0))) << "outside the capsule's corner";
        EXPECT_FALSE(chip.hitButton(QPoint(w - 1, h - 1)));
        EXPECT_TRUE(chip.hitButton(QPoint(w / 2, h / 2)));
        EXPECT_TRUE(chip.hitButton(QPoint(h / 2, h / 2)));
        // Press without release, so the chip stays at its pressed scale while it is rendered.
        QTest::mousePress(&chip, Qt::LeftButton, {}, QPoint(w / 2, h / 2));
        ASSERT_TRUE(testsupport::waitUntil([&] { return std::abs(chip.scale() - 0.9) < 1e-9; }));
        // Scaling by 0.9 about the centre moves the left end in by 0.05 of the width. A point 4.5
        // pt inside the capsule then lies 4.05 pt further: for a width of 100, x 9.05, probed at
        // 9.
        const QImage held = onBackground(chip, scheme);
        // Between the scaled capsule's left end and the text.
        EXPECT_TRUE(probe(held, QPoint(qRound(0.05 * w + 0.9 * 4.5), h / 2), Palette::chipPressed, scheme));
        QTest::mouseRelease(&chip, Qt::LeftButton, {}, QPoint(w / 2, h / 2));
        ASSERT_TRUE(testsupport::waitUntil([&] { return chip.scale() == 1.0; }));
        // Back at full scale, x 5 is again between the left end and the text. The chip role is
        // translucent in dark, so the expected colour is blended over the background.
        EXPECT_TRUE(probe(onBackground(chip, scheme), QPoint(5, h / 2), testsupport::over(Palette::color(Palette::chip, scheme), Palette::color(Palette::bg, scheme))));
    }
}

TEST(KitViews, ADisabledChipFadesOnTopOfItsSurroundings) {
    // The capsule's fill between its left end and the text, as alpha over nothing.
    auto fillAlpha = [](ChipButton& chip, qreal surroundings) {
        Palette::setScheme(&chip, Scheme::light);
        chip.resize(chip.sizeHint());
        QImage image(chip.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // The painter's opacity stands in for a faded parent around the chip.
        p.setOpacity(surroundings);
        // DrawChildren alone leaves out the window background, which would otherwise fill the
        // image and hide the chip's own alpha.
        chip.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        // Painting must end before the pixel is read.
        p.end();
        return image.pixelColor(5, chip.height() / 2).alphaF();
    };
    // An empty disabledOpacity leaves the chip's default in place. `expected` is a share of the
    // enabled chip's alpha and not an absolute alpha.
    struct Case {
        const char* name;
        bool enabled;
        std::optional<qreal> disabledOpacity;
        qreal surroundings, expected;  // of the enabled chip's alpha
    };
    // The two opacities multiply: a disabled chip at 0.5 in surroundings at 0.5 ends at 0.25. An
    // enabled chip takes only the surroundings' share.
    const Case cases[] = {
        {"enabled", true, std::nullopt, 1, 1},
        {"disabled", false, std::nullopt, 1, 0.5},
        {"disabled, its own opacity", false, 0.3, 1, 0.3},
        {"disabled in faded content", false, std::nullopt, 0.5, 0.25},
        {"enabled in faded content", true, std::nullopt, 0.5, 0.5},
    };
    ChipButton reference("Charge to full");
    const qreal full = fillAlpha(reference, 1);
    // Guards the comparison below: if the fill were nearly transparent, every expected value would
    // be close to 0 and the tolerance of 0.02 would accept any result.
    ASSERT_GT(full, 0.5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChipButton chip("Charge to full");
        chip.setEnabled(c.enabled);
        if (c.disabledOpacity) chip.setDisabledOpacity(*c.disabledOpacity);
        EXPECT_NEAR(fillAlpha(chip, c.surroundings), full * c.expected, 0.02);
    }
}

TEST(KitViews, IntroCarriesItsEffectOnlyWhileMoving) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new QWidget;
    layout->addWidget(row);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Intro intro(row, 6);
    // A row at rest and shown has no effect installed, and merely creating an Intro must not add
    // one.
    EXPECT_EQ(row->graphicsEffect(), nullptr);
    intro.setShown(false);
    EXPECT_NE(row->graphicsEffect(), nullptr);
    // Fully hidden, the row still carries its effect, with hidden at exactly 1.
    ASSERT_TRUE(testsupport::waitUntil([&] { return intro.effect() && intro.effect()->hidden() == 1.0; }));
    intro.setShown(true);
    EXPECT_NE(row->graphicsEffect(), nullptr);
    // The effect goes when the entrance ends, not when it is asked for: right after setShown(true)
    // it is still there.
    ASSERT_TRUE(testsupport::waitUntil([&] { return row->graphicsEffect() == nullptr; }));
}

// Panel rows enter top first: a row lower down starts to move only after the rows
// above it did, whatever order they were asked in.
TEST(KitViews, ALowerRowEntersAfterTheRowsAbove) {
    // Time moves only as the test steps it, so the order of the two rows does not depend on how
    // fast the machine is.
    testsupport::AnimationClock clock;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* top = new QWidget;
    auto* lower = new QWidget;
    layout->addWidget(top);
    layout->addWidget(lower);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Intro first(top, 0), later(lower, 30);
    // Both rows are put in the hidden state first, so that each has an entrance to make.
    first.jump(false);
    later.jump(false);
    // The effect is removed once a row is fully shown, so a missing effect reads as 0, not hidden
    // at all.
    const auto hidden = [](const Intro& intro) { return intro.effect() ? intro.effect()->hidden() : 0.0; };
    // The lower row is asked first on purpose: if the order of the calls decided, it would also
    // move first and the test would fail.
    later.setShown(true);
    first.setShown(true);
    int frame = 0;
    std::optional<int> firstMoved, laterMoved;
    // Each poll advances the clock by one frame and notes the first frame in which a row is less
    // than fully hidden. It ends when both effects are gone, so the whole entrance is seen.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        clock.step(16);
        ++frame;
        if (!firstMoved && hidden(first) < 1) firstMoved = frame;
        if (!laterMoved && hidden(later) < 1) laterMoved = frame;
        return laterMoved && !first.effect() && !later.effect();
    }));
    // The wait only guarantees laterMoved; firstMoved has to be checked before it is read.
    ASSERT_TRUE(firstMoved);
    EXPECT_LT(*firstMoved, *laterMoved);
}

TEST(KitViews, HeightReaderReportsEachNewHeightOnce) {
    QWidget view;
    HeightReader reader(&view);
    QList<qreal> heights;
    QObject::connect(&reader, &HeightReader::heightChanged, [&](qreal h) { heights.append(h); });
    // Qt holds back the resize event of a hidden widget until it is shown, so 20 has to arrive
    // once over these two calls, neither missed nor doubled.
    view.resize(100, 20);
    view.show();
    view.resize(100, 40);
    view.resize(120, 40);  // wider only: nothing to report
    view.resize(120, 64);
    // The full list is compared, so a repeated 40 from the width change would fail as surely as a
    // missing height.
    EXPECT_EQ(heights, (QList<qreal>{20, 40, 64}));
}

TEST(KitViews, BlockKeepsItsTitleLineHeightWithAndWithoutTrailingText) {
    Block with("CPU", new HBar);
    with.setTrailing(QString("42 %"));
    Block without("CPU", new HBar);
    with.resize(200, 80);
    without.resize(200, 80);
    with.show();
    without.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&with));
    // Equal title heights keep the contents of neighbouring blocks aligned, whether or not a block
    // has trailing text.
    EXPECT_EQ(with.titleLine()->height(), without.titleLine()->height());
    EXPECT_EQ(with.content()->y(), without.content()->y());
    EXPECT_EQ(with.titleLine()->y(), Block::padding);
    EXPECT_EQ(with.content()->y(), Block::padding + with.titleLine()->height() + Block::spacing);
    // Swapping without `swap` replaces the text at once.
    with.setTrailing(QString("43 %"));
    EXPECT_EQ(with.titleLine()->trailing(), QString("43 %"));
}

TEST(KitViews, BlockCardHasAHardLowerEdgeInLightOnly) {
    for (Scheme scheme : schemes) {
        Block block("GPU", new HBar);
        block.resize(200, 60);
        const QImage image = onBackground(block, scheme);
        EXPECT_TRUE(probe(image, {100, 48}, Palette::card, scheme)) << "below the content";
        // The lower edge: cardShadow in light, nothing in dark.
        const QColor edge = scheme == Scheme::light ? Palette::color(Palette::cardShadow, scheme)
                                                    : Palette::color(Palette::bg, scheme);
        // Row 59 is the last of 60. The shadow role is opaque in light, so it is compared as it
        // is; in dark it is fully transparent and the background shows.
        EXPECT_TRUE(probe(image, {100, 59}, edge));
    }
}

}  // namespace

// A view that goes takes no clicks from the moment it starts to go; asked back
// while it still fades, it turns around from where it is and takes them again.
TEST(KitViews, AGoingViewTakesNoClicksAndTurnsBackWhenAskedToShow) {
    testsupport::AnimationClock clock;
    QWidget window;
    window.resize(120, 60);
    auto* view = new QWidget(&window);
    view->setGeometry(0, 0, 120, 60);
    auto* button = new ChipButton(QStringLiteral("Quit"), false, view);
    button->move(10, 10);
    button->resize(button->sizeHint());
    int clicks = 0;
    QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The button's geometry is relative to the view, but the view sits at 0, 0 in the window, so
    // the same point is valid for clicks on the window.
    const QPoint at = button->geometry().center();
    BlurFade fade(view);
    std::vector<bool> settled;
    QObject::connect(&fade, &FadeBlurTransition::settled, [&](bool shown) { settled.push_back(shown); });

    // Clicks go to the window and not to the button, so that Qt looks up the widget under the
    // point. Sent straight to the button, they would bypass the check that a going view lets them
    // through.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 1);

    // Active means going: true hides the view and false brings it back.
    fade.setActive(true);
    // Long enough to start the fade and too short to end it, as the next checks on hidden confirm.
    clock.step(90);
    ASSERT_NE(fade.effect(), nullptr);
    const qreal midway = fade.effect()->hidden();
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 1);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 1) << "a going view's button takes no click";

    fade.setActive(false);
    // The target changes at once, while the drawing still has to catch up.
    EXPECT_TRUE(fade.shown());
    clock.step(48);
    ASSERT_NE(fade.effect(), nullptr);
    // A restart from fully hidden would give a value above midway, and a jump to the end would
    // give 0. Only a turn from the current state lies between.
    EXPECT_LT(fade.effect()->hidden(), midway) << "it turns back from where it was";
    EXPECT_GT(fade.effect()->hidden(), 0);
    clock.step(400);
    EXPECT_EQ(view->graphicsEffect(), nullptr);
    // The going that was interrupted never arrived, so it reports nothing; only the return to
    // shown does.
    EXPECT_EQ(settled, std::vector<bool>{true});
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 2);

    // Gone to the end, it stays click-through until it is shown again.
    fade.setActive(true);
    clock.step(400);
    EXPECT_EQ(settled, (std::vector<bool>{true, false}));
    // The view has settled as hidden, and the same point still must not reach the button.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 2);
    fade.setActive(false);
    clock.step(400);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(clicks, 3);
}

// The slider in the kit's look, in both schemes: the track filled up to the
// knob in its role, the plain track after it, the white knob at the value.
TEST(KitViews, SliderDrawsTrackFillAndKnobAtItsValue) {
    for (Scheme scheme : schemes) {
        Slider slider;
        slider.setRange(10, 20);
        slider.setValue(16);
        Palette::setScheme(&slider, scheme);
        slider.resize(150, slider.sizeHint().height());
        EXPECT_EQ(slider.height(), 18);
        const QRectF knob = slider.knobRect();
        // 16 is 0.6 of the way from 10 to 20. The knob is 14 wide, so its centre travels from 7 to
        // 143, and 7 + 0.6 * 136 is 88.6.
        EXPECT_NEAR(knob.center().x(), 7 + 0.6 * (150 - 14), 0.01);
        EXPECT_EQ(knob.size(), QSizeF(14, 14));
        const QImage image = onBackground(slider, scheme);
        const QColor bg = Palette::color(Palette::bg, scheme);
        const int mid = 9;
        EXPECT_TRUE(probe(image, {int(knob.center().x()), mid}, Qt::white)) << "the knob";
        // The knob covers about 81.6 to 95.6, so x 30 lies in the fill and x 130 in the bare
        // track, both clear of its edge.
        EXPECT_TRUE(probe(image, {30, mid}, testsupport::over(Palette::color(Palette::graph, scheme), bg)))
            << "the fill before the knob";
        EXPECT_TRUE(probe(image, {130, mid}, testsupport::over(Palette::color(Palette::track, scheme), bg)))
            << "the track after it";
        EXPECT_TRUE(probe(image, {30, 3}, bg)) << "nothing above the track";
        // Disabled: the same drawing at half opacity.
        slider.setEnabled(false);
        const QImage disabled = onBackground(slider, scheme);
        // The fill is blended to an opaque colour first and then mixed half and half with the
        // background, which is what fading the whole drawing gives.
        const QColor half = testsupport::over(
            PaintRules::withOpacity(testsupport::over(Palette::color(Palette::graph, scheme), bg), 0.5), bg);
        EXPECT_TRUE(probe(disabled, {30, mid}, half));
        slider.setEnabled(true);
        // A bigger picture to look at.
        slider.resize(200, 18);
        QImage picture = onBackground(slider, scheme, 3);
        EXPECT_FALSE(testsupport::savePicture(picture, "kit", "slider", {scheme, testsupport::en}).empty());
    }
}

// A press puts the knob under the pointer and a drag follows it value by
// value; keys and each wheel notch move one value; it never leaves its range.
TEST(KitViews, SliderFollowsPressDragKeysAndWheelByWholeSteps) {
    Slider slider;
    slider.setRange(10, 20);
    slider.setSingleStep(1);
    // With a page step of 1, Page Down moves a single value like the arrow keys.
    slider.setPageStep(1);
    slider.setValue(10);
    slider.resize(150, 18);
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    QList<int> values;
    QObject::connect(&slider, &QSlider::valueChanged, [&](int v) { values << v; });
    // The pixel for a value, by the same geometry as the knob: 13.6 px for each value from x 7.
    // For 13 that is 47.8, rounded to 48.
    const auto xOf = [&](int v) { return int(std::lround(7 + (v - 10) / 10.0 * (150 - 14))); };
    // Each value's own pixel must map back to it despite the rounding; positions past either end
    // clamp to the range.
    for (int v = 10; v <= 20; ++v) EXPECT_EQ(slider.valueAt(xOf(v)), v);
    EXPECT_EQ(slider.valueAt(-40), 10);
    EXPECT_EQ(slider.valueAt(400), 20);

    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(xOf(13), 9));
    EXPECT_EQ(slider.value(), 13) << "the knob jumps to the press";
    for (int v : {14, 15, 17}) {
        // Move events are built by hand to carry the held left button. The changed button is
        // NoButton because a move presses nothing; the left button belongs in the set of held
        // ones.
        QMouseEvent move(QEvent::MouseMove, QPointF(xOf(v), 9), slider.mapToGlobal(QPointF(xOf(v), 9)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &move);
    }
    // Far beyond the right end, the drag stops at the maximum, 20.
    QMouseEvent far(QEvent::MouseMove, QPointF(500, 9), slider.mapToGlobal(QPointF(500, 9)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &far);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(500, 9));
    // One entry for each change: the release at the same far point must not add a second 20.
    EXPECT_EQ(values, (QList<int>{13, 14, 15, 17, 20})) << "each value as the drag reaches it";
    EXPECT_FALSE(slider.isSliderDown());

    // The drag left the slider at 20, which is where the key steps start: 19, 18, then back to 19.
    values.clear();
    QTest::keyClick(&slider, Qt::Key_Left);
    QTest::keyClick(&slider, Qt::Key_PageDown);
    QTest::keyClick(&slider, Qt::Key_Right);
    // 120 is one wheel notch in Qt's angle units. Two notches down and one up continue from 19 to
    // 18, 17 and 18.
    for (int notch : {-120, -120, 120}) {
        QWheelEvent wheel(QPointF(20, 9), slider.mapToGlobal(QPointF(20, 9)), QPoint(), QPoint(0, notch),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&slider, &wheel);
    }
    EXPECT_EQ(values, (QList<int>{19, 18, 19, 18, 17, 18}));
}
