// Real mounts in a private mount namespace: loop-mounted images with and
// without camera folders, at a path with a blank and a non-ASCII letter.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "services/watchers/card_watcher.h"
#include "core/sampler_readers.h"
#include "platform/runtime/spawn.h"
#include "platform/storage/mount_watcher.h"
#include "tests/support/qt_app.h"

namespace fs = std::filesystem;

namespace {

SpawnResult run(const std::string& program, const std::vector<std::string>& args) {
    SpawnOptions o;
    o.timeoutSeconds = 60;
    return spawnRun(program, args, o);
}

// An 8 MB ext4 image holding the given folders.
std::string makeImage(const std::string& dir, const std::string& name, const std::vector<std::string>& folders) {
    const std::string content = dir + "/" + name + "-content";
    fs::create_directories(content);
    for (const auto& f : folders) fs::create_directories(content + "/" + f);
    const std::string image = dir + "/" + name + ".img";
    auto r = run("/sbin/mkfs.ext4", {"-q", "-F", "-d", content, image, "8M"});
    return r.ok() ? image : std::string();
}

class CardWatch : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root";
        // Before any thread exists: a process with threads cannot leave its mount namespace.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            GTEST_SKIP() << "no private mount namespace here";
        testsupport::qtApp();
        char tmpl[] = "/tmp/pelorin-card-XXXXXX";
        dir_ = mkdtemp(tmpl);
    }
    void TearDown() override {
        if (dir_.empty()) return;
        for (const auto& p : mounted_) umount2(p.c_str(), MNT_DETACH);
        fs::remove_all(dir_);
    }

    bool mountImage(const std::string& image, const std::string& point) {
        fs::create_directories(point);
        auto r = run("/bin/mount", {"-o", "loop", image, point});
        if (r.ok()) mounted_.push_back(point);
        return r.ok();
    }
    // After the checks (a look in flight keeps the mount busy); waits until the
    // watcher has seen it go: a mount and an unmount between two looks leave the
    // table as it was.
    void unmount(const std::string& point, const MountWatcher& watcher, SerialQueue& checks) {
        checks.drain();
        ASSERT_EQ(umount2(point.c_str(), 0), 0) << point << ": " << strerror(errno);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !watcher.lists(point); }));
    }

    std::string dir_;
    std::vector<std::string> mounted_;
};

TEST_F(CardWatch, ReportsEachMountOfACardOnceAndNothingElse) {
    const std::string camera = makeImage(dir_, "camera", {"DCIM/100CAMERA"});
    const std::string plain = makeImage(dir_, "plain", {"Documents"});
    ASSERT_FALSE(camera.empty() || plain.empty());
    const std::string point = dir_ + "/K\xC3\xA4rte 1";  // "Kärte 1"

    // Mounted before the watcher starts: the baseline, never reported.
    if (!mountImage(camera, dir_ + "/already there")) GTEST_SKIP() << "loop mounts not allowed here";

    MountWatcher mounts;
    ASSERT_TRUE(mounts.isWatching());
    EXPECT_TRUE(mounts.lists(dir_ + "/already there"));
    EXPECT_FALSE(mounts.lists(dir_ + "/already"));
    SerialQueue checks("test.cardcheck");  // in order, so a report that should not come would come first
    CardWatcher watcher(checks);
    watcher.observe(mounts);
    std::vector<CardWatcher::CardInfo> cards;
    watcher.onCard = [&](const CardWatcher::CardInfo& c) { cards.push_back(c); };
    std::vector<std::string> seen;
    QObject::connect(&mounts, &MountWatcher::mounted, [&](const MountRecord& m) { seen.push_back(m.mountPath); });
    auto sees = [&](const std::string& path) {
        return testsupport::waitUntil([&] { return std::count(seen.begin(), seen.end(), path) > 0; });
    };

    // Not a volume (no block device): never tested.
    fs::create_directories(dir_ + "/scratch");
    ASSERT_EQ(mount("tmpfs", (dir_ + "/scratch").c_str(), "tmpfs", 0, "size=1m"), 0);
    mounted_.push_back(dir_ + "/scratch");
    ASSERT_TRUE(sees(dir_ + "/scratch"));

    // A disk image without camera folders is no card.
    ASSERT_TRUE(mountImage(plain, point));
    ASSERT_TRUE(sees(point));
    unmount(point, mounts, checks);

    ASSERT_TRUE(mountImage(camera, point));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !cards.empty(); }));
    ASSERT_EQ(cards.size(), 1u);
    const CardWatcher::CardInfo card = cards[0];
    EXPECT_TRUE(card.camera);
    EXPECT_EQ(card.path, QString::fromUtf8(point));
    EXPECT_EQ(card.name, QString::fromUtf8("K\xC3\xA4rte 1"));
    EXPECT_GT(card.total, 0u);
    EXPECT_GT(card.free, 0u);
    EXPECT_LE(card.free, card.total);

    // The volume list finds it under the same id, name and size.
    Snapshot s = Snapshot::empty();
    makeSystemReaders()->readVolumes(s);
    auto volume = std::find_if(s.volumes.begin(), s.volumes.end(), [&](const VolumeInfo& v) { return v.id == card.path; });
    ASSERT_NE(volume, s.volumes.end());
    EXPECT_EQ(volume->name, card.name);
    EXPECT_EQ(volume->total, card.total);
    EXPECT_TRUE(volume->isCard);

    // Unmounted and mounted again: reported again, once.
    unmount(point, mounts, checks);
    ASSERT_TRUE(mountImage(camera, point));
    ASSERT_TRUE(testsupport::waitUntil([&] { return cards.size() >= 2; }));
    checks.drain();
    QCoreApplication::processEvents();
    EXPECT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards.back(), card);
}

TEST(CardInspect, AnUnmountedPathIsNoCard) {
    EXPECT_FALSE(CardWatcher::inspect("/nonexistent/card"));
    EXPECT_FALSE(CardWatcher::inspect("/"));
}

}  // namespace
