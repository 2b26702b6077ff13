// Workspace against a stand-in file manager on a private session bus (the test runs
// under dbus-run-session) and a stand-in xdg-open first on PATH.
#include "platform/desktop/workspace.h"

#include "tests/platform/desktop/fake_file_manager.h"
#include "tests/support/files.h"
#include "tests/support/qt_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class WorkspaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::qtApp("test_workspace");
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "runs under dbus-run-session";
        dir = fs::temp_directory_path() / ("pelorin-workspace-" + std::to_string(::getpid()));
        fs::create_directories(dir / "bin");
        // Prints its one argument into the log; stands in for the desktop's handler.
        const fs::path opener = dir / "bin" / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$PELORIN_TEST_OPEN_LOG\"\n";
        fs::permissions(opener, fs::perms::owner_all);
        log = dir / "opened.txt";
        ::setenv("PELORIN_TEST_OPEN_LOG", log.c_str(), 1);
        ::setenv("PATH", ((dir / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }
    void SetUp() override { fs::remove(log); }

    // The handler's lines once it has written `count` of them.
    static std::vector<std::string> opened(size_t count) {
        std::vector<std::string> lines;
        testsupport::waitUntil([&] {
            lines.clear();
            std::ifstream in(log);
            for (std::string l; std::getline(in, l);) lines.push_back(l);
            return lines.size() >= count;
        });
        return lines;
    }

    static inline fs::path dir, log;
};

TEST_F(WorkspaceTest, FileURIKeepsEveryByte) {
    EXPECT_EQ(Workspace::fileURI("/tmp/caf\xff x.txt"), "file:///tmp/caf%FF%20x.txt");
    EXPECT_EQ(Workspace::fileURI("/home/ann/\xe7\x85\xa7.jpg"), "file:///home/ann/%E7%85%A7.jpg");
}

TEST_F(WorkspaceTest, OpenFolderHandsTheFolderURIToTheHandler) {
    Workspace::openFolder("/srv/media/Card \xff");
    EXPECT_EQ(opened(1), std::vector<std::string>{"file:///srv/media/Card%20%FF"});
}

TEST_F(WorkspaceTest, RevealWithoutAFileManagerOpensTheParentFolder) {
    Workspace::reveal("/srv/media/DCIM/clip\xff.mov");
    EXPECT_EQ(opened(1), std::vector<std::string>{"file:///srv/media/DCIM"});
}

TEST_F(WorkspaceTest, RevealAsksTheFileManagerForOneURI) {
    testsupport::FakeFileManager manager;
    ASSERT_TRUE(manager.ready());

    Workspace::reveal("/srv/media/DCIM/clip\xff.mov");
    EXPECT_EQ(manager.nextLine(), "ShowItems\tfile:///srv/media/DCIM/clip%FF.mov");
    // The file manager answered: nothing was opened besides.
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs::exists(log));
}

}  // namespace
