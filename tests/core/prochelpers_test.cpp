/*
 * Checks how processes are listed, timed, named and tied to applications, first on literal text,
 * then on a recorded /proc tree, then on live processes. A test on recorded files first creates a
 * root object, which points SysRoot at a tree and takes the prefix away again at the end of the
 * scope. The functions under test then read that tree through their usual paths. ScratchRoot does
 * this with a private copy, for tests that change files between two reads by one object. The
 * prefix belongs to the whole process, so two roots must not be alive at once.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/energy_monitor.h"
#include "core/process_helpers.h"
#include "platform/desktop/desktop_entries.h"
#include "platform/system/proc_drm.h"
#include "platform/system/proc_info.h"
#include "platform/system/sysroot.h"

// POSIX leaves this declaration to the program. The spawn test passes it on, so the child gets
// this process's environment.
extern char** environ;
namespace fs = std::filesystem;

namespace {

const std::string kFixture = std::string(PELORIN_FIXTURES) + "/proc-tree";

// Holds the prefix for one scope. A failed ASSERT returns from the test early; the destructor
// still runs then, so later tests do not read the fixture by accident.
struct FixtureRoot {
    FixtureRoot() { SysRoot::setPrefixForTesting(kFixture); }
    ~FixtureRoot() { SysRoot::setPrefixForTesting(""); }
};

// Ids are matched by fragments in table order: PremiereProAME also contains AME but gives Pr,
// because Premiere is tried first. Case is a matter of the single entry: LIGHTROOM still gives Lr,
// while compressor in lower case gives nothing.
TEST(ExportShortName, TableOrderAndCase) {
    struct Case {
        const char* id;
        const char* expected;  // nullptr: none
    } cases[] = {
        {"com.adobe.PremiereProAME", "Pr"},
        {"com.adobe.ame.worker", "Me"},
        {"com.adobe.LightroomClassicCC7", "Lr"},
        {"com.adobe.LIGHTROOM", "Lr"},
        {"com.blackmagic-design.DaVinciResolve", "達芬奇"},
        {"com.apple.FinalCutTrial", "FCPX"},
        {"com.apple.Compressor", "Compressor"},
        {"com.apple.compressor", nullptr},
        {"com.blackmagicdesign.resolve", "達芬奇"},
        {"org.kde.kdenlive", "Kdenlive"},
        {"org.shotcut.Shotcut", "Shotcut"},
        {"fr.handbrake.ghb", "HandBrake"},
        {"org.blender.Blender", "Blender"},
        {"blender", "Blender"},
        {"org.gnome.Terminal", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto got = exportShortName(c.id);
        if (c.expected) {
            // Has to be an ASSERT: the next line dereferences the optional, which is undefined
            // when it is empty.
            ASSERT_TRUE(got.has_value()) << c.id;
            EXPECT_EQ(got->toStdString(), c.expected) << c.id;
        } else {
            EXPECT_FALSE(got.has_value()) << c.id;
        }
    }
    // Tests membership and not equality, so the set may hold further names without failing here.
    auto names = exportAppNames();
    for (const char* n : {"Pr", "Me", "Lr", "達芬奇", "FCPX", "Compressor", "Kdenlive", "HandBrake"})
        EXPECT_TRUE(names.count(QString::fromUtf8(n))) << n;
}

// The order is short export name, then the application's own name, then its id, then the fixed
// word App. Each line takes away the source that won on the line before it.
TEST(AppDisplayName, FallsBackInOrder) {
    EXPECT_EQ(appDisplayName({1, "com.adobe.PremierePro.24", "Adobe Premiere Pro"}), "Pr");
    EXPECT_EQ(appDisplayName({1, "org.gnome.Terminal", "Terminal"}), "Terminal");
    EXPECT_EQ(appDisplayName({1, "org.gnome.Terminal", ""}), "org.gnome.Terminal");
    EXPECT_EQ(appDisplayName({1, "", ""}), "App");
    // A later application with the same pid wins.
    auto names = appNamesOf({{5, "a", "First"}, {6, "b", "Other"}, {5, "c", "Second"}});
    EXPECT_EQ(names.at(5), "Second");
    // Three applications with two distinct pids leave two entries: the second one for pid 5
    // replaces the first instead of being added.
    EXPECT_EQ(names.size(), 2u);
}

TEST(StringFromCBuffer, StopsAtNulAndReplacesInvalidBytes) {
    // Models a fixed-size C buffer. Eleven NULs give way to the eleven characters of the text, so
    // the string stays 256 bytes long with 245 NULs behind the name, and equality shows that they
    // were cut off.
    std::string name(256, '\0');
    name.replace(0, 11, "Final Chunk");
    EXPECT_EQ(stringFromCBuffer(name), "Final Chunk");
    // The literal is split after \xff because a hex escape swallows all hex digits that follow,
    // and c and d are hex digits. The byte ff cannot occur in UTF-8 and becomes U+FFFD, written EF
    // BF BD.
    EXPECT_EQ(stringFromCBuffer(std::string("ab\xff" "cd", 5)), QString::fromUtf8("ab\xEF\xBF\xBD" "cd"));
    // The length must be given: built from the bare literal, the std::string would end at the
    // leading NUL and already be empty before the call.
    EXPECT_EQ(stringFromCBuffer(std::string("\0abc", 4)), "");
    EXPECT_EQ(stringFromCBuffer("no terminator"), "no terminator");
}

// A process name may itself hold spaces and parentheses, so only the last closing one ends it.
// Fields are counted from there: state R, parent 17, then utime 250 and stime 75 as fields 14 and
// 15 of the line and the start time 5 as field 22.
TEST(ProcStat, ParsesAfterTheLastParenthesis) {
    auto st = Proc::parseStat("4242 (a) b c) R 17 4242 4242 0 -1 4194304 1 0 0 0 250 75 0 0 20 0 1 0 5 6 7\n");
    ASSERT_TRUE(st);
    EXPECT_EQ(st->pid, 4242);
    EXPECT_EQ(st->comm, "a) b c");
    EXPECT_EQ(st->state, 'R');
    EXPECT_EQ(st->ppid, 17);
    EXPECT_EQ(st->utime, 250u);
    EXPECT_EQ(st->stime, 75u);
    EXPECT_EQ(st->startTime, 5u);
    // In turn: no text, a line that ends before the CPU times, a pid that is no number, and a name
    // that is never closed.
    for (const char* bad : {"", "12 (x) R 1 2", "x (y) R 1 1 1 0 -1 0 0 0 0 0 1 1", "12 (x R 1 1 1 0 -1 0 0 0 0 0 1 1"})
        EXPECT_FALSE(Proc::parseStat(bad)) << bad;
}

TEST(ProcFixture, ListsTicksParentsAndNames) {
    FixtureRoot root;
    // The vector comparison covers the order too: pids come back ascending, whatever order the
    // directory yields them in.
    EXPECT_EQ(allPIDs(), (std::vector<int32_t>{1, 100, 200, 300, 400, 401, 500, 601, 602, 603, 604, 605, 606, 700}));
    // user, system + irq + softirq, idle + iowait, nice; steal left out.
    EXPECT_EQ(hostCPUTicks(), (std::array<uint64_t, 4>{1000, 315, 5400, 20}));
    EXPECT_EQ(parentPID(300), 200);
    EXPECT_FALSE(parentPID(999));
    EXPECT_EQ(processName(300), "render worker");
    EXPECT_EQ(processName(999), "");
    // 401 has 5000 user and 200 system ticks. The tick length is asked for and not written down,
    // so the check holds at other tick rates.
    EXPECT_EQ(processCPUTimeNs(401), static_cast<uint64_t>(5200 * Proc::nanosecondsPerTick()));
    EXPECT_EQ(Proc::ownerUid(200), 1000u);
}

TEST(ProcFixture, AncestryWalkStops) {
    FixtureRoot root;
    auto isTerminal = [](int32_t p) { return p == 100; };
    struct Case {
        int32_t pid;
        std::optional<int32_t> expected;
    } cases[] = {
        {300, 100},           // grandparent is the application
        {605, 100},           // the fifth ancestor is the last one tested
        {606, std::nullopt},  // six levels below
        {500, std::nullopt},  // a child of process 1
        {700, std::nullopt},  // its own parent
        {999, std::nullopt},  // gone
        {100, 100},
    };
    // The pid itself is tested before its ancestors, which is why 100 finds itself. After that at
    // most five parents are tried: 605 reaches 100 on the fifth, 606 would need a sixth, and 700
    // cannot loop for ever.
    for (const auto& c : cases) EXPECT_EQ(findInAncestry(c.pid, 5, isTerminal), c.expected) << c.pid;
}

TEST(ProcFixture, GpuTimeCountsEachClientOnce) {
    FixtureRoot root;
    auto gpu = gpuTimeByPID();
    // 400: client 7 (1500 ns, also held by a dup and by child 401) + client 9 (2000 ns; cycles are no time).
    // 500: a client without engine time gets an entry of 0.
    EXPECT_EQ(gpu, (std::map<int32_t, uint64_t>{{400, 3500}, {500, 0}}));
    // A file without drm keys belongs to some other kind of descriptor and gives no result, as
    // opposed to a result of zero.
    EXPECT_FALSE(ProcDrm::parseFdinfo("pos:\t0\nflags:\t02\n"));
    // A missing client id does not spoil the parse: the time is kept and the key stays empty. The
    // extra blank before 42 must be skipped.
    auto noId = ProcDrm::parseFdinfo("drm-driver:\tamdgpu\ndrm-engine-gfx:\t 42 ns\n");
    ASSERT_TRUE(noId);
    EXPECT_EQ(noId->engineNs, 42u);
    EXPECT_EQ(noId->clientKey, "");
}

// A copy of the fixture tree that a test may change between reads.
struct ScratchRoot {
    // The pid in the name keeps test processes that run side by side out of each other's trees.
    fs::path dir = fs::temp_directory_path() / ("pelorin-proc-" + std::to_string(::getpid()));
    ScratchRoot() {
        // A crashed run with the same pid may have left a tree, and fs::copy reports an error on
        // files that already exist.
        fs::remove_all(dir);
        // copy_symlinks keeps links as links. Followed instead, the absolute ones would lead out
        // of the fixture to whatever the host has at that path.
        fs::copy(kFixture, dir, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        SysRoot::setPrefixForTesting(dir.string());
    }
    ~ScratchRoot() {
        // The prefix goes first, so it does not point at a tree that is being deleted.
        SysRoot::setPrefixForTesting("");
        fs::remove_all(dir);
    }
    // The path must not start with a slash: fs::path drops the left side when the right one is
    // absolute, and the write would land outside the copy. The stream is a temporary, so the text
    // is flushed and the file closed when the statement ends.
    void write(const std::string& relative, const std::string& text) const {
        std::ofstream(dir / relative, std::ios::trunc) << text;
    }
};

// Device, driver and engine are fixed, so two texts differ in nothing but the client and its
// running total of nanoseconds.
std::string fdinfo(int client, uint64_t ns) {
    return "pos:\t0\ndrm-driver:\ti915\ndrm-pdev:\t0000:00:02.0\ndrm-client-id:\t" + std::to_string(client) +
           "\ndrm-engine-render:\t" + std::to_string(ns) + " ns\n";
}

TEST(ProcFixture, KeptGpuTimesFollowDescriptorsOpenedLater) {
    ScratchRoot root;
    ProcDrm::GpuTimes times;
    using Figures = std::map<int32_t, uint64_t>;
    // This first read sets the starting point; the object then carries its knowledge of pids and
    // descriptors from call to call.
    EXPECT_EQ(times.read(Proc::listPids()), (Figures{{400, 3500}, {500, 0}}));

    // 601 opens a client that has run 5000 ns by the time it is found; 400's client 7 runs on.
    fs::create_directories(root.dir / "proc/601/fd");
    fs::create_directories(root.dir / "proc/601/fdinfo");
    // A descriptor has two halves under one number: the link in fd says what is open, the file in
    // fdinfo holds the figures. Both are needed for 9 to count.
    fs::create_symlink("/dev/dri/renderD128", root.dir / "proc/601/fd/9");
    root.write("proc/601/fdinfo/9", fdinfo(11, 5000));
    root.write("proc/400/fdinfo/5", fdinfo(7, 1600));
    // Every known fd is read each tick; the new one is found within one relisting period.
    std::optional<Figures> found;
    for (uint32_t i = 0; i < ProcDrm::GpuTimes::kRelistTicks && !found; ++i) {
        auto figures = times.read(Proc::listPids());
        // Client 7 went from 1500 to 1600 and client 9 stays at 2000, hence 3600. This must show
        // from the first pass on, without waiting for a relisting.
        EXPECT_EQ(figures[400], 3600u) << i;
        if (figures.count(601)) found = figures;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)[601], 0u);  // its earlier time is no burst in one tick

    root.write("proc/601/fdinfo/9", fdinfo(11, 5800));
    fs::remove_all(root.dir / "proc/500");
    // 601 was already a known pid when client 11 turned up, so its 5000 ns became the base: 5800 -
    // 5000 = 800. 500 drops out along with its directory.
    EXPECT_EQ(times.read(Proc::listPids()), (Figures{{400, 3600}, {601, 800}}));

    // A pid seen for the first time counts all the time of its clients (the one-shot read does too).
    EXPECT_EQ(ProcDrm::GpuTimes().read(Proc::listPids()), (Figures{{400, 3600}, {601, 5800}}));
    EXPECT_EQ(ProcDrm::gpuTimeByPid(), (Figures{{400, 3600}, {601, 5800}}));

    // Without DRM device nodes nothing is read at all.
    fs::remove_all(root.dir / "dev");
    EXPECT_TRUE(times.read(Proc::listPids()).empty());
    EXPECT_TRUE(ProcDrm::gpuTimeByPid().empty());
}

TEST(ProcFixture, LiveSourceReadsKeptStatFiles) {
    ScratchRoot root;
    LiveProcessSource source;
    // Listing the pids opens a tick, so it comes before the first time is asked for, as in the
    // other tests of this source.
    const auto pids = source.allPIDs();
    EXPECT_EQ(source.cpuTimeNs(401), static_cast<uint64_t>(5200 * Proc::nanosecondsPerTick()));
    EXPECT_EQ(source.gpuTimeByPID(), (std::map<int32_t, uint64_t>{{400, 3500}, {500, 0}}));
    // A stat file rewritten under its name is read afresh; a process that is gone gives none.
    std::string stat;
    {
        std::ifstream in(root.dir / "proc/401/stat");
        // With NUL as the delimiter getline takes the whole file. The block closes the stream
        // before the file is rewritten.
        std::getline(in, stat, '\0');
    }
    // Guards the replace below, which would throw if find returned npos. The pattern is ten
    // characters long, the count given there.
    ASSERT_NE(stat.find(" 5000 200 "), std::string::npos) << stat;
    root.write("proc/401/stat", stat.replace(stat.find(" 5000 200 "), 10, " 6000 200 "));
    EXPECT_EQ(source.cpuTimeNs(401), static_cast<uint64_t>(6200 * Proc::nanosecondsPerTick()));
    fs::remove_all(root.dir / "proc/401");
    EXPECT_EQ(source.allPIDs().size(), pids.size() - 1);
    // A process that has ended must give no value, not its last figure of 6200 ticks again.
    EXPECT_FALSE(source.cpuTimeNs(401));
}

// A stat line far longer than any real one, whose name holds a ") " and
// fields of its own: a read cut anywhere before the real fields finds the
// name's fields (utime 1, stime 1) or none.
TEST(ProcFixture, LiveSourceReadsALongStatLineWhole) {
    ScratchRoot root;
    std::string name = "melt";
    while (name.size() < 3000) name += ") S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 1 (melt";
    std::string tail;
    for (int i = 0; i < 30; ++i) tail += " 0";
    root.write("proc/401/stat", "401 (" + name + ") S 400 401 401 0 -1 4194304 10 0 0 0 5000 200 0 0 20 0 1 0 100 1000 200" +
                                    tail + "\n");
    const auto expected = static_cast<uint64_t>(5200 * Proc::nanosecondsPerTick());
    LiveProcessSource source;
    source.allPIDs();
    // The second pass shows that a repeated read starts at the beginning of the line again and
    // does not go on where the first one ended.
    for (int read = 0; read < 2; ++read) EXPECT_EQ(source.cpuTimeNs(401), expected) << "read " << read;
    EXPECT_EQ(processCPUTimeNs(401), expected);
}

// The iterator's own descriptor is counted as well. It adds the same one to each result, so
// comparing two results stays exact.
size_t openDescriptors() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST(LiveSource, ClosesItsKeptStatFilesWhenAsked) {
    // The real /proc: its stat files are the ones kept open.
    LiveProcessSource source;
    const size_t before = openDescriptors();
    size_t kept = 0;
    // Adds 1 for each pid that gave a time. A process may end between the listing and the read, so
    // misses are tolerated and just one hit is required.
    for (int32_t pid : source.allPIDs()) kept += source.cpuTimeNs(pid).has_value();
    ASSERT_GT(kept, 0u);
    EXPECT_GT(openDescriptors(), before);
    source.closeKeptFiles();
    // Equality, not merely fewer: one stat file left open would fail here.
    EXPECT_EQ(openDescriptors(), before);
    // The next tick reads afresh.
    source.allPIDs();
    EXPECT_TRUE(source.cpuTimeNs(static_cast<int32_t>(::getpid())));
}

TEST(LiveSource, ReadsThisProcessesStatWhole) {
    LiveProcessSource source;
    source.allPIDs();
    const auto self = static_cast<int32_t>(::getpid());
    auto viaKept = source.cpuTimeNs(self);
    auto viaName = processCPUTimeNs(self);
    ASSERT_TRUE(viaKept);
    ASSERT_TRUE(viaName);
    // The kept read runs first and CPU time does not go back, so it may be smaller by what was
    // used in between. Swapping the two reads would break the check.
    EXPECT_LE(*viaKept, *viaName);
}

TEST(CgroupAppId, SystemdUnitNames) {
    // Knowing the ids helps to tell a launcher such as gnome from the id after it, but is no
    // condition: org.kde.kdenlive, my-tool and vlc are found without being known. \x2d is
    // systemd's escape for a dash inside a name.
    auto known = [](const std::string& id) { return id == "org.gnome.Terminal" || id == "firefox"; };
    struct Case {
        const char* path;
        std::optional<std::string> expected;
    } cases[] = {
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Terminal-100.scope",
         "org.gnome.Terminal"},
        {"/user.slice/u/app.slice/app-org.gnome.Terminal-77.scope", "org.gnome.Terminal"},
        {"/user.slice/u/app.slice/app-flatpak-org.kde.kdenlive-4242.scope/sub", "org.kde.kdenlive"},
        {"/user.slice/u/app.slice/app-gnome-firefox@a1b2.service", "firefox"},
        {"/user.slice/u/app.slice/app-my\\x2dtool-5.scope", "my-tool"},
        {"/user.slice/u/app.slice/snap.vlc.vlc-0a1b2c.scope", "vlc"},
        {"/system.slice/cups.service", std::nullopt},
        {"/user.slice/u/app.slice", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RunningApps::appIdFromCgroupPath(c.path, known), c.expected) << c.path;
}

TEST(DesktopEntry, LocalisedNameAndProgram) {
    // The action group at the end has a Name of its own; it must not replace that of the main
    // group.
    const std::string text =
        "# comment\n[Desktop Entry]\nType=Application\nName=Probe Editor\nName[de]=Sonden-Editor\n"
        "Name[de_AT]=Sondeneditor AT\nExec=\"/opt/probe dir/probe\" %F\nStartupWMClass=Probe\n"
        "[Desktop Action new]\nName=Other\n";
    // Encoding and modifier are cut off first, then the full locale is tried, then the language:
    // de_AT finds its own name, de_DE falls back to de, and fr_FR to the plain name.
    struct Case {
        const char* locale;
        const char* name;
    } cases[] = {{"de_DE.UTF-8", "Sonden-Editor"}, {"de_AT.UTF-8@euro", "Sondeneditor AT"},
                 {"C", "Probe Editor"}, {"", "Probe Editor"}, {"fr_FR", "Probe Editor"}};
    for (const auto& c : cases) {
        auto e = DesktopEntries::parse(text, "org.example.Probe", c.locale);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->name.toStdString(), c.name) << c.locale;
        // The quotes go and the blank inside them stays, while the field code %F after them is
        // dropped.
        EXPECT_EQ(e->exec, "/opt/probe dir/probe");
        EXPECT_EQ(e->startupWMClass, "Probe");
    }
    EXPECT_FALSE(DesktopEntries::parse("[Desktop Entry]\nType=Link\nName=x\n", "x", ""));
    EXPECT_FALSE(DesktopEntries::parse("[Desktop Entry]\nType=Application\nHidden=true\n", "x", ""));
}

TEST(ProcFixture, ProcessesBelongToTheirScopeOrNearestApplication) {
    FixtureRoot root;
    DesktopEntry kdenlive;
    kdenlive.id = "org.kde.kdenlive";
    kdenlive.name = "Kdenlive";
    DesktopEntry terminal;
    terminal.id = "org.gnome.Terminal";
    terminal.name = "Terminal";
    std::vector<RunningApp> apps{{604, "", "Shell Window"}};
    // The lambda refers to apps, which is declared before the resolver and so outlives it. The
    // window entry has no id and can be matched by its pid alone.
    AppResolver resolver([&] { return apps; }, {kdenlive, terminal});
    EXPECT_EQ(resolver.nameOf(401), "Kdenlive");  // a nested cgroup of the scope
    EXPECT_EQ(resolver.nameOf(300), "Terminal");  // the launcher part of the unit name is dropped
    EXPECT_EQ(resolver.nameOf(606), "Shell Window");  // no scope: its nearest running application
    EXPECT_EQ(resolver.nameOf(500), std::nullopt);    // a system service belongs to no application
}

// ---- live processes

struct Child {
    pid_t pid = -1;
    ~Child() {
        // The guard matters: kill with -1 signals every process this user may signal, so an
        // unstarted child must not get that far. waitpid then reaps the killed one.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST(ProcLive, OddExecutableNameParsesAndSpinningChildGainsCpuTime) {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/pelorin-proc-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path exe = dir / "a) b c";
    // The kernel takes a process's name from its executable file, so a shell copied under this
    // name puts a real parenthesis into a real stat line.
    fs::copy_file("/bin/sh", exe);
    fs::permissions(exe, fs::perms::owner_all);
    // Uses shell builtins alone, so the CPU time lands on this pid and not on children of it.
    std::string script = "while :; do :; done";
    char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>("-c"), script.data(), nullptr};
    // Declared before the spawn, so a failed ASSERT further down still kills the endless loop.
    Child child;
    ASSERT_EQ(posix_spawn(&child.pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);

    std::optional<Proc::Stat> st;
    for (int i = 0; i < 500; ++i) {  // until the exec has replaced the forked copy's name
        st = Proc::readStat(child.pid);
        if (st && st->comm == "a) b c") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(st);
    EXPECT_EQ(st->comm, "a) b c");
    EXPECT_EQ(st->ppid, getpid());
    EXPECT_EQ(processName(child.pid), "a) b c");
    EXPECT_EQ(Proc::exePath(child.pid), exe.string());
    auto pids = allPIDs();
    EXPECT_NE(std::find(pids.begin(), pids.end(), child.pid), pids.end());

    auto first = processCPUTimeNs(child.pid);
    ASSERT_TRUE(first);
    std::optional<uint64_t> later = first;
    // Times advance in whole ticks, so one pause may show no gain; the loop allows about 20
    // seconds. A child that died gives an empty value, which also ends the loop and fails the
    // ASSERT after it.
    for (int i = 0; i < 1000 && later == first; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        later = processCPUTimeNs(child.pid);
    }
    ASSERT_TRUE(later);
    EXPECT_GT(*later, *first);
    EXPECT_TRUE(hostCPUTicks());
    // Linux lets a running executable be deleted. The child is killed afterwards, when the scope
    // ends.
    fs::remove_all(dir);
}

}  // namespace
