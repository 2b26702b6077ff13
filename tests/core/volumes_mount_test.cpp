// A real loop mount in a private mount namespace, so nothing leaks to the host.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

#include "core/sampler_readers.h"
#include "platform/runtime/spawn.h"

namespace {

SpawnOptions withTimeout() {
    SpawnOptions o;
    o.timeoutSeconds = 60;
    return o;
}

// Takes a fresh sample on each call and looks for the mount path among the volume ids. A volume
// with a total of 0 counts as not listed.
bool listed(SamplerReaders& readers, const std::string& path) {
    Snapshot s = Snapshot::empty();
    readers.readVolumes(s);
    for (const auto& v : s.volumes)
        if (v.id == QString::fromStdString(path)) return v.total > 0;
    return false;
}

TEST(VolumesMount, LoopMountAppearsAndDisappears) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    // A new namespace starts with a copy of the mount table whose mounts may still be shared with
    // the host's. Making the whole tree private stops the loop mount from spreading back.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private mount namespace here";
    char tmpl[] = "/tmp/pelorin-loop-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    // The kernel's table writes the space in the mount point as \040, so the lookup also needs
    // that field decoded.
    const std::string image = dir + "/disk.img", point = dir + "/Small Disk";
    std::filesystem::create_directories(point);
    auto mkfs = spawnRun("/sbin/mkfs.ext4", {"-q", "-F", "-L", "Small", image, "4M"}, withTimeout());
    ASSERT_TRUE(mkfs.launched && mkfs.exitStatus == 0) << mkfs.err;

    auto readers = makeSystemReaders();
    // One readers object serves all three checks, so the mount and the unmount must both show
    // through whatever it keeps between samples.
    EXPECT_FALSE(listed(*readers, point));
    auto mounted = spawnRun("/bin/mount", {"-o", "loop", image, point}, withTimeout());
    if (!mounted.launched || mounted.exitStatus != 0) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "loop mounts not allowed here: " << mounted.err;
    }
    EXPECT_TRUE(listed(*readers, point));
    auto unmounted = spawnRun("/bin/umount", {point}, withTimeout());
    EXPECT_EQ(unmounted.exitStatus, 0) << unmounted.err;
    EXPECT_FALSE(listed(*readers, point));
    std::filesystem::remove_all(dir);
}

}  // namespace
