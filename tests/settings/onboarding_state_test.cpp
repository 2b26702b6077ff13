/*
 * Checks OnboardingState against a throwaway home folder and a sandboxed tool path. The Sandbox
 * comes before the state because it redirects HOME, which decides what the folder probe answers.
 * From there the tests change the disk, call refresh(), install() or the poller, and compare the
 * state's values with the signals counted since. Installs and poll ticks finish on the event loop,
 * so their results are waited for, not read straight after the call. Steps that need a ready tool
 * are skipped unless run as root.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "core/l10n.h"
#include "settings/onboarding_access.h"
#include "settings/onboarding_state.h"
#include "tests/settings/onboarding_support.h"
#include "tests/support/qt_app.h"

namespace {

using namespace toolsupport;

using onboardingsupport::Sandbox;

// Counts every change signal of a state.
struct ChangeCount {
    int fda = 0, helper = 0, note = 0, installing = 0, any = 0;
    // Counting starts here, so whatever the state found in its own constructor is not included.
    // The lambdas hold `this` with no context object: keep the counter in place, neither copied
    // nor moved, while the state can still emit.
    explicit ChangeCount(OnboardingState& s) {
        QObject::connect(&s, &OnboardingState::fdaChanged, [this] { ++fda; });
        QObject::connect(&s, &OnboardingState::helperChanged, [this] { ++helper; });
        QObject::connect(&s, &OnboardingState::helperNoteChanged, [this] { ++note; });
        QObject::connect(&s, &OnboardingState::installingChanged, [this] { ++installing; });
        QObject::connect(&s, &OnboardingState::changed, [this] { ++any; });
    }
};

class OnboardingStateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::qtApp("test_onboarding_state"); }
};

// The file row separates "the path exists" from "the path is a folder". Both the free function and
// a fresh state must give the same answer.
TEST_F(OnboardingStateTest, FolderAccessFollowsTheHomeFolder) {
    struct Case {
        const char* name;
        bool makeHome;
        bool homeIsAFile;
        bool expected;
    } cases[] = {
        {"existing home", true, false, true},
        {"missing home", false, false, false},
        {"home is a file", false, true, false},
    };
    for (const auto& c : cases) {
        // A new sandbox per row; its destructor puts HOME back before the next row sets it again.
        Sandbox box(c.makeHome);
        if (c.homeIsAFile) writeFile(box.home, "x");
        EXPECT_EQ(hasFullDiskAccess(), c.expected) << c.name;
        EXPECT_EQ(OnboardingState().fda(), c.expected) << c.name;
    }
}

TEST_F(OnboardingStateTest, RefreshSendsSignalsOnlyOnARealChange) {
    Sandbox box;
    OnboardingState state;
    EXPECT_TRUE(state.fda());
    EXPECT_FALSE(state.helper());
    ChangeCount count(state);
    for (int i = 0; i < 3; ++i) state.refresh();
    EXPECT_EQ(count.any, 0);

    // The home folder goes away: one change, then quiet again.
    ASSERT_TRUE(QDir(QString::fromStdString(box.home)).removeRecursively());
    state.refresh();
    state.refresh();
    EXPECT_FALSE(state.fda());
    EXPECT_EQ(count.fda, 1);
    EXPECT_EQ(count.any, 1);

    // The skip leaves the test here, so the home folder part above has run for an ordinary user
    // too.
    if (!isRoot()) GTEST_SKIP() << "a ready tool must be root-owned";
    box.installReadyTool();
    state.refresh();
    state.refresh();
    EXPECT_TRUE(state.helper());
    EXPECT_EQ(count.helper, 1);
    // One from the folder, one from the tool: a single `changed` accompanies each of the two
    // transitions.
    EXPECT_EQ(count.any, 2);
}

// The sandbox's fake pkexec exits with 126 and running directly as root is turned off, so even
// root goes through the prompt and gets the dismissal.
TEST_F(OnboardingStateTest, CancelledInstallLeavesTheNoteAndNoTool) {
    if (!isRoot()) GTEST_SKIP() << "a ready tool must be root-owned";
    Sandbox box;  // its prompt reports a dismissed dialog
    OnboardingState state;
    ASSERT_FALSE(state.helper());
    ChangeCount count(state);
    state.install();
    // The spinner comes first; the install itself waits for the next turn.
    EXPECT_TRUE(state.installing());
    EXPECT_EQ(state.helperNote(), QString());
    EXPECT_EQ(count.installing, 1);

    // While it runs, a ready tool appearing does not touch `helper`.
    box.installReadyTool();
    state.refresh();
    EXPECT_FALSE(state.helper());
    ::unlink(box.tool.paths.toolPath.c_str());

    // The ready tool was unlinked first, so the end of the install finds none and `helper` has no
    // reason to turn true.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !state.installing(); }));
    EXPECT_EQ(state.helperNote(), L10n::text("已取消授權"));
    EXPECT_FALSE(state.helper());
    EXPECT_EQ(count.helper, 0);

    // A new install clears the old error at once.
    state.install();
    // Read before the event loop turns again, so it is install() itself that empties the note.
    EXPECT_EQ(state.helperNote(), QString());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !state.installing(); }));
    EXPECT_EQ(state.helperNote(), L10n::text("已取消授權"));

    // Not installing: the refresh picks up a ready tool.
    box.installReadyTool();
    state.refresh();
    EXPECT_TRUE(state.helper());
}

TEST_F(OnboardingStateTest, PollingTicksRefreshAndStops) {
    Sandbox box;
    OnboardingState state;
    EXPECT_FALSE(state.polling());
    state.startPolling();
    state.startPolling();  // restarting replaces the timer
    EXPECT_TRUE(state.polling());
    ASSERT_TRUE(QDir(QString::fromStdString(box.home)).removeRecursively());
    // No refresh() is called here: the value can flip only through a poll tick.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !state.fda(); }));
    state.stopPolling();
    EXPECT_FALSE(state.polling());
    // A timer left over from either start would still show up among the children.
    EXPECT_EQ(state.findChildren<QObject*>().size(), 0);
}

// An entry of the colon-separated list must match whole: `ubuntu:GNOME` counts as GNOME,
// `GNOME-Flashback` does not, though it begins the same way.
TEST_F(OnboardingStateTest, PermissionSettingsByDesktop) {
    struct Case {
        const char* desktop;
        const char* program;  // empty: none
        const char* arg;
    } cases[] = {
        {"GNOME", "gnome-control-center", "applications"},
        {"ubuntu:GNOME", "gnome-control-center", "applications"},
        {"KDE", "systemsettings", "kcm_flatpak"},
        {"XFCE", "", ""},
        {"", "", ""},
        {"GNOME-Flashback", "", ""},
    };
    for (const auto& c : cases) {
        const auto command = permissionSettingsCommand(c.desktop);
        if (!*c.program) {
            EXPECT_FALSE(command.has_value()) << c.desktop;
            // There is no command to look into, so the dereferences below are passed over.
            continue;
        }
        ASSERT_TRUE(command.has_value()) << c.desktop;
        EXPECT_EQ(command->program, c.program) << c.desktop;
        EXPECT_EQ(command->args, std::vector<std::string>{c.arg}) << c.desktop;
    }
}

}  // namespace
