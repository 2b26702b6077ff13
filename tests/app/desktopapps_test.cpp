// Running applications on a real X server (xvfb-run, no window manager unless
// the test plays one), with a small helper application and temporary entries.
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "services/backup_app.h"
#include "platform/desktop/desktop_entries.h"
#include "platform/desktop/running_apps.h"
#include "platform/runtime/spawn.h"
#include "platform/system/proc_info.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;
using testsupport::ChildProcess;

namespace {

// The path of the helper application, supplied by the build as a macro. Tests start it directly by
// this path, while desktop entries find it through PATH.
const std::string kProbe = PROBE_WINDOW;

using testsupport::eventually;
using namespace std::chrono_literals;

// Takes a new list on every call, so it can be polled until an application appears. The result is
// a copy and does not follow later changes.
std::optional<RunningApp> appOf(pid_t pid) {
    for (const RunningApp& app : RunningApps::list())
        if (app.pid == pid) return app;
    return std::nullopt;
}

// xdotool prints the window id in decimal, as the probe does on its first line, so the two strings
// can be compared directly. On failure the returned text cannot equal an id and shows up in the
// test's message.
std::string focusedWindow() {
    SpawnOptions o;
    o.timeoutSeconds = 30;
    auto r = spawnRun("/usr/bin/xdotool", {"getwindowfocus"}, o);
    return r.ok() ? r.out.substr(0, r.out.find('\n')) : "xdotool failed: " + r.err;
}

// What the probe wrote with --record: pid, working folder, then its arguments.
std::vector<std::string> awaitRecord(const std::string& file) {
    // Existence is enough to wait for: the probe writes under another name and renames the
    // finished file, so a half-written record is never read.
    if (!eventually([&] { return fs::exists(file); })) return {};
    const std::string text = testsupport::readFile(file);
    std::vector<std::string> fields;
    // Every field ends with a NUL, the last one too: "12\0/tmp\0--class\0" gives three fields. An
    // empty argument stays as an empty field, and text after the last NUL would be ignored.
    for (size_t at = 0, nul; (nul = text.find('\0', at)) != std::string::npos; at = nul + 1)
        fields.push_back(text.substr(at, nul - at));
    return fields;
}

// Gives each test its own data folders, so the only desktop entries in them are those the test
// installs.
class DesktopApps : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // Skipping here leaves the environment untouched and dir_ empty, which TearDown relies on.
        if (!display || !*display) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        char tmpl[] = "/tmp/pelorin-desktopapps-XXXXXX";
        // mkdtemp writes the final name into its argument, hence the writable array.
        dir_ = mkdtemp(tmpl);
        fs::create_directories(dir_ + "/data/applications");
        fs::create_directories(dir_ + "/share");
        setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        // This folder stays empty; it keeps the machine's own applications out of the results.
        setenv("XDG_DATA_DIRS", (dir_ + "/share").c_str(), 1);
        const char* path = std::getenv("PATH");
        // Copied before PATH is set, because setenv may invalidate the pointer that getenv
        // returned.
        oldPath_ = path ? path : "";
        // The entries name the probe by its bare name, found through PATH.
        setenv("PATH", (fs::path(kProbe).parent_path().string() + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp as well; then PATH was not changed and there is no
        // folder to remove.
        if (dir_.empty()) return;
        setenv("PATH", oldPath_.c_str(), 1);
        fs::remove_all(dir_);
    }

    // The id becomes the file name, and later the key for DesktopEntries::find. The temporary
    // stream closes at the end of the statement, so the entry is complete on return.
    void install(const std::string& id, const std::string& body) {
        std::ofstream(dir_ + "/data/applications/" + id + ".desktop")
            << "[Desktop Entry]\nType=Application\nName=" << id << "\n" << body;
    }

    std::string dir_, oldPath_;
};

TEST_F(DesktopApps, ActivateGivesTheInputFocusWithoutAWindowManager) {
    ChildProcess a({kProbe, "--class", "ProbeA"}), b({kProbe, "--class", "ProbeB"});
    // The probe prints its window id only after the server has mapped the window, so from here on
    // the application can be looked up.
    ASSERT_FALSE(a.firstLine().empty());
    ASSERT_FALSE(b.firstLine().empty());
    // Returning to the first window makes sure that focus really moves, whichever window had it at
    // the start.
    for (ChildProcess* target : {&a, &b, &a}) {
        auto app = appOf(target->pid());
        ASSERT_TRUE(app) << target->pid();
        EXPECT_TRUE(RunningApps::activate(*app));
        // Activation only sends a request to the server, so the focus is polled rather than read
        // once.
        EXPECT_TRUE(eventually([&] { return focusedWindow() == target->firstLine(); }, 50ms))
            << "focus on " << focusedWindow() << ", not " << target->firstLine();
    }
}

TEST_F(DesktopApps, ActivateAsksTheWindowManagerWhenThereIsOne) {
    ChildProcess probe({kProbe});
    ASSERT_FALSE(probe.firstLine().empty());
    const xcb_window_t window = static_cast<xcb_window_t>(std::stoul(probe.firstLine()));
    auto app = appOf(probe.pid());
    ASSERT_TRUE(app);

    // Play the window manager: redirect the root's structure requests, publish
    // the check window and a client list.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The 0 asks the server to create the atom if it does not exist yet, so the reply carries a
    // usable value on a fresh server too.
    auto atom = [&](const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        xcb_atom_t a = r->atom;
        free(r);
        return a;
    };
    // X lets only one client select substructure redirection on the root. A second one gets an
    // error, which is why the request is checked and a failure means another manager.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_generic_error_t* err = xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask));
    ASSERT_EQ(err, nullptr) << "another window manager runs";
    const xcb_window_t check = xcb_generate_id(c);
    // Never mapped: other clients only need its id, to see that a window manager is present.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32, 1,
                        &check);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 32, 1, &window);
    // A round trip: xcb buffers the requests above, and the reply proves that the server has
    // handled them before the focus is read and the application activated.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const std::string focusBefore = focusedWindow();

    EXPECT_TRUE(RunningApps::activate(*app));
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // every event sent so far is here
    int requests = 0;
    // Looks only at events already read from the connection and never waits, so it depends on the
    // round trip just before it.
    while (xcb_generic_event_t* ev = xcb_poll_for_queued_event(c)) {
        // The top bit marks events sent by another client and is masked off. Ordinary structure
        // events may be in the queue as well and are passed over.
        if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
            EXPECT_EQ(m->type, atom("_NET_ACTIVE_WINDOW"));
            EXPECT_EQ(m->window, window);
            EXPECT_EQ(m->data.data32[0], 2u);  // on the user's behalf
            ++requests;
        }
        free(ev);
    }
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(focusedWindow(), focusBefore);  // the manager decides, not the app

    // Later tests that expect no window manager would otherwise find these properties on the root.
    xcb_delete_property(c, root, atom("_NET_CLIENT_LIST"));
    xcb_delete_property(c, root, atom("_NET_SUPPORTING_WM_CHECK"));
    // Delivered before the connection goes: the server keeps the root's properties, and a
    // later client may be given the check window's id.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

