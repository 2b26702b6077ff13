// The eject flow over a scripted eject, lookup and applications: messages,
// the offer, the quit and its wait; and the users model's one-lookup rule, also
// with the real lsof on a real child.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/l10n.h"
#include "panel/eject_flow.h"
#include "panel/eject_users_model.h"
#include "platform/storage/volume_eject.h"
#include "tests/support/qt_app.h"

namespace {

using testsupport::waitUntil;
using Users = std::vector<DiskUsers::User>;

// Answers ejects from a script (true: ejected); while held, an eject waits
// (every one, or only those of `heldPath` when it is set before the ejects start).
class ScriptedEject final : public VolumeEject {
public:
    explicit ScriptedEject(std::deque<bool> answers) : answers_(std::move(answers)) {}
    bool unmountAndEject(const std::string& path) override {
        while (held && (heldPath.empty() || heldPath == path)) std::this_thread::yield();
        std::lock_guard lock(m_);
        paths_.push_back(path);
        if (answers_.empty()) return false;
        const bool a = answers_.front();
        answers_.pop_front();
        return a;
    }
    std::vector<std::string> paths() {
        std::lock_guard lock(m_);
        return paths_;
    }
    std::atomic<bool> held{false};
    std::string heldPath;

private:
    std::mutex m_;
    std::deque<bool> answers_;
    std::vector<std::string> paths_;
};

// Applications by pid: which take a close request, which have ended.
struct ScriptedApps {
    std::atomic<int> terminateCalls{0};
    std::atomic<int> endedChecks{0};
    std::atomic<bool> endsWhenAsked{false};
    std::atomic<bool> takesRequest{true};  // false: the close request reaches no window
    std::atomic<bool> ended{false};
    std::atomic<bool> askedOnMainThread{false};
    EjectFlow::Apps apps(int32_t politePid) {
        return EjectFlow::Apps{
            [politePid](const RunningApp& a) { return a.pid == politePid; },
            [this](const RunningApp&) {
                ++terminateCalls;
                if (QThread::currentThread() == qApp->thread()) askedOnMainThread = true;
                if (!takesRequest) return false;
                if (endsWhenAsked) ended = true;
                return true;
            },
            [this](const RunningApp&) {
                ++endedChecks;
                return ended.load();
            }};
    }
};

DiskUsers::User user(int32_t pid, const char* name, bool app) {
    DiskUsers::User u;
    u.pid = pid;
    u.appName = QString::fromUtf8(name);
    if (app) u.app = RunningApp{pid, "org.example.App", u.appName, 1};
    return u;
}

VolumeInfo card() {
    VolumeInfo v;
    v.id = QStringLiteral("/media/user/EOS 數位");
    v.name = QStringLiteral("EOS 數位");
    v.ejectable = true;
    return v;
}

class EjectFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::qtApp("test_eject_flow");
        L10n::language = 0;
    }

    EjectFlow::Fields fields(ScriptedEject& eject, Users users, ScriptedApps& apps, int32_t politePid = 0) {
        EjectFlow::Fields f;
        f.ejector = &eject;
        f.findUsers = [users](const QString&) { return users; };
        f.apps = apps.apps(politePid);
        f.refreshNow = [this] { ++refreshes; };
        f.latestVolumes = [this] { return volumes; };
        f.usersModel = &model;
        f.pollInterval = 0.01;
        f.pollCount = 3;
        return f;
    }
    // Runs one eject to its result.
    static void ejectAndWait(EjectFlow& flow, const VolumeInfo& v) {
        flow.beginEject(v);
        EXPECT_EQ(flow.ejecting(), v.id);
        ASSERT_TRUE(waitUntil([&] { return !flow.ejecting(); }));
    }

    EjectUsersModel model{[](const QString&) { return Users{}; }};
    std::atomic<int> refreshes{0};
    std::vector<VolumeInfo> volumes{card()};
};

TEST_F(EjectFlowTest, SuccessLeavesNoMessage) {
    ScriptedEject eject({true});
    ScriptedApps apps;
    EjectFlow flow(fields(eject, {user(7, "Editor", true)}, apps, 7));
    ejectAndWait(flow, card());
    EXPECT_EQ(eject.paths(), std::vector<std::string>{"/media/user/EOS 數位"});  // the path's bytes
    EXPECT_FALSE(flow.ejectError());
    EXPECT_FALSE(flow.ejectQuit());
    EXPECT_EQ(refreshes, 1);
}

