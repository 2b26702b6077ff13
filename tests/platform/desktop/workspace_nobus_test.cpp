// Workspace where no session bus can be reached: the reveal still opens the folder.
#include "platform/desktop/workspace.h"

#include "tests/support/qt_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(WorkspaceWithoutBus, RevealOpensTheParentFolder) {
    const fs::path dir = fs::temp_directory_path() / ("pelorin-workspace-nobus-" + std::to_string(::getpid()));
    fs::create_directories(dir / "bin");
    const fs::path opener = dir / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$PELORIN_TEST_OPEN_LOG\"\n";
    fs::permissions(opener, fs::perms::owner_all);
    const fs::path log = dir / "opened.txt";
    ::setenv("PELORIN_TEST_OPEN_LOG", log.c_str(), 1);
    ::setenv("PATH", ((dir / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    // A bus address nobody listens at, and no display to start one from.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir / "no-bus").string()).c_str(), 1);
    ::unsetenv("DISPLAY");
    testsupport::qtApp("test_workspace_nobus");

    Workspace::reveal("/srv/media/DCIM/clip\xff.mov");
    std::string line;
    EXPECT_TRUE(testsupport::waitUntil([&] {
        std::ifstream in(log);
        return bool(std::getline(in, line));
    }));
    EXPECT_EQ(line, "file:///srv/media/DCIM");
    fs::remove_all(dir);
}

}  // namespace
