/*
 * Runs the system readers over recorded /proc and /sys trees, rewriting single files between
 * samples and checking the figures that land in a Snapshot. Load and transfer rates need two
 * samples, so those tests read once for a baseline, change the counters, advance the manual clock
 * where a rate is per second, and read again with the same Readers object. A temporary Readers is
 * enough for figures that one sample gives. The tree is set up before the readers in these tests,
 * and the last test turns to the real machine with loose bounds.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/sampler_readers.h"
#include "fixture_tree.h"

namespace {

// The two heading lines of /proc/net/dev. Tests put them in front of the interface lines so that
// the reader has to get past them.
constexpr const char* netHeader =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier "
    "compressed\n";

// Received bytes are the first number after the colon and sent bytes the ninth, so seven filler
// columns stand between them.
std::string netLine(const std::string& name, uint64_t in, uint64_t out) {
    return name + ": " + std::to_string(in) + " 1 0 0 0 0 0 0 " + std::to_string(out) + " 1 0 0 0 0 0 0\n";
}

// Sectors read are the sixth column and sectors written the tenth. The device numbers are 8 0 for
// each name, so nothing in the line but the name tells a disk from a partition or a virtual
// device.
std::string diskLine(const std::string& name, uint64_t sectorsRead, uint64_t sectorsWritten) {
    return "8 0 " + name + " 1 0 " + std::to_string(sectorsRead) + " 0 1 0 " + std::to_string(sectorsWritten) +
           " 0 0 0 0 0 0 0 0 0 0\n";
}

// Columns in the kernel's order, with the two guest columns fixed at 0. The arguments are running
// totals since boot, not loads; a load comes from the difference of two such lines.
std::string cpuLine(int n, uint64_t user, uint64_t nice, uint64_t sys, uint64_t idle, uint64_t iowait = 0,
                    uint64_t irq = 0, uint64_t softirq = 0, uint64_t steal = 0) {
    return "cpu" + std::to_string(n) + " " + std::to_string(user) + " " + std::to_string(nice) + " " +
           std::to_string(sys) + " " + std::to_string(idle) + " " + std::to_string(iowait) + " " +
           std::to_string(irq) + " " + std::to_string(softirq) + " " + std::to_string(steal) + " 0 0\n";
}

// One set of readers with its own clock. The clock is declared first because the readers are built
// from it. Each method starts from an empty Snapshot, so a figure the reader leaves alone shows as
// its empty value and not as that of the sample before; the baselines live in the readers.
struct Readers {
    ManualClock clock;
    std::unique_ptr<SamplerReaders> r = makeSystemReaders(clock);
    Snapshot cpu() {
        Snapshot s = Snapshot::empty(clock);
        r->readCPU(s);
        return s;
    }
    Snapshot memory() {
        Snapshot s = Snapshot::empty(clock);
        r->readMemory(s);
        return s;
    }
    Snapshot disk() {
        Snapshot s = Snapshot::empty(clock);
        r->readDiskIO(s);
        return s;
    }
    Snapshot net() {
        Snapshot s = Snapshot::empty(clock);
        r->readNetwork(s);
        return s;
    }
};

TEST(CpuReader, LoadFromTickDifferences) {
    FixtureTree tree("sampler-desktop-amd");
    Readers rd;
    Snapshot first = rd.cpu();
    // Totals since boot say nothing about the present load, so a first sample leaves the total at
    // 0 and lists no cores.
    EXPECT_EQ(first.cpuTotal, 0);
    EXPECT_TRUE(first.cores.empty());

    // cpu0: user 30 + nice 10, system 10 + irq 5 + softirq 5, idle 30 + iowait 10, steal 50 ignored.
    // cpu1..3: all idle.
    tree.write("/proc/stat", "cpu  0 0 0 0\n" + cpuLine(0, 1030, 110, 510, 10030, 110, 30, 30, 60) +
                                 cpuLine(1, 1000, 100, 500, 10100, 100, 25, 25, 10) +
                                 cpuLine(2, 1000, 100, 500, 10100, 100, 25, 25, 20) +
                                 cpuLine(3, 1000, 100, 500, 10100, 100, 25, 25, 10));
    // The summary line was written as zeros on purpose: the total has to be formed from the single
    // cores.
    Snapshot s = rd.cpu();
    ASSERT_EQ(s.cores.size(), 4u);
    EXPECT_DOUBLE_EQ(s.cores[0], 60);  // busy 60 of 100
    EXPECT_DOUBLE_EQ(s.cores[1], 0);
    // Four cores with 100 counted ticks each make 400. User and nice give 40 of them, or 10 %,
    // system with both interrupt kinds 20, or 5 %, and the total is 15 %.
    EXPECT_DOUBLE_EQ(s.cpuUser, 40.0 / 400 * 100);
    EXPECT_DOUBLE_EQ(s.cpuSystem, 20.0 / 400 * 100);
    EXPECT_DOUBLE_EQ(s.cpuTotal, s.cpuUser + s.cpuSystem);
}

TEST(CpuReader, CounterGoingBackwardsAddsNothing) {
    FixtureTree tree("");
    Readers rd;
    tree.write("/proc/stat", cpuLine(0, 5000, 0, 100, 1000, 50));
    rd.cpu();
    // iowait went backwards (the kernel's iowait may): idle + iowait fell, counted as 0.
    tree.write("/proc/stat", cpuLine(0, 5100, 0, 100, 1000, 0));
    // User rose by 100 while idle and iowait together fell from 1050 to 1000. Taken as -50 that
    // would make 100 busy ticks out of 50, a load of 200 %; counted as 0 it is 100 of 100.
    Snapshot s = rd.cpu();
    ASSERT_EQ(s.cores.size(), 1u);
    EXPECT_DOUBLE_EQ(s.cores[0], 100);
    EXPECT_DOUBLE_EQ(s.cpuTotal, 100);
}

TEST(CpuReader, CoreCountChangeCostsOneSample) {
    FixtureTree tree("sampler-laptop-intel");
    Readers rd;
    rd.cpu();
    tree.write("/proc/stat", cpuLine(0, 200, 0, 100, 900) + cpuLine(1, 200, 0, 100, 900));
    // With another number of cores the old baseline no longer lines up, so this sample merely
    // stores a new one.
    Snapshot changed = rd.cpu();
    EXPECT_EQ(changed.cpuTotal, 0);
    EXPECT_TRUE(changed.cores.empty());
    tree.write("/proc/stat", cpuLine(0, 300, 0, 100, 1000) + cpuLine(1, 200, 0, 100, 1100));
    Snapshot next = rd.cpu();
    // cpu0 gained 100 user and 100 idle ticks, so 50 %; cpu1 gained 200 idle ticks, so 0. Together
    // that is 100 busy of 400.
    EXPECT_EQ(next.cores, (std::vector<double>{50, 0}));
    EXPECT_DOUBLE_EQ(next.cpuTotal, 25);
}

TEST(CpuReader, UnreadableOrMalformedStatGivesNothing) {
    // Nothing at all, too few columns, columns that are no numbers, and a file without cpu lines.
    for (const char* text : {"", "cpu0 1 2\n", "cpu0 a b c d\n", "intr 1 2 3\n"}) {
        FixtureTree tree("");
        Readers rd;
        tree.write("/proc/stat", text);
        rd.cpu();
        // The second sample is the one that counts: a first one shows no load even when the file
        // is good.
        Snapshot s = rd.cpu();
        EXPECT_EQ(s.cpuTotal, 0) << text;
        EXPECT_TRUE(s.cores.empty()) << text;
    }
}

TEST(GpuReader, HighestLoadFallbackAndAbsent) {
    {
        FixtureTree tree("sampler-desktop-amd");
        // Two cards at 35 and 20 give the higher figure, neither their sum nor their mean.
        EXPECT_EQ(Readers().r->readGPU(), 35);
        // A card whose figure is malformed is skipped; the other still counts.
        tree.write("/sys/class/drm/card0/device/gpu_busy_percent", "busy\n");
        EXPECT_EQ(Readers().r->readGPU(), 20);
        tree.write("/sys/class/drm/card1/device/gpu_busy_percent", "250\n");
        // 250 is no percentage, so this card is skipped like the malformed one. With no card left
        // the result is empty, which is different from a load of 0.
        EXPECT_EQ(Readers().r->readGPU(), std::nullopt);
    }
    {
        FixtureTree tree("sampler-laptop-intel");  // i915 exposes no busy figure
        EXPECT_EQ(Readers().r->readGPU(), std::nullopt);
    }
    {
        FixtureTree tree("sampler-vm");  // no graphics at all
        EXPECT_EQ(Readers().r->readGPU(), std::nullopt);
    }
}

// One reader over many ticks: loads rewritten, a card plugged in and pulled out.
TEST(GpuReader, CardsAndLoadsChangeBetweenTicks) {
    FixtureTree tree("sampler-desktop-amd");  // card0 at 35 %, card1 at 20 %
    // The steps build on each other and their order matters: card1 stays at 20 until the end and
    // wins whenever the others are lower or gone. The changes run inside the loop, not when the
    // table is made.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::optional<double> load;
    };
    const Step steps[] = {
        {"as recorded", [] {}, 35},
        {"load rewritten", [&] { tree.write("/sys/class/drm/card0/device/gpu_busy_percent", "5\n"); }, 20},
        {"card plugged in", [&] { tree.write("/sys/class/drm/card2/device/gpu_busy_percent", "80\n"); }, 80},
        {"card pulled out", [&] { tree.remove("/sys/class/drm/card2"); }, 20},
        {"no cards left", [&] { tree.remove("/sys/class/drm"); }, std::nullopt},
    };
    // A single reader for the whole table, so anything it remembers about cards has to keep up
    // with the tree.
    Readers rd;
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(rd.r->readGPU(), step.load) << step.what;
    }
}

TEST(MemoryReader, FormulaAndPressureLevels) {
    constexpr uint64_t kB = 1024;
    // Used memory is anonymous plus wired plus compressed. For the laptop that is 10000000 +
    // 256000 + 409600 = 10665600 kB, so compressed memory is part of the used figure as well as
    // being shown on its own.
    struct Case {
        const char* fixture;
        uint64_t total, used, compressed, swap;
        int pressure;
    };
    const Case cases[] = {
        // anon 4000000+2000000 kB; wired 64000+200000+24000+56000 kB; zram's 2048 bytes are under a page.
        {"sampler-desktop-amd", 32768000 * kB, (6000000 + 344000) * kB, 0, 100000 * kB, 1},
        // anon 10000000 kB; wired 256000 kB; zswap 409600 kB; stalls: some 35.5 %, full 4.2 %.
        {"sampler-laptop-intel", 16384000 * kB, (10000000 + 256000 + 409600) * kB, 409600 * kB, 3000000 * kB, 2},
    };
    for (const auto& c : cases) {
        FixtureTree tree(c.fixture);
        Readers rd;
        // Has to come before the read, since compressed zram memory is counted in whole pages.
        rd.r->start();  // this machine's page size
        Snapshot s = rd.memory();
        EXPECT_EQ(s.memTotal, c.total) << c.fixture;
        EXPECT_EQ(s.memUsed, c.used) << c.fixture;
        EXPECT_EQ(s.memCompressed, c.compressed) << c.fixture;
        EXPECT_EQ(s.swapUsed, c.swap) << c.fixture;
        EXPECT_EQ(s.pressure, c.pressure) << c.fixture;
    }
}

TEST(MemoryReader, PressureTable) {
    struct Case {
        const char* text;
        int level;
    };
    // Pins the edge of level 2: a some figure of 9.99 is still 1 and 10.00 is 2. Level 4 appears
    // at 60 with a full figure of 12, while the laptop fixture with 35.5 and 4.2 stays at 2. Text
    // that does not parse counts as level 1.
    const Case cases[] = {
        {"some avg10=9.99 avg60=0 avg300=0 total=1\nfull avg10=9.99 avg60=0 avg300=0 total=1\n", 1},
        {"some avg10=10.00 avg60=0 avg300=0 total=1\nfull avg10=0.50 avg60=0 avg300=0 total=1\n", 2},
        {"some avg10=60.00 avg60=0 avg300=0 total=1\nfull avg10=12.00 avg60=0 avg300=0 total=1\n", 4},
        {"garbage\n", 1},
    };
    for (const auto& c : cases) {
        FixtureTree tree("sampler-desktop-amd");
        tree.write("/proc/pressure/memory", c.text);
        EXPECT_EQ(Readers().memory().pressure, c.level) << c.text;
    }
    FixtureTree tree("sampler-desktop-amd");
    // A kernel without pressure figures has no such directory; that reads as level 1, not as an
    // error.
    tree.remove("/proc/pressure");
    EXPECT_EQ(Readers().memory().pressure, 1);
}

TEST(MemoryReader, MissingOrMalformedMeminfoGivesZeros) {
    FixtureTree tree("sampler-desktop-amd");
    // One value is no number and the other has no unit. The file can be opened, so this tests the
    // parsing, and the removal below tests the opening.
    tree.write("/proc/meminfo", "MemTotal: lots kB\nActive(anon): 12\n");
    Snapshot s = Readers().memory();
    EXPECT_EQ(s.memTotal, 0u);
    EXPECT_EQ(s.memUsed, 0u);
    tree.remove("/proc/meminfo");
    s = Readers().memory();
    EXPECT_EQ(s.memTotal + s.memUsed + s.swapUsed + s.memCompressed, 0u);
}

TEST(DiskIoReader, RatesCountPhysicalDisksOnly) {
    FixtureTree tree("sampler-desktop-amd");
    Readers rd;
    EXPECT_EQ(rd.disk().diskRead, 0);  // first sample

    // Only partitions, loop, dm, md and zram moved: nothing counted.
    tree.write("/proc/diskstats", diskLine("nvme0n1", 2000000, 4000000) + diskLine("sda", 600000, 200000) +
                                      diskLine("nvme0n1p2", 9000000, 9000000) + diskLine("loop0", 9000000, 0) +
                                      diskLine("dm-0", 9000000, 9000000) + diskLine("md0", 9000000, 9000000) +
                                      diskLine("zram0", 9000000, 9000000));
    // Rates are divided by this clock's time and not by real time, so the clock has to move
    // between two samples.
    rd.clock.advance(2);
    Snapshot quiet = rd.disk();
    EXPECT_EQ(quiet.diskRead, 0);
    EXPECT_EQ(quiet.diskWrite, 0);

    tree.write("/proc/diskstats", diskLine("nvme0n1", 2002048, 4000000) + diskLine("sda", 600000, 204096));
    rd.clock.advance(2);
    Snapshot busy = rd.disk();
    // diskstats counts sectors of 512 bytes whatever the disk uses. nvme0n1 read 2048 more and sda
    // wrote 4096 more within 2 s: 524288 and 1048576 bytes per second, summed over both disks.
    EXPECT_DOUBLE_EQ(busy.diskRead, 2048.0 * 512 / 2);
    EXPECT_DOUBLE_EQ(busy.diskWrite, 4096.0 * 512 / 2);
}

TEST(DiskIoReader, DisksAppearingAndDisappearing) {
    FixtureTree tree("sampler-desktop-amd");
    Readers rd;
    rd.disk();
    // A disk plugged in: its counters join the totals, the jump over the interval.
    tree.write("/sys/block/sdb/device/model", "stick\n");
    tree.write("/proc/diskstats", diskLine("nvme0n1", 2000000, 4000000) + diskLine("sda", 600000, 200000) +
                                      diskLine("sdb", 1000, 0));
    rd.clock.advance(1);
    // sdb joins with its whole count of 1000 sectors, as if they had been read within this second:
    // 512000 bytes.
    EXPECT_DOUBLE_EQ(rd.disk().diskRead, 1000.0 * 512);
    // sda unplugged: totals fall, that sample shows no rate.
    tree.write("/proc/diskstats", diskLine("nvme0n1", 2000100, 4000000) + diskLine("sdb", 1000, 0));
    rd.clock.advance(1);
    // Sectors read fall from 2601000 to 2001100 in total although nvme0n1 went on by 100. A
    // negative rate is shown as 0, and the lower totals become the new baseline.
    Snapshot gone = rd.disk();
    EXPECT_EQ(gone.diskRead, 0);
    EXPECT_EQ(gone.diskWrite, 0);
    tree.write("/proc/diskstats", diskLine("nvme0n1", 2000200, 4000000) + diskLine("sdb", 1000, 0));
    rd.clock.advance(1);
    // Measured from that lower baseline the 100 new sectors count in full, so unplugging costs one
    // sample and no more.
    EXPECT_DOUBLE_EQ(rd.disk().diskRead, 100.0 * 512);
}

TEST(NetworkReader, WiredInterfaceIsEthernetAndVirtualOnesAreNotCounted) {
    FixtureTree tree("sampler-desktop-amd");
    Readers rd;
    Snapshot first = rd.net();
    EXPECT_EQ(first.netDown, 0);
    // The name needs no difference between samples and is there from the first one on.
    EXPECT_EQ(first.netName, "Ethernet");
    tree.write("/proc/net/dev", netHeader + netLine("lo", 9000000, 9000000) + netLine("enp5s0", 1400000, 600000) +
                                    netLine("docker0", 9000000, 9000000));
    rd.clock.advance(2);
    Snapshot s = rd.net();
    // enp5s0 received 400000 bytes more in 2 s and sent 100000 more. The 9000000 of lo and docker0
    // would swamp these figures if they were counted.
    EXPECT_DOUBLE_EQ(s.netDown, 200000);
    EXPECT_DOUBLE_EQ(s.netUp, 50000);
}

TEST(NetworkReader, CounterRestartAddsNothing) {
    FixtureTree tree("sampler-desktop-amd");
    Readers rd;
    rd.net();
    // The interface was re-created: its counters start again from small values.
    tree.write("/proc/net/dev", netHeader + netLine("enp5s0", 3000, 1000));
    rd.clock.advance(1);
    // The counters fall below the recorded ones, which gives 0 for this sample, but the small
    // values are kept as the baseline: 5000 - 3000 = 2000 on the next read.
    Snapshot restarted = rd.net();
    EXPECT_EQ(restarted.netDown, 0);
    EXPECT_EQ(restarted.netUp, 0);
    tree.write("/proc/net/dev", netHeader + netLine("enp5s0", 5000, 1500));
    rd.clock.advance(1);
    Snapshot next = rd.net();
    EXPECT_DOUBLE_EQ(next.netDown, 2000);
    EXPECT_DOUBLE_EQ(next.netUp, 500);
}

TEST(NetworkReader, ConnectionNameCases) {
    struct Case {
        const char* what;
        bool wifiCarrier;
        bool wiredCarrier;
        uint64_t wiredBytes;
        const char* name;
    };
    // Wireless wins over wired when both are active. A wired link needs a carrier and received
    // bytes too: a carrier with 0 bytes gives no name, nor do 500 bytes without a carrier.
    const Case cases[] = {
        {"wireless active", true, false, 0, "Wi-Fi"},
        {"wireless and wired active", true, true, 500, "Wi-Fi"},
        {"only wired active", false, true, 500, "Ethernet"},
        {"wired up but nothing received yet", false, true, 0, ""},
        {"nothing active", false, false, 500, ""},
    };
    for (const auto& c : cases) {
        FixtureTree tree("sampler-laptop-intel");
        tree.write("/sys/class/net/wlp2s0/carrier", c.wifiCarrier ? "1\n" : "0\n");
        tree.write("/sys/class/net/enp0s31f6/carrier", c.wiredCarrier ? "1\n" : "0\n");
        // tun0 carries traffic and is up, but is no hardware.
        tree.write("/proc/net/dev", netHeader + netLine("enp0s31f6", c.wiredBytes, 0) +
                                        netLine("wlp2s0", 4000, 100) + netLine("tun0", 4000, 100));
        EXPECT_EQ(Readers().net().netName, QString::fromUtf8(c.name)) << c.what;
    }
}

TEST(NetworkReader, UnreadableListGivesNothing) {
    FixtureTree tree("sampler-laptop-intel");
    // The carrier files are still there, but without the interface list there is nothing to look
    // up, so the name stays empty too.
    tree.remove("/proc/net/dev");
    Snapshot s = Readers().net();
    EXPECT_EQ(s.netDown, 0);
    EXPECT_TRUE(s.netName.isEmpty());
}

// The readers keep their files open from tick to tick; every change to the
// tree must still show: files rewritten or replaced, devices that come, go and
// come back as something else.
TEST(SystemReaders, NetworkFilesFollowTheTreeBetweenTicks) {
    FixtureTree tree("sampler-laptop-intel");
    // Renaming puts a new file under the old name, whereas a rewrite changes the contents of the
    // same one. A reader that holds the old file open would go on reading the old text, so both
    // kinds of change are tried.
    auto replace = [&](const std::string& path, const std::string& text) {
        tree.write(path + ".new", text);
        std::filesystem::rename(tree.root() + path + ".new", tree.root() + path);
    };
    // Received bytes are above 0 here, so in the first steps the carrier alone decides whether
    // there is a name.
    const std::string wiredOnly = netHeader + netLine("enp0s31f6", 500, 0);
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* netName;
    };
    const Step steps[] = {
        {"wired without carrier", [&] { tree.write("/proc/net/dev", wiredOnly); }, ""},
        {"carrier file replaced", [&] { replace("/sys/class/net/enp0s31f6/carrier", "1\n"); }, "Ethernet"},
        {"carrier file rewritten", [&] { tree.write("/sys/class/net/enp0s31f6/carrier", "0\n"); }, ""},
        {"interface gone",
         [&] {
             tree.remove("/sys/class/net/enp0s31f6");
             tree.write("/proc/net/dev", netHeader + netLine("lo", 9000, 9000));
         },
         ""},
        {"same name back as wireless hardware",
         [&] {
             // The name and the counters are those of the wired interface before, but now there is
             // a phy80211 entry. A kind remembered by name would still say Ethernet.
             tree.write("/sys/class/net/enp0s31f6/flags", "0x1003\n");
             tree.write("/sys/class/net/enp0s31f6/carrier", "1\n");
             tree.write("/sys/class/net/enp0s31f6/device/vendor", "0x8086\n");
             tree.write("/sys/class/net/enp0s31f6/phy80211/name", "phy0\n");
             tree.write("/proc/net/dev", wiredOnly);
         },
         "Wi-Fi"},
    };
    Readers rd;
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(rd.net().netName, QString::fromUtf8(step.netName)) << step.what;
    }
}

// A zram device added, then removed: counted from the tick after the
// block-device list showed it, as a tick reads memory before the disks.
TEST(SystemReaders, ZramDevicesComeAndGo) {
    FixtureTree amd("sampler-desktop-amd");
    Readers ticks;
    ticks.r->start();
    // Keeps the order of a real tick. The disk read sees the device list after memory has been
    // read, so a change in that list reaches the memory figure one tick later.
    auto tick = [&] {
        Snapshot s = ticks.memory();
        ticks.disk();
        return s;
    };
    const uint64_t pageSize = uint64_t(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(tick().memCompressed, 0u);
    amd.write("/sys/block/zram1/mm_stat", "8192000 4096000 409600000 0 0 0 0 0\n");
    amd.write("/proc/diskstats", "252 1 zram1 1 0 2 0 1 0 2 0 0 0 0\n");
    // Result ignored on purpose: memory is read here before the list with zram1 has been seen.
    tick();
    // The third column of mm_stat is the memory in use. The sum over the devices is rounded down
    // to whole pages: with pages of 4096 bytes, 100000 pages remain and the 2048 bytes of zram0
    // are lost.
    EXPECT_EQ(tick().memCompressed, (409600000 + 2048) / pageSize * pageSize);
    amd.write("/sys/block/zram1/mm_stat", "8192000 4096000 819200000 0 0 0 0 0\n");
    // No tick in between this time: the device is known already, so new contents show at once.
    EXPECT_EQ(tick().memCompressed, (819200000 + 2048) / pageSize * pageSize) << "mm_stat rewritten";
    amd.remove("/sys/block/zram1");
    amd.write("/proc/diskstats", "252 0 zram0 1 0 2 0 1 0 2 0 0 0 0\n");
    tick();
    // Back to 0 and not to 2048, since zram0 alone fills no page.
    EXPECT_EQ(tick().memCompressed, 0u);
}

TEST(RecordedVm, FiguresFromThisMachinesFiles) {
    FixtureTree tree("sampler-vm");
    Readers rd;
    rd.r->start();
    rd.cpu();
    Snapshot m = rd.memory();
    // The recording is checked for plausibility and not for exact values. The processor and disk
    // reads are there to run over its files; their results are not looked at.
    EXPECT_GT(m.memTotal, 0u);
    EXPECT_LT(m.memUsed, m.memTotal);
    EXPECT_EQ(rd.net().netName, "Ethernet");  // eth0 is virtio hardware, ifb0/ifb1 are not
    rd.disk();
}

TEST(RealMachine, PlausibleFigures) {
    SysRoot::setPrefixForTesting("");
    Readers rd;
    rd.r->start();
    rd.cpu();
    rd.disk();
    rd.net();
    // This clock stands still by itself. Without the step no time would have passed for the disk
    // and network rates.
    rd.clock.advance(1);
    // Some real time for the tick counters to move.
    volatile uint64_t spin = 0;
    // spin is volatile so that the compiler keeps the loop.
    for (int i = 0; i < 20'000'000; ++i) spin = spin + i;
    Snapshot c = rd.cpu();
    EXPECT_FALSE(c.cores.empty());
    EXPECT_GE(c.cpuTotal, 0);
    // The small margin is for rounding: user and system shares are floating-point quotients and
    // may add up to slightly more than 100.
    EXPECT_LE(c.cpuTotal, 100.0001);
    for (double core : c.cores) EXPECT_TRUE(core >= 0 && core <= 100.0001) << core;
    Snapshot m = rd.memory();
    EXPECT_GT(m.memTotal, 0u);
    EXPECT_GT(m.memUsed, 0u);
    EXPECT_LT(m.memUsed, m.memTotal);
    // The level takes one of three values; 3 is not among them.
    EXPECT_TRUE(m.pressure == 1 || m.pressure == 2 || m.pressure == 4);
    // What the machine transfers meanwhile is unknown, so a rate that is not negative is all that
    // can be asked for.
    EXPECT_GE(rd.disk().diskRead, 0);
    EXPECT_GE(rd.net().netDown, 0);
}

}  // namespace