TEST_F(EjectFlowTest, RefusalNamesEveryUserAndOffersTheFirstApplicationThatCanQuit) {
    ScriptedEject eject({false});
    ScriptedApps apps;
    // A background process, an application without a close request, then one with it.
    const Users users{user(3, "rsync", false), user(5, "Daemonish", true), user(7, "Editor", true)};
    EjectFlow flow(fields(eject, users, apps, 7));
    ejectAndWait(flow, card());
    EXPECT_EQ(flow.ejectError(), "rsync、Daemonish、Editor 正在使用 EOS 數位，所以無法退出");
    ASSERT_TRUE(flow.ejectQuit());
    EXPECT_EQ(flow.ejectQuit()->appName, "Editor");
    EXPECT_EQ(flow.ejectQuit()->app.pid, 7);
    EXPECT_EQ(flow.ejectQuit()->volume, card());
    EXPECT_EQ(refreshes, 1);

    // Background processes only: named, nothing offered.
    EjectFlow quiet(fields(eject, {user(3, "rsync", false)}, apps, 7));
    ejectAndWait(quiet, card());
    EXPECT_EQ(quiet.ejectError(), "rsync 正在使用 EOS 數位，所以無法退出");
    EXPECT_FALSE(quiet.ejectQuit());
}

TEST_F(EjectFlowTest, NoUsersGivesTheNoCauseMessage) {
    ScriptedEject eject({false});
    ScriptedApps apps;
    EjectFlow flow(fields(eject, {}, apps));
    ejectAndWait(flow, card());
    EXPECT_EQ(flow.ejectError(), L10n::format(L10n::text("退出失敗未知"), QStringLiteral("EOS 數位")));
    EXPECT_FALSE(flow.ejectQuit());
    // A new eject clears the message while it runs.
    eject.held = true;
    flow.beginEject(card());
    EXPECT_FALSE(flow.ejectError());
    eject.held = false;
    ASSERT_TRUE(waitUntil([&] { return !flow.ejecting(); }));
}

TEST_F(EjectFlowTest, AQuitThatEndsIsFollowedByASecondEject) {
    ScriptedEject eject({false, true});
    ScriptedApps apps;
    apps.endsWhenAsked = true;
    EjectFlow flow(fields(eject, {user(7, "Editor", true)}, apps, 7));
    ejectAndWait(flow, card());
    ASSERT_TRUE(flow.ejectQuit());
    flow.quitAndEject(*flow.ejectQuit());
    // The button goes at once and the note replaces the message.
    EXPECT_FALSE(flow.ejectQuit());
    EXPECT_EQ(flow.ejectError(), "正在結束 Editor，有沒存的檔案它會問你…");
    ASSERT_TRUE(waitUntil([&] { return eject.paths().size() == 2 && !flow.ejecting(); }));
    EXPECT_EQ(apps.terminateCalls, 1);
    // The request talks to the X server: never on the main thread.
    EXPECT_FALSE(apps.askedOnMainThread);
    EXPECT_FALSE(flow.ejectError());
    EXPECT_EQ(refreshes, 2);
}

// A request that reaches no window is not waited for: an application that has
// ended meanwhile is followed by the eject, one still running by the note.
TEST_F(EjectFlowTest, ARequestThatReachesNoWindowIsNotWaitedFor) {
    for (const bool endedMeanwhile : {false, true}) {
        ScriptedEject eject({false, true});
        ScriptedApps apps;
        apps.takesRequest = false;
        EjectFlow::Fields f = fields(eject, {user(7, "Editor", true)}, apps, 7);
        f.pollCount = 1000;
        EjectFlow flow(std::move(f));
        ejectAndWait(flow, card());
        apps.ended = endedMeanwhile;
        flow.quitAndEject(*flow.ejectQuit());
        if (endedMeanwhile) {
            ASSERT_TRUE(waitUntil([&] { return eject.paths().size() == 2 && !flow.ejecting(); }));
            EXPECT_FALSE(flow.ejectError());
        } else {
            ASSERT_TRUE(waitUntil([&] { return flow.ejectError() != "正在結束 Editor，有沒存的檔案它會問你…"; }));
            EXPECT_EQ(flow.ejectError(), "Editor 還沒結束（可能在等你存檔），結束後再按一次退出");
            EXPECT_EQ(eject.paths().size(), 1u);
        }
        EXPECT_EQ(apps.terminateCalls, 1);
        EXPECT_EQ(apps.endedChecks, 1);  // the answer's check only, no polling
    }
}

