// Move to Trash across file systems: a tmpfs mounted in the test's own mount
// namespace stands in for a second disk. Skipped where namespaces are not allowed.
#include "platform/storage/trash.h"
#include "trash_test_support.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cstdio>
#include <functional>

using namespace trashtest;

namespace {

constexpr int kSkip = 77;

// Runs `body` in a child with a private mount namespace and a tmpfs at `mountPoint`;
// returns the child's exit status (kSkip when the namespace or mount was refused).
int inOwnMountNamespace(const std::string& mountPoint, const std::function<int()>& body) {
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=8m,mode=0755") != 0)
            ::_exit(kSkip);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A failed check in the child: say what and leave with a distinct status.
int fail(int code, const std::string& what) {
    std::fprintf(stderr, "child check %d failed: %s\n", code, what.c_str());
    return code;
}

class TrashMounts : public TrashEnv {
protected:
    void SetUp() override {
        TrashEnv::SetUp();
        disk = root + "/disk";
        std::filesystem::create_directories(disk);
    }
    void expectChild(const std::function<int()>& body) {
        int status = inOwnMountNamespace(disk, body);
        if (status == kSkip) GTEST_SKIP() << "no mount namespace here (needs root or user namespaces)";
        EXPECT_EQ(status, 0);
    }
    std::string disk;
};

TEST_F(TrashMounts, OtherFileSystemUsesItsOwnTrashDashUid) {
    expectChild([&] {
        const std::string uid = std::to_string(::getuid());
        std::filesystem::create_directories(disk + "/Media");
        writeFile(disk + "/Media/take 1.mov", "take");
        auto r = Trash::moveToTrash(disk + "/Media/take 1.mov");
        if (!r.ok()) return fail(1, *r.error);
        if (r.trashedPath != disk + "/.Trash-" + uid + "/files/take 1.mov") return fail(2, r.trashedPath);
        if (readFile(r.trashedPath) != "take") return fail(3, "content");
        // Paths in a top-folder trash are relative to that folder.
        if (readFile(r.infoPath).find("\nPath=Media/take%201.mov\n") == std::string::npos)
            return fail(4, readFile(r.infoPath));
        if (exists(trash + "/files/take 1.mov")) return fail(5, "went to the home trash");
        return 0;
    });
}

TEST_F(TrashMounts, StickySharedTrashIsPreferred) {
    expectChild([&] {
        const std::string uid = std::to_string(::getuid());
        ::mkdir((disk + "/.Trash").c_str(), 01777);
        ::chmod((disk + "/.Trash").c_str(), 01777);
        writeFile(disk + "/a.bin", "a");
        auto r = Trash::moveToTrash(disk + "/a.bin");
        if (!r.ok()) return fail(1, *r.error);
        if (r.trashedPath != disk + "/.Trash/" + uid + "/files/a.bin") return fail(2, r.trashedPath);
        return 0;
    });
}

TEST_F(TrashMounts, SharedTrashWithoutStickyBitOrAsALinkIsPassedOver) {
    expectChild([&] {
        const std::string uid = std::to_string(::getuid());
        ::mkdir((disk + "/real").c_str(), 01777);
        ::chmod((disk + "/real").c_str(), 01777);
        ::symlink("real", (disk + "/.Trash").c_str());  // a link to a sticky folder does not count
        writeFile(disk + "/b.bin", "b");
        auto r = Trash::moveToTrash(disk + "/b.bin");
        if (!r.ok()) return fail(1, *r.error);
        if (r.trashedPath != disk + "/.Trash-" + uid + "/files/b.bin") return fail(2, r.trashedPath);
        if (!entries(disk + "/real").empty()) return fail(3, "wrote through the link");
        return 0;
    });
}

TEST_F(TrashMounts, ReadOnlyMountFailsAndTheFileStays) {
    expectChild([&] {
        writeFile(disk + "/keep.bin", "k");
        if (::mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return kSkip;
        auto r = Trash::moveToTrash(disk + "/keep.bin");
        if (r.ok()) return fail(1, "moved from a read-only mount");
        if (*r.error != "no trash on this file system") return fail(2, *r.error);
        if (readFile(disk + "/keep.bin") != "k") return fail(3, "file gone");
        if (exists(trash + "/files/keep.bin")) return fail(4, "copied to the home trash");
        return 0;
    });
}

TEST_F(TrashMounts, MountRootIsRefused) {
    expectChild([&] {
        auto r = Trash::moveToTrash(disk);
        if (r.ok()) return fail(1, "moved a mount root");
        if (*r.error != "is a mount point") return fail(2, *r.error);
        return 0;
    });
}

}  // namespace
