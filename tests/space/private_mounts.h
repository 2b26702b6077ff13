#pragma once
// Mounts made by a test in a mount namespace of the test process's own, so that none
// shows outside and all of them go when the process ends: bind mounts, tmpfs, and a
// btrfs file system on a loop device. Needs root (and mkfs.btrfs for btrfs); each
// helper says why not instead of failing, for the test to skip.
#include "platform/runtime/spawn.h"
#include "space_fixture.h"

#include <fcntl.h>
#include <linux/btrfs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

// Enters the namespace; only possible while the process has a single thread, so call it
// from a static initializer. Empty when done, else why not.
inline std::string enterPrivateMounts() {
    if (::geteuid() != 0) return "needs root";
    if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("mounts not private: ") + std::strerror(errno);
    return {};
}

// The mounts one test makes, taken down (lazily, newest first) when it ends.
class TestMounts {
public:
    TestMounts() = default;
    TestMounts(const TestMounts&) = delete;
    TestMounts& operator=(const TestMounts&) = delete;
    ~TestMounts() {
        for (auto it = points_.rbegin(); it != points_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    }

    bool bind(const std::string& from, const std::string& to, bool recursive = true) {
        return add(::mount(from.c_str(), to.c_str(), nullptr, MS_BIND | (recursive ? MS_REC : 0), nullptr), to);
    }
    bool proc(const std::string& at) { return add(::mount("proc", at.c_str(), "proc", 0, nullptr), at); }
    bool tmpfs(const std::string& at, const char* options = "size=64m") {
        return add(::mount("tmpfs", at.c_str(), "tmpfs", 0, options), at);
    }
    bool btrfs(const std::string& device, const std::string& at, const std::string& options) {
        return add(::mount(device.c_str(), at.c_str(), "btrfs", 0, options.c_str()), at);
    }
    void unmount(const std::string& at) {
        ::umount2(at.c_str(), MNT_DETACH);
        std::erase(points_, at);
    }

private:
    bool add(int rc, const std::string& at) {
        if (rc != 0) return false;
        points_.push_back(at);
        return true;
    }
    std::vector<std::string> points_;
};

// Makes a btrfs subvolume `name` in `folder`.
inline bool makeSubvolume(const std::string& folder, const char* name) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    btrfs_ioctl_vol_args args{};
    std::strncpy(args.name, name, sizeof args.name - 1);
    const bool ok = ::ioctl(fd, BTRFS_IOC_SUBVOL_CREATE, &args) == 0;
    ::close(fd);
    return ok;
}

// A fresh btrfs file system in an image file under `t`, laid out as several large
// distributions lay it out: subvolume "@" mounted at `root`, "@home" at root/home.
class BtrfsVolume {
public:
    BtrfsVolume(const TempTree& t, TestMounts& mounts) : root(t.path("root")) {
        const std::string image = t.path("btrfs.img");
        const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0 || ::ftruncate(fd, off_t(320) << 20) != 0) {
            error = "no image file";
            return;
        }
        ::close(fd);
        SpawnResult mkfs = spawnRun(program("mkfs.btrfs"), {"-q", "-f", image});
        if (!mkfs.ok()) {
            error = "mkfs.btrfs failed (btrfs-progs installed?): " + mkfs.launchError + mkfs.err;
            return;
        }
        SpawnResult loop = spawnRun(program("losetup"), {"--find", "--show", image});
        if (!loop.ok() || loop.out.empty()) {
            error = "no loop device: " + loop.err;
            return;
        }
        device = loop.out.substr(0, loop.out.find('\n'));
        const std::string top = t.path("top");
        t.dir("top");
        t.dir("root");
        if (!mounts.btrfs(device, top, "")) {
            error = std::string("btrfs not mountable: ") + std::strerror(errno);
            detach();
            return;
        }
        const bool made = makeSubvolume(top, "@") && makeSubvolume(top, "@home");
        mounts.unmount(top);
        if (!made || !mounts.btrfs(device, root, "subvol=@")) {
            error = "subvolumes not made";
            detach();
            return;
        }
        t.dir("root/home");
        if (!mounts.btrfs(device, root + "/home", "subvol=@home")) error = "@home not mountable";
        // Goes by itself once the last mount of it goes.
        detach();
    }

    // Waits until the file system's figures include everything written.
    void settle() const {
        const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
    }

    std::string root;
    std::string device;
    std::string error;  // empty when mounted

private:
    static std::string program(const char* name) {
        for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
            std::string p = std::string(dir) + name;
            if (::access(p.c_str(), X_OK) == 0) return p;
        }
        return name;
    }
    void detach() const {
        if (!device.empty()) spawnRun(program("losetup"), {"-d", device});
    }
};