TEST_F(DesktopApps, TerminateClosesOnlyAnAppThatTakesTheRequest) {
    // The two differ only in whether they list WM_DELETE_WINDOW in WM_PROTOCOLS.
    ChildProcess polite({kProbe, "--protocol"}), deaf({kProbe});
    auto politeApp = appOf(polite.pid()), deafApp = appOf(deaf.pid());
    ASSERT_TRUE(politeApp && deafApp);

    // Without that protocol there is no polite way to ask, so terminate reports false and does not
    // fall back to killing; the check further down sees this application still alive.
    EXPECT_FALSE(RunningApps::canTerminate(*deafApp));
    EXPECT_FALSE(RunningApps::terminate(*deafApp));
    EXPECT_TRUE(RunningApps::canTerminate(*politeApp));
    EXPECT_TRUE(RunningApps::terminate(*politeApp));

    EXPECT_TRUE(eventually([&] { return RunningApps::isTerminated(*politeApp); }));
    EXPECT_EQ(polite.wait(), 0);  // it quit on its own, no signal
    EXPECT_FALSE(RunningApps::isTerminated(*deafApp));
    EXPECT_FALSE(RunningApps::terminate(*politeApp));  // gone: nothing to ask
}

TEST_F(DesktopApps, IsTerminatedTellsAReusedPid) {
    // The test process serves as the running application. Pid and start time together identify a
    // process, so shifting the time by one turns the same pid into a stranger.
    const auto self = Proc::readStat(getpid());
    ASSERT_TRUE(self && self->startTime > 0);
    const struct {
        int32_t pid;
        uint64_t startTime;
        bool terminated;
    } cases[] = {
        {getpid(), self->startTime, false},
        {getpid(), 0, false},                    // start unknown: the pid alone
        {getpid(), self->startTime + 1, true},   // the pid now belongs to another process
        {INT32_MAX, self->startTime, true},      // no such process
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunningApps::isTerminated({c.pid, "", {}, c.startTime}), c.terminated) << c.pid << " " << c.startTime;
}

