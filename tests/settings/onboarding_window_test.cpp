/*
 * Drives the onboarding window with real key and mouse events, through its controller or on a bare
 * view with its own done callback. Showing starts the polling and makes the application a regular
 * one; closing hides the window, stops the polling, stores the done flag and settles the
 * activation policy one event loop turn later. The sandbox, prefs and state are declared before
 * the controller or view that refers to them, so they outlive it. Install results also arrive
 * through the event loop and have to be waited for.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "core/l10n.h"
#include "kit/buttons.h"
#include "platform/desktop/activation_policy.h"
#include "settings/onboarding_state.h"
#include "settings/onboarding_view.h"
#include "settings/onboarding_window_controller.h"
#include "settings/permission_card.h"
#include "tests/settings/onboarding_support.h"
#include "tests/support/view_pictures.h"

namespace {

using onboardingsupport::Sandbox;
using testsupport::waitUntil;

// Runs the event loop until everything posted so far has been handled.
void nextTurn() {
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    // ASSERT needs a void function, and a failure here returns from this helper alone: the calling
    // test goes on.
    ASSERT_TRUE(waitUntil([&] { return ran; }));
}

class OnboardingWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::guiApp("test_onboarding_window"); }
    // The policy is shared by the whole process and show() leaves it at regular, so it is put back
    // before each test.
    void SetUp() override { ActivationPolicy::set(ActivationPolicy::Policy::accessory); }
};

TEST_F(OnboardingWindowTest, BuiltOnceKeptOnCloseAndShownWhereItWasLeft) {
    Sandbox box;
    Prefs& prefs = box.makePrefs();
    OnboardingState state;
    OnboardingWindowController controller(prefs, state);
    // Constructing the controller builds no window; the first show() does.
    EXPECT_EQ(controller.window(), nullptr);

    controller.show();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), controller.view()->size());
    EXPECT_EQ(window->width(), OnboardingView::pageWidth);
    // Equal limits mean the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(state.polling());
    EXPECT_EQ(ActivationPolicy::current(), ActivationPolicy::Policy::regular);

    // Moved away from where the first show put it, so a second show that placed the window afresh
    // would fail the position check below.
    window->move(window->pos() + QPoint(37, 23));
    const QPoint moved = window->pos();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(state.polling());
    // Read through a second Defaults of the name makePrefs() uses, so the flag must have reached
    // the store and not just the controller's own objects.
    EXPECT_TRUE(Defaults(QStringLiteral("onboarding-test")).boolean(OnboardingWindowController::doneKey));

    // Shown again: the same window, where it was left, refreshed before any tick.
    ASSERT_TRUE(state.fda());
    // Polling has stopped and no event loop runs before the check, so the new value can come only
    // from show().
    ASSERT_TRUE(QDir(QString::fromStdString(box.home)).removeRecursively());
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(window->pos(), moved);
    EXPECT_FALSE(state.fda());
    EXPECT_TRUE(controller.view()->card(0)->actionButton() != nullptr);
}

TEST_F(OnboardingWindowTest, PolicyAfterCloseDependsOnOtherTitledWindows) {
    struct Case {
        const char* name;
        Qt::WindowFlags other;  // {}: no other window
        ActivationPolicy::Policy after;
    } cases[] = {
        {"alone", {}, ActivationPolicy::Policy::accessory},
        {"settings window open", Qt::Window, ActivationPolicy::Policy::regular},
        {"a frameless tool window open", Qt::Tool | Qt::FramelessWindowHint, ActivationPolicy::Policy::accessory},
    };
    // SetUp does not run between rows. Each row's show() sets the policy to regular again, and the
    // other window is destroyed at the end of its row, so it cannot count in the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        Prefs& prefs = box.makePrefs();
        OnboardingState state;
        OnboardingWindowController controller(prefs, state);
        std::unique_ptr<QWidget> other;
        // Empty flags are zero and read as false, which is how the first row gets no second
        // window.
        if (c.other) {
            other = std::make_unique<QWidget>(nullptr, c.other);
            other->resize(100, 80);
            other->show();
        }
        controller.show();
        controller.window()->close();
        // Decided on the next turn, once the closed window is gone from the screen.
        EXPECT_EQ(ActivationPolicy::current(), ActivationPolicy::Policy::regular);
        nextTurn();
        EXPECT_EQ(ActivationPolicy::current(), c.after);
    }
}

// The count must rise by exactly one per press, so a key handled twice fails as surely as one
// ignored.
TEST_F(OnboardingWindowTest, ReturnAndEnterEachPressDone) {
    Sandbox box;
    Prefs& prefs = box.makePrefs();
    OnboardingState state;
    int done = 0;
    OnboardingView view(state, prefs, [&] { ++done; });
    view.show();
    view.activateWindow();
    // Activation arrives some time after show() returns, so the keys wait for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(done, 1);
    // Enter on the keypad is a key code of its own, apart from Return, and carries the keypad
    // modifier.
    QTest::keyClick(&view, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(done, 2);
    QTest::mouseClick(view.doneButton(), Qt::LeftButton);
    EXPECT_EQ(done, 3);
}

TEST_F(OnboardingWindowTest, ReturnClosesTheWindowThroughTheController) {
    Sandbox box;
    Prefs& prefs = box.makePrefs();
    OnboardingState state;
    OnboardingWindowController controller(prefs, state);
    controller.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    // Sent to the window, not to the view inside it; it has to end in the same close as the title
    // bar's button, done flag included.
    QTest::keyClick(controller.window(), Qt::Key_Return);
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_TRUE(Defaults(QStringLiteral("onboarding-test")).boolean(OnboardingWindowController::doneKey));
}

TEST_F(OnboardingWindowTest, LoginCardReadsTheAutostartEntryWhenShown) {
    Sandbox box;
    Prefs& prefs = box.makePrefs();
    OnboardingState state;
    OnboardingWindowController controller(prefs, state);
    // Written after Prefs was made and without its knowledge. Prefs therefore still answers false
    // below, until show() has the entry read again.
    toolsupport::writeFile(box.autostart,
                           "[Desktop Entry]\nType=Application\nName=Pelorin\nExec=" + box.exe + "\n");
    ASSERT_FALSE(prefs.launchAtLogin());
    controller.show();
    EXPECT_TRUE(controller.view()->card(2)->model().done);
    EXPECT_EQ(controller.view()->card(2)->actionButton(), nullptr);
}

// Works on the view without a controller, so the cards must follow the state and prefs by
// themselves.
TEST_F(OnboardingWindowTest, CardControlsActOnStateAndPrefs) {
    Sandbox box;
    Prefs& prefs = box.makePrefs();
    OnboardingState state;
    OnboardingView view(state, prefs, [] {});
    view.show();
    // The cards come in a fixed order: 0 is folder access, 1 the tool, 2 the login item.
    PermissionCard* tool = view.card(1);
    ASSERT_NE(tool->actionButton(), nullptr);
    EXPECT_EQ(tool->spinner(), nullptr);
    const int heightBefore = view.height();

    QTest::mouseClick(tool->actionButton(), Qt::LeftButton, {}, tool->actionButton()->rect().center());
    EXPECT_TRUE(state.installing());
    EXPECT_NE(tool->spinner(), nullptr);
    // The spinner takes the button's place, so ask the card for its button again after a change
    // instead of keeping the pointer.
    EXPECT_EQ(tool->actionButton(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !state.installing(); }));
    EXPECT_NE(tool->actionButton(), nullptr);
    EXPECT_EQ(tool->model().detail, L10n::text("已取消授權"));
    // The shorter error text shrinks the card, and the page with it.
    EXPECT_LT(view.height(), heightBefore);

    PermissionCard* login = view.card(2);
    QTest::mouseClick(login->actionButton(), Qt::LeftButton, {}, login->actionButton()->rect().center());
    EXPECT_TRUE(prefs.launchAtLogin());
    EXPECT_TRUE(login->model().done);
    // The click reaches the disk: the autostart entry exists as soon as it has been handled.
    EXPECT_TRUE(QFile::exists(QString::fromStdString(box.autostart)));
}

}  // namespace