// An eject of a second volume started during the wait overlaps the one that
// follows the quit: the buttons stay disabled until both have their answers.
TEST_F(EjectFlowTest, EjectsThatOverlapKeepTheButtonsDisabledUntilBothEnd) {
    VolumeInfo drive = card();
    drive.id = QStringLiteral("/media/user/DRIVE");
    drive.name = QStringLiteral("DRIVE");
    volumes.push_back(drive);
    // The card refuses, is ejected after the quit; the drive's eject waits meanwhile.
    ScriptedEject eject({false, true, true});
    eject.heldPath = "/media/user/DRIVE";
    ScriptedApps apps;
    apps.endsWhenAsked = true;
    EjectFlow flow(fields(eject, {user(7, "Editor", true)}, apps, 7));
    ejectAndWait(flow, card());
    eject.held = true;
    flow.beginEject(drive);
    EXPECT_EQ(flow.ejecting(), drive.id);
    flow.quitAndEject(*flow.ejectQuit());
    // The card's second eject comes and goes while the drive's still runs.
    ASSERT_TRUE(waitUntil([&] { return refreshes == 2; }));
    EXPECT_EQ(eject.paths(), (std::vector<std::string>{"/media/user/EOS 數位", "/media/user/EOS 數位"}));
    EXPECT_EQ(flow.ejecting(), drive.id);
    eject.held = false;
    ASSERT_TRUE(waitUntil([&] { return refreshes == 3; }));
    EXPECT_FALSE(flow.ejecting());
    EXPECT_FALSE(flow.ejectError());
}

TEST_F(EjectFlowTest, AWaitThatNeverEndsTellsTheUserAndOffersNothing) {
    ScriptedEject eject({false});
    ScriptedApps apps;
    EjectFlow flow(fields(eject, {user(7, "Editor", true)}, apps, 7));
    ejectAndWait(flow, card());
    flow.quitAndEject(*flow.ejectQuit());
    const QString notQuit = "Editor 還沒結束（可能在等你存檔），結束後再按一次退出";
    ASSERT_TRUE(waitUntil([&] { return flow.ejectError() == notQuit; }));
    EXPECT_FALSE(flow.ejectQuit());
    EXPECT_EQ(eject.paths().size(), 1u);
}

TEST_F(EjectFlowTest, AVolumeGoneDuringTheWaitIsNotEjectedAgain) {
    ScriptedEject eject({false});
    ScriptedApps apps;
    apps.endsWhenAsked = true;
    EjectFlow flow(fields(eject, {user(7, "Editor", true)}, apps, 7));
    ejectAndWait(flow, card());
    volumes.clear();  // the next sample no longer lists it
    bool settled = false;
    QObject::connect(&flow, &EjectFlow::changed, [&] { settled = !flow.ejectError(); });
    flow.quitAndEject(*flow.ejectQuit());
    ASSERT_TRUE(waitUntil([&] { return settled; }));
    EXPECT_EQ(eject.paths().size(), 1u);
    EXPECT_FALSE(flow.ejecting());
    EXPECT_FALSE(flow.ejectQuit());
}

// The users model: one lookup per volume at a time.
TEST(EjectUsersModelTest, OneLookupAtATimeAndEmptyAnswersComplete) {
    testsupport::qtApp("test_eject_flow");
    std::atomic<int> lookups{0};
    std::atomic<bool> held{true};
    EjectUsersModel model([&](const QString& id) {
        ++lookups;
        while (held) std::this_thread::yield();
        return id == "/media/busy" ? Users{user(3, "rsync", false)} : Users{};
    });
    int first = 0, second = 0;
    model.refresh("/media/busy", [&](const Users& u) { first += int(u.size()); });
    model.refresh("/media/busy", [&](const Users&) { ++second; });
    EXPECT_TRUE(model.running().contains("/media/busy"));
    held = false;
    ASSERT_TRUE(waitUntil([&] { return first == 1; }));
    EXPECT_FALSE(model.running().contains("/media/busy"));
    ASSERT_EQ(model.users().value("/media/busy").size(), 1u);
    EXPECT_EQ(model.users().value("/media/busy")[0].appName, "rsync");

    // Nothing found still completes, with the empty list.
    std::optional<size_t> empty;
    model.refresh("/media/idle", [&](const Users& u) { empty = u.size(); });
    ASSERT_TRUE(waitUntil([&] { return empty.has_value(); }));
    EXPECT_EQ(*empty, 0u);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(lookups, 2);
}

TEST(EjectUsersModelTest, ARealChildWorkingInAFolderIsAUser) {
    testsupport::qtApp("test_eject_flow");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    child.setWorkingDirectory(dir.path());
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted());
    const auto pid = int32_t(child.processId());
    EjectUsersModel model;  // DiskUsers::find: the real lsof
    std::optional<Users> found;
    model.refresh(dir.path(), [&](const Users& u) { found = u; });
    ASSERT_TRUE(waitUntil([&] { return found.has_value(); }));
    child.kill();
    child.waitForFinished();
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].pid, pid);
    EXPECT_EQ((*found)[0].appName, "sleep");
    EXPECT_EQ(model.users().value(dir.path()).size(), 1u);
}

}  // namespace