TEST_F(DesktopApps, LaunchStartsTheProgramWithTheExecArguments) {
    const std::string record = dir_ + "/launch record", work = dir_ + "/work dir";
    fs::create_directory(work);
    // Backslashes pass three layers: this literal, the entry's string escapes, then the quoting
    // rules of Exec. For "back\slash" the eight written here are four in the file, two after the
    // string escapes and one in the argument.
    install("org.example.Launch",
            "Exec=pelorin-probe-window --record \"" + record +
                "\" \"two words\" \"say \\\\\"hi\\\\\"\" \"back\\\\\\\\slash\" %U --flag=x%%y \"\\\\$HOME\" %f\n"
                "Path=" + work + "\n");
    auto entry = DesktopEntries::find(DesktopEntries::load(), "org.example.Launch");
    ASSERT_TRUE(entry);
    auto started = DesktopEntries::launch(*entry);
    ASSERT_TRUE(started.launched) << started.launchError;

    // Empty if the program never wrote its record, which the size check catches before the fields
    // are indexed.
    const auto fields = awaitRecord(record);
    ASSERT_GE(fields.size(), 2u);
    // The reported pid is that of the program itself, not of a shell or helper in between.
    EXPECT_EQ(fields[0], std::to_string(started.pid));
    // The working folder comes from Path. With no files to open, %U and %f vanish without leaving
    // empty arguments, %% becomes one percent sign, and $HOME stays literal because no shell
    // expands it.
    const std::vector<std::string> expected{work, "--record", record, "two words", "say \"hi\"", "back\\slash",
                                            "--flag=x%y", "$HOME"};
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.end()), expected);
    // No ChildProcess owns this program, so the test has to end it; the probe would otherwise run
    // until its X connection closes.
    kill(started.pid, SIGKILL);

    install("org.example.Missing", "Exec=no-such-program-here --x\n");
    auto missing = DesktopEntries::find(DesktopEntries::load(), "org.example.Missing");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(DesktopEntries::launch(*missing).launched);
}

TEST_F(DesktopApps, OpenBackupAppActivatesLaunchesOrFails) {
    EXPECT_FALSE(openBackupApp());  // neither running nor installed

    const std::string record = dir_ + "/backup record";
    // StartupWMClass ties windows of class Ferrowen to this entry, which is how a probe started by
    // hand below gets the backup application's identifier.
    install(backupAppId, "Exec=pelorin-probe-window --class Ferrowen --record \"" + record +
                             "\"\nStartupWMClass=Ferrowen\n");
    {
        // Started without --record, so the record file can appear only if openBackupApp launches
        // the entry.
        ChildProcess running({kProbe, "--class", "Ferrowen"});
        ChildProcess other({kProbe, "--class", "Other"});  // mapped last: the focus starts elsewhere
        auto app = appOf(running.pid());
        ASSERT_TRUE(app);
        ASSERT_EQ(app->bundleIdentifier, backupAppId);
        ASSERT_TRUE(RunningApps::activate(*appOf(other.pid())));
        EXPECT_TRUE(openBackupApp());
        // The server applies the focus request in its own time.
        EXPECT_TRUE(eventually([&] { return focusedWindow() == running.firstLine(); }, 50ms))
            << "focus on " << focusedWindow() << ", not " << running.firstLine();
    }
    // Both probes are gone with the block, but the list may lag behind. The next call must find
    // nothing running, or it would activate instead of launching.
    ASSERT_TRUE(eventually([] {
        for (const RunningApp& a : RunningApps::list())
            if (a.bundleIdentifier == backupAppId) return false;
        return true;
    }));
    EXPECT_FALSE(fs::exists(record));  // it was running: nothing was launched

    EXPECT_TRUE(openBackupApp());  // installed only: launched
    const auto fields = awaitRecord(record);
    ASSERT_FALSE(fields.empty());
    const pid_t launched = std::stoi(fields[0]);
    // The probe writes its record before it connects to the X server, so its window may appear
    // only later.
    EXPECT_TRUE(eventually([&] {
        auto app = appOf(launched);
        return app && app->bundleIdentifier == backupAppId;
    }));
    kill(launched, SIGKILL);
}

}  // namespace
