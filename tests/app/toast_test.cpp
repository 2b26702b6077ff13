// Toast placement, width, replacement, timing and drawing (offscreen).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>

#include "services/alerts/alert_center.h"
#include "services/alerts/alert_toast.h"
#include "core/l10n.h"
#include "tests/support/view_pictures.h"
#include "tests/support/text_fit.h"

namespace {

using testsupport::allLooks;

// An empty anchor means there is no rectangle to hang the toast from, an empty available area that
// there is no screen. w and h are the toast's full size.
struct FrameCase {
    const char* name;
    std::optional<QRectF> anchor, available;
    qreal w, h;
    QRectF expected;
};

TEST(Toast, FrameTable) {
    const QRectF screen(0, 0, 1600, 1000);
    // The toast is centred on the anchor and starts 3 above its lower edge: 800 - 150 = 650 and 24
    // - 3 = 21. At the right, 1550 - 150 = 1400 is limited to 1600 - 300 - 8 = 1292; at the left,
    // 30 - 150 = -120 becomes 8. Without an anchor it stands 12 from the right edge, at 1288.
    // Without a screen it is put one toast height above the origin.
    const std::vector<FrameCase> cases = {
        {"centred under the anchor", QRectF(700, 0, 200, 24), screen, 300, 80, QRectF(650, 21, 300, 80)},
        {"clamped at the right edge", QRectF(1500, 0, 100, 24), screen, 300, 80, QRectF(1292, 21, 300, 80)},
        {"clamped at the left edge", QRectF(0, 0, 60, 24), screen, 300, 80, QRectF(8, 21, 300, 80)},
        {"no anchor: top right", std::nullopt, screen, 300, 80, QRectF(1288, -3, 300, 80)},
        {"available area below a top panel", QRectF(700, 30, 200, 24), QRectF(0, 30, 1600, 970), 300, 80,
         QRectF(650, 51, 300, 80)},
        // max(left + 8) first, then min(right - w - 8): the right rule wins.
        {"screen narrower than w + 16", QRectF(100, 0, 100, 24), QRectF(0, 0, 310, 600), 300, 80,
         QRectF(2, 21, 300, 80)},
        {"no screen at all", QRectF(100, 0, 100, 24), std::nullopt, 300, 80, QRectF(0, -80, 300, 80)},
    };
    for (const auto& c : cases) EXPECT_EQ(toastFrame(c.anchor, c.available, c.w, c.h), c.expected) << c.name;
}

TEST(Toast, WidthIsCappedAndALongDetailWraps) {
    testsupport::guiApp();
    // A short text stays far below the cap, and the width is a whole number, as the comparison
    // with its own ceiling shows.
    const double shortW = AlertCenter::toastWidth("Hi", "ok");
    EXPECT_LT(shortW, 60);
    EXPECT_EQ(shortW, std::ceil(shortW));
    // Six repetitions make a text much wider than the 250 cap, so the detail has to wrap.
    const QString longDetail = QString("A long detail that keeps going ").repeated(6);
    EXPECT_EQ(AlertCenter::toastWidth("Hi", longDetail), 250);
    const ToastLayout oneLine = AlertToast::layout("Hi", "short");
    const ToastLayout wrapped = AlertToast::layout("Hi", longDetail);
    EXPECT_EQ(wrapped.detail.width(), 250);
    // More than 2.5 times the height of one line means at least three lines, with some tolerance
    // for line spacing.
    EXPECT_GT(wrapped.detail.height(), 2.5 * oneLine.detail.height());
    EXPECT_GT(wrapped.size.height(), oneLine.size.height());
    // Margins: 14 at the sides, 4 on top, 18 below.
    EXPECT_EQ(wrapped.card.topLeft(), QPointF(14, 4));
    EXPECT_EQ(wrapped.size.width(), wrapped.card.width() + 28);
    EXPECT_EQ(wrapped.size.height(), wrapped.card.height() + 22);
}

TEST(Toast, SecondShowReplacesTheFirstAndItsTimer) {
    testsupport::guiApp();
    // Time moves only through advance(), so the test never waits. The clock is declared before the
    // center, which refers to it, and so outlives it.
    ManualClock clock;
    AlertCenter center(clock);
    center.show("sdcard.fill", "one", "first", false, 4.5);
    // A QPointer turns null when the widget is deleted, so the check after the second show() holds
    // whether the first toast was deleted or just hidden.
    QPointer<QWidget> first = center.panel();
    ASSERT_TRUE(first);
    clock.advance(0.1);  // still sliding in
    center.show("sdcard.fill", "two", "second", false, 4.5);
    EXPECT_TRUE(!first || !first->isVisible()) << "the first goes at once";
    EXPECT_EQ(center.shown()->title, "two");
    // The first timer was due at 4.5 and the second, started at 0.1, is due at 4.6. The clock now
    // stands at 4.55, so a first timer left running would have taken the second toast away. The
    // next step reaches 4.65.
    clock.advance(4.45);  // the first's timer would fire here
    EXPECT_EQ(center.shown()->title, "two");
    clock.advance(0.1);
    EXPECT_FALSE(center.shown());
}

TEST(Toast, FifteenSecondsFromShow) {
    testsupport::guiApp();
    ManualClock clock;
    AlertCenter center(clock);
    center.show("arrow.down.circle.fill", "Update", "2.1", false, 15);
    // The two steps stop at 14.9 and 15.1, on either side of the 15 seconds.
    clock.advance(14.9);
    EXPECT_TRUE(center.shown());
    clock.advance(0.2);
    EXPECT_FALSE(center.shown());
    // The window is gone along with the record of the toast, so panel() must not hand out a hidden
    // one.
    EXPECT_FALSE(center.panel());
}

TEST(Toast, ClickFadesThenRunsTheAction) {
    testsupport::guiApp();
    ManualClock clock;
    AlertCenter center(clock);
    std::vector<std::string> events;
    // The signal and the action write to the same list, which makes their order visible to the
    // comparison below.
    QObject::connect(&center, &AlertCenter::toastHidden, [&] { events.push_back("hidden"); });
    center.show("wifi", "Net", "back", false, 4.5, [&] { events.push_back("action"); });
    QWidget* toast = center.panel();
    ASSERT_TRUE(toast);
    QTest::mouseClick(toast, Qt::LeftButton, {}, toast->rect().center());
    // The clock has not moved since show(), so both events have to come from the click alone, the
    // hiding before the action.
    EXPECT_EQ(events, (std::vector<std::string>{"hidden", "action"}));
    EXPECT_FALSE(center.shown());

    // Without an action only the fade.
    events.clear();
    // The same center takes a new toast after a click. With the last argument left out there is no
    // action to run.
    center.show("wifi", "Net", "back", false, 4.5);
    QTest::mouseClick(center.panel(), Qt::LeftButton, {}, center.panel()->rect().center());
    EXPECT_EQ(events, (std::vector<std::string>{"hidden"}));
    // The timer of a toast hidden by a click finds nothing later.
    clock.advance(5);
    EXPECT_EQ(events, (std::vector<std::string>{"hidden"}));
}

TEST(Toast, WindowTitleAndFlags) {
    testsupport::guiApp();
    ManualClock clock;
    AlertCenter center(clock);
    center.show("thermometer.sun.fill", "<b>x</b>", "d", true, 4.5);
    QWidget* toast = center.panel();
    EXPECT_EQ(toast->windowTitle(), "<b>x</b>");
    // A toast turns up while the user works in another window, so it must neither accept the
    // keyboard focus nor activate itself when shown.
    EXPECT_TRUE(toast->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(toast->testAttribute(Qt::WA_ShowWithoutActivating));
}

// The title is drawn literally: "<b>x</b>" is wider than a bold "x".
TEST(Toast, MarkupIsPlainText) {
    testsupport::guiApp();
    // The tags add seven characters when drawn as they are, clearly more than 20 pixels. Read as
    // markup they would add nothing but the difference between bold and normal.
    EXPECT_GT(AlertCenter::toastWidth("<b>x</b>", ""), AlertCenter::toastWidth("x", "") + 20);
    AlertToast literal("wifi", "<b>x</b>", "", false, {});
    AlertToast plain("wifi", "x", "", false, {});
    // Both pictures use the same look, so their widths differ only through the titles.
    const QImage a = testsupport::render(literal, allLooks[0]);
    const QImage b = testsupport::render(plain, allLooks[0]);
    EXPECT_GT(a.width(), b.width());
}

TEST(Toast, CardFillAndOutlineProbes) {
    testsupport::guiApp();
    for (const auto& look : allLooks) {
        AlertToast toast("thermometer.sun.fill", "Running hot", "CPU at 97°C", true, {});
        const QImage img = testsupport::render(toast, look);
        // The layout is computed apart from the toast, to know where to probe the picture. It
        // needs the same title and detail as the toast above, or the points would miss.
        const ToastLayout l = AlertToast::layout("Running hot", "CPU at 97°C");
        const QColor card = Palette::color(Palette::card, look.scheme);
        // Inside the card, between the icon column and the text.
        EXPECT_TRUE(testsupport::probe(img, QPoint(int(l.card.left()) + 4, int(l.card.center().y())), card));
        // Ties the palette to fixed colours. The probe above compares with the palette itself and
        // would not notice a change there.
        EXPECT_EQ(card, QColor(look.scheme == Palette::Scheme::dark ? "#2A2725" : "#FFFEFB"));
        // The outline: track over the card, on the card's top edge away from the corners.
        const QColor edge = testsupport::over(Palette::color(Palette::track, look.scheme), card);
        EXPECT_TRUE(testsupport::probe(img, QPoint(int(l.card.center().x()), int(l.card.top())), edge));
    }
}

// The heavy-load toast of a load the fans did nothing for has no detail: no
// blank line is left for it.
TEST(Toast, TitleOnlyHasNoEmptyDetailLine) {
    testsupport::guiApp();
    for (int language : {0, 1}) {
        L10n::language = language;
        // The general name "Mac" takes the place where a process name would stand, and it is
        // looked up in the same language as the sentence around it.
        const QString title = L10n::format(L10n::text("偵測到高負載"), L10n::text("Mac"));
        const ToastLayout bare = AlertToast::layout(title, QString());
        const ToastLayout withLine = AlertToast::layout(title, QStringLiteral("x"));
        EXPECT_EQ(bare.detail.height(), 0);
        EXPECT_LT(bare.card.height(), withLine.card.height());
        // Leaving out the detail must not shrink the card so far that the title sticks out at the
        // bottom.
        EXPECT_GE(bare.card.bottom(), bare.title.bottom());
    }
    // These tests have no fixture to reset the global language, so each test that changes it does
    // so itself.
    L10n::language = 0;
}

TEST(Toast, Pictures) {
    testsupport::guiApp();
    // The usual looks and the ones in longLooks are joined in one list, so each toast below is
    // drawn and measured in all of them.
    std::vector<testsupport::Look> looks(allLooks.begin(), allLooks.end());
    looks.insert(looks.end(), testsupport::longLooks.begin(), testsupport::longLooks.end());
    for (const auto& look : looks) {
        // Set before the toasts are made, because their texts are looked up as constructor
        // arguments.
        L10n::language = look.language;
        AlertToast warn("thermometer.sun.fill", L10n::text("過熱提醒"),
                        L10n::format(L10n::text("過熱說明"), 97.0), true, {});
        // An empty result means that no picture was saved and fails the test. The text check that
        // follows works on the toast itself, not on the saved picture.
        EXPECT_FALSE(testsupport::savePicture(testsupport::render(warn, look), "shell", "toast-warn", look).empty());
        EXPECT_TRUE(testsupport::textsFit(warn, "toast-warn", look.language));
        // A heavy-load toast whose detail is wider than the 250-px column.
        AlertToast longer("flame.fill", L10n::format(L10n::text("偵測到高負載"), QStringLiteral("Video Editor")),
                          L10n::text("高負載開始說明"), false, {});
        EXPECT_FALSE(testsupport::savePicture(testsupport::render(longer, look), "shell", "toast-long", look).empty());
        EXPECT_TRUE(testsupport::textsFit(longer, "toast-long", look.language));
        // A load no process is blamed for, where the fans did not change.
        AlertToast bare("flame.fill", L10n::format(L10n::text("偵測到高負載"), L10n::text("Mac")), QString(), false, {});
        EXPECT_FALSE(testsupport::savePicture(testsupport::render(bare, look), "shell", "toast-title-only", look).empty());
        EXPECT_TRUE(testsupport::textsFit(bare, "toast-title-only", look.language));
    }
    L10n::language = 0;
}

}  // namespace
