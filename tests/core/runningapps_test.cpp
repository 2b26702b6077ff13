/*
 * Starts small client processes and checks which of them are listed as applications: those owning
 * mapped X11 windows, those in a window manager's client list, or, without a display, those that
 * belong to a desktop entry. The fixture writes a temporary entry whose Exec names the client
 * binary and points the XDG variables at it, so a listed helper must come back with that entry's
 * identifier and German name. Each helper is ready once its constructor returns and runs until its
 * destructor closes the pipe.
 */
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/process_helpers.h"
#include "platform/desktop/running_apps.h"
#include "tests/support/wait.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

// One helper process; its standard input is held open until the end of the test.
struct Helper {
    pid_t pid = -1;
    int stdinFd = -1;
    uint32_t window = 0;

    // Blocks until the child writes a newline or its output ends. A child that exits early leaves
    // the line empty and window at 0, which the tests catch with their checks for a window above
    // 0.
    explicit Helper(std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        // A child that kept its own copy of this write end would never see end of file on its
        // standard input and so would never exit.
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        args.insert(args.begin(), RUNNINGAPPS_WINDOW);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, RUNNINGAPPS_WINDOW, &fa, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        // Without this close, the read below would wait forever for a child that exits without
        // printing, as the parent itself would still hold a write end.
        close(out[1]);
        stdinFd = in[1];
        std::string line;
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n') line += ch;  // the window is mapped once it prints
        close(out[0]);
        window = static_cast<uint32_t>(std::strtoul(line.c_str(), nullptr, 10));
    }
    // The close must come before the wait, since end of file is what ends the child. A helper
    // started later inherits the write ends of earlier ones, so helpers have to go in reverse
    // order of creation, as locals do.
    ~Helper() {
        if (stdinFd >= 0) close(stdinFd);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
};

// The result points into the vector and is valid only until that vector is changed or assigned
// anew.
const RunningApp* findPid(const std::vector<RunningApp>& apps, pid_t pid) {
    auto it = std::find_if(apps.begin(), apps.end(), [&](const RunningApp& a) { return a.pid == pid; });
    return it == apps.end() ? nullptr : &*it;
}

class RunningAppsX11 : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // A skip here still runs TearDown, which is why both members are tested for being empty
        // there.
        if (!display || !*display) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        display_ = display;
        char tmpl[] = "/tmp/pelorin-apps-XXXXXX";
        dir_ = mkdtemp(tmpl);
        fs::create_directories(dir_ / "share/applications");
        fs::create_directories(dir_ / "data");
        // StartupWMClass equals the client's default window class. The temporary stream closes at
        // the end of the statement, so the entry is complete on disk before a test looks for it.
        std::ofstream(dir_ / "share/applications/org.example.Probe.desktop")
            << "[Desktop Entry]\nType=Application\nName=Probe Editor\nName[de]=Sonden-Editor\nExec="
            << RUNNINGAPPS_WINDOW << " %F\nStartupWMClass=PelorinProbe\n";
        setenv("XDG_DATA_DIRS", (dir_ / "share").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        // Both variables take precedence over LANG and would hide the German locale set below.
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "de_DE.UTF-8", 1);
    }
    void TearDown() override {
        // One test unsets DISPLAY; later tests in the same process need it again.
        if (!display_.empty()) setenv("DISPLAY", display_.c_str(), 1);
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    void expectProbe(const std::vector<RunningApp>& apps, pid_t pid) {
        const RunningApp* app = findPid(apps, pid);
        // A fatal failure leaves only this function; the calling test goes on.
        ASSERT_NE(app, nullptr) << "pid " << pid;
        EXPECT_EQ(app->bundleIdentifier, "org.example.Probe");
        EXPECT_EQ(app->localizedName.toStdString(), "Sonden-Editor");
    }

    std::string display_;
    fs::path dir_;
};

TEST_F(RunningAppsX11, WithoutWindowManagerTheMappedTopLevelsCount) {
    Helper withPid({});
    Helper viaXRes({"--no-pid"});
    Helper windowless({"--no-window"});
    ASSERT_GT(withPid.window, 0u);
    ASSERT_GT(viaXRes.window, 0u);

    // A probe prints once it asked for its window to be mapped; the server maps it in its own time.
    std::optional<std::vector<RunningApp>> apps;
    EXPECT_TRUE(testsupport::eventually([&] {
        apps = RunningApps::listFromX11();
        return apps && findPid(*apps, withPid.pid) && findPid(*apps, viaXRes.pid);
    }));
    ASSERT_TRUE(apps);
    expectProbe(*apps, withPid.pid);
    expectProbe(*apps, viaXRes.pid);
    EXPECT_EQ(findPid(*apps, windowless.pid), nullptr);
    EXPECT_EQ(findPid(*apps, getpid()), nullptr);

    auto names = runningAppNames();
    EXPECT_EQ(names[withPid.pid], "Sonden-Editor");
}

TEST_F(RunningAppsX11, WithAWindowManagerItsClientListDecides) {
    Helper managed({});
    Helper unmanaged({"--no-pid"});
    Helper windowless({"--no-window"});
    ASSERT_GT(managed.window, 0u);

    // Play the window manager: publish an EWMH client list naming one window.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto atom = [&](const char* name) {
        auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, strlen(name), name), nullptr);
        xcb_atom_t a = r->atom;
        free(r);
        return a;
    };
    const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
    xcb_window_t check = xcb_generate_id(c);
    // The window is never mapped; it exists just so that the root property can name a live window.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 32, 1,
                        &check);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, clientList, XCB_ATOM_WINDOW, 32, 1, &managed.window);
    // Requests are buffered, and the listing uses another connection. Waiting for a reply proves
    // the server has handled the properties by then.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

    std::optional<std::vector<RunningApp>> apps;
    EXPECT_TRUE(testsupport::eventually([&] {
        apps = RunningApps::listFromX11();
        return apps && findPid(*apps, managed.pid);
    }));
    // Cleaned up before the assertion that may leave the test, so the list does not stay on the
    // root window for later tests.
    xcb_delete_property(c, root, clientList);
    xcb_destroy_window(c, check);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);

    ASSERT_TRUE(apps);
    expectProbe(*apps, managed.pid);
    EXPECT_EQ(findPid(*apps, unmanaged.pid), nullptr);  // mapped, but the window manager does not list it
    EXPECT_EQ(findPid(*apps, windowless.pid), nullptr);
}

TEST_F(RunningAppsX11, WithoutX11TheUsersProcessesOfAnEntryCount) {
    Helper windowless({"--no-window"});
    unsetenv("DISPLAY");
    // No display gives an empty optional, which differs from an empty list: list() then still
    // finds the helper.
    EXPECT_FALSE(RunningApps::listFromX11());
    auto apps = RunningApps::list();
    expectProbe(apps, windowless.pid);
    EXPECT_EQ(findPid(apps, getpid()), nullptr);
}

}  // namespace
