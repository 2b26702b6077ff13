// The row controls: the icon segments' geometry, knob, clicks and tooltips,
// and the toggle row's switch placement and binding.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <QFontMetricsF>

#include "kit/buttons.h"
#include "kit/fonts.h"
#include "kit/palette.h"
#include "kit/segmented.h"
#include "settings/icon_segmented.h"
#include "settings/setting_rows.h"
#include "tests/settings/settings_env.h"

namespace {

// Builds each control over a pair of lambdas, one reading and one writing a local variable, so a
// test can see what a click stored and can also change the value without the control knowing.
// Clicks go through QTest; results are read from the local, from the control's accessors and, for
// the knob, from rendered pixels. Sizes are set by hand before segment geometry is used, because
// the segments follow from the width.
const QStringList themeSymbols{"sun.max", "moon", "gearshape"};

TEST(IconSegmented, ThreeSegmentsShareTheWidthEqually) {
    const QList<QRectF> rects = segmentRects(QSizeF(120, 26), 3);
    ASSERT_EQ(rects.size(), 3);
    // An inset of 2 at either end and two gaps of 2 leave 112 of the 120, so each segment is about
    // 37.33 wide and they start at 2, 41.33 and 80.67.
    for (const QRectF& r : rects) EXPECT_NEAR(r.width(), (120.0 - 4 - 2 * 2) / 3, 1e-9);
    EXPECT_NEAR(rects[0].left(), 2, 1e-9);
    EXPECT_NEAR(rects[2].right(), 118, 1e-9);
}

TEST(IconSegmented, ClickWritesThePositionAndSelectionOutOfRangeHasNoKnob) {
    int stored = 5;
    IconSegmented control(themeSymbols, {"a", "b", "c"}, {[&] { return stored; }, [&](int v) { stored = v; }});
    control.resize(120, 26);
    // 5 lies outside the positions 0 to 2, so the selection is empty rather than clamped to the
    // last segment.
    EXPECT_FALSE(control.selectedIndex());
    EXPECT_FALSE(control.knobRect());
    // No knob: each segment's corner shows the track, and no symbol is drawn in ink.
    const Palette::Scheme dark = Palette::Scheme::dark;
    const QImage image = testsupport::render(control, {dark, testsupport::en});
    const QList<QRectF> rects = segmentRects(QSizeF(control.size()), 3);
    for (const QRectF& r : rects)
        EXPECT_TRUE(testsupport::probe(image, QPoint(int(r.left()) + 5, 5), Palette::segTrack, dark));
    const QColor ink = Palette::color(Palette::ink, dark);
    // The match is exact, so one pixel of pure ink fails the test, while blended edge pixels do
    // not count.
    int inkPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inkPixels += image.pixelColor(x, y) == ink;
    EXPECT_EQ(inkPixels, 0);

    const QRectF last = segmentRects(QSizeF(control.size()), 3)[2];
    // The click writes through the setter and no refresh() follows here, so the control has to
    // update its own selection.
    QTest::mouseClick(&control, Qt::LeftButton, {}, last.center().toPoint());
    EXPECT_EQ(stored, 2);
    EXPECT_EQ(control.selectedIndex(), 2);
    ASSERT_TRUE(control.knobRect());
    EXPECT_NEAR(control.knobRect()->left(), last.left(), 1e-9);
    const QImage selected = testsupport::render(control, {dark, testsupport::en});
    const QColor knob = testsupport::over(Palette::color(Palette::segKnob, dark), Palette::color(Palette::segTrack, dark));
    EXPECT_TRUE(testsupport::probe(selected, QPoint(int(last.left()) + 5, 5), knob));
    EXPECT_TRUE(testsupport::probe(selected, QPoint(int(rects[0].left()) + 5, 5), Palette::segTrack, dark));
}

TEST(IconSegmented, OutsideChangeMovesTheKnobAfterRefresh) {
    int stored = 0;
    IconSegmented control(themeSymbols, {"a", "b", "c"}, {[&] { return stored; }, [&](int v) { stored = v; }});
    control.resize(120, 26);
    // This write goes past the setter, so nothing tells the control about it until refresh() reads
    // the getter again.
    stored = 1;
    control.refresh();
    EXPECT_EQ(control.selectedIndex(), 1);
    EXPECT_NEAR(control.knobRect()->left(), segmentRects(QSizeF(120, 26), 3)[1].left(), 1e-9);
}

TEST(IconSegmented, MissingTipReadsAsEmpty) {
    int stored = 0;
    // Two tips for three symbols: index 2 is a real segment without a tip, while -1 is no segment
    // at all.
    IconSegmented control(themeSymbols, {"Light", "Dark"}, {[&] { return stored; }, [&](int v) { stored = v; }});
    control.resize(120, 26);
    EXPECT_EQ(control.tipAt(0), "Light");
    EXPECT_EQ(control.tipAt(2), "");
    EXPECT_EQ(control.tipAt(-1), "");
    // A tooltip request over the third segment is answered without a tip.
    const QPoint third = segmentRects(QSizeF(120, 26), 3)[2].center().toPoint();
    QHelpEvent help(QEvent::ToolTip, third, control.mapToGlobal(third));
    QCoreApplication::sendEvent(&control, &help);
    // Qt events start out accepted, so false means the request was explicitly ignored. The next
    // check shows that the point did lie on the third segment.
    EXPECT_FALSE(help.isAccepted());
    EXPECT_EQ(control.segmentAt(QPointF(third)), 2);
}

TEST(ToggleRow, SwitchSitsInTheMiddleOfTheWholeRow) {
    bool on = false;
    const Binding<bool> binding{[&] { return on; }, [&](bool v) { on = v; }};
    ToggleRow single("Alerts", std::nullopt, binding);
    single.resize(280, single.heightForWidth(280));
    EXPECT_EQ(single.height(), int(std::ceil(std::max<qreal>(single.titleRect().height(), DSSwitch::switchHeight))));

    ToggleRow row("Alerts",
                  QStringLiteral("When the machine runs hot, memory runs low or a disk is almost full, a note comes "
                                 "from the status item."),
                  binding);
    // The detail wraps to the width, so the height has to be asked for this same width before any
    // rectangle is read.
    row.resize(280, row.heightForWidth(280));
    row.show();
    const QRectF title = row.titleRect();
    const QRectF detail = *row.detailRect();
    const qreal detailLine = QFontMetricsF(Fonts::ui(11)).height();
    EXPECT_GE(detail.height(), 3 * detailLine - 1) << "the detail wraps onto three lines";
    EXPECT_LT(detail.height(), 4 * detailLine);
    EXPECT_NEAR(title.top(), 0, 1);
    EXPECT_NEAR(detail.bottom(), row.height(), 1);
    const QRect sw = row.toggle()->geometry();
    // QRect::center() works on the last pixel inside, so half a pixel is added: a switch at 10
    // with height 21 has its center at 20 and its true middle at 20.5.
    EXPECT_NEAR(sw.center().y() + 0.5, row.height() / 2.0, 1);
    EXPECT_EQ(sw.right() + 1, row.width());
}

TEST(ToggleRow, RefusingSetterLeavesTheSwitchWhereItWas) {
    int asked = 0;
    // The getter answers false whatever was asked, so after the click the switch must show the
    // stored value and not the one requested.
    ToggleRow row("Open at login", QStringLiteral("note"), {[] { return false; }, [&](bool) { ++asked; }});
    row.resize(280, row.heightForWidth(280));
    QTest::mouseClick(row.toggle(), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(row.toggle()->isChecked());

    bool on = false;
    ToggleRow accepting("Alerts", std::nullopt, {[&] { return on; }, [&](bool v) { on = v; }});
    QTest::mouseClick(accepting.toggle(), Qt::LeftButton);
    EXPECT_TRUE(on);
    EXPECT_TRUE(accepting.toggle()->isChecked());
    on = false;
    accepting.refresh();
    EXPECT_FALSE(accepting.toggle()->isChecked());
}

}  // namespace
