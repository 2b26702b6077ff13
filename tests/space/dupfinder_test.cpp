// DupFinder on real files in a temporary folder; candidates are rated by the
// original tables (home /Users/ann), so the temporary files are "your call".
#include "space/dup_finder.h"

#include "tests/platform/storage/trash_test_support.h"
#include "space/safety_rules.h"
#include "tests/support/qt_app.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/mman.h>

#include <condition_variable>
#include <mutex>

using namespace trashtest;

namespace {

constexpr uint64_t MiB = 1'048'576;

const SafetyRules& rules() {
    static const SafetyRules r = SafetyRules::forMac(macProfile("/Users/ann"));
    return r;
}

// ---- injected reads: a gate that holds reads of "slow" files, and failures of "broken" ones

std::string pathOf(int fd) {
    char buf[4096];
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = true;
    bool reached = false;
} gate;

std::atomic<int64_t> bytesOfEdgeFiles{0};

ssize_t injectedRead(int fd, void* buf, size_t count) {
    const std::string path = pathOf(fd);
    if (path.find("slow") != std::string::npos) {
        std::unique_lock lock(gate.m);
        gate.reached = true;
        gate.cv.notify_all();
        gate.cv.wait(lock, [] { return gate.open; });
    }
    if (path.find("broken") != std::string::npos && count > MiB) {
        // The whole-file read: the first 2 MiB arrive, then the disk fails.
        if (::lseek(fd, 0, SEEK_CUR) == 0) return ::read(fd, buf, std::min<size_t>(count, 2 * MiB));
        errno = EIO;
        return -1;
    }
    ssize_t n = ::read(fd, buf, count);
    if (path.find("edge") != std::string::npos && n > 0) bytesOfEdgeFiles += n;
    return n;
}

void closeGate() {
    std::lock_guard lock(gate.m);
    gate.open = false;
    gate.reached = false;
}
void waitAtGate() {
    std::unique_lock lock(gate.m);
    gate.cv.wait(lock, [] { return gate.reached; });
}
void openGate() {
    std::lock_guard lock(gate.m);
    gate.open = true;
    gate.cv.notify_all();
}

class DupFinderTest : public TrashEnv {
protected:
    void SetUp() override {
        testsupport::qtApp("test_dupfinder");
        TrashEnv::SetUp();
        finder = std::make_unique<DupFinder>(rules());
        finder->setReadFunctionForTesting(injectedRead);
        finder->setWorkerEndForTesting([this] { ++workersEnded; });
        QObject::connect(finder.get(), &DupFinder::changed, [this] {
            if (finder->checked() > finder->total()) overshoot = true;
        });
    }

    // A file of `size` bytes of a repeating pattern, with single bytes flipped at `flips`.
    BigFile makeFile(const std::string& rel, uint64_t size, std::vector<uint64_t> flips = {},
                     std::optional<int64_t> date = std::nullopt) {
        const std::string path = work + "/" + rel;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::string content(size, '\0');
        for (uint64_t i = 0; i < size; ++i) content[i] = char((i * 7 + i / 4099) & 0xff);
        for (auto at : flips) content[at] = char(~content[at]);
        writeFile(path, content);
        return BigFile::make(std::filesystem::path(path).filename().string(), path, size,
                             date ? std::optional(spaceDate(*date)) : std::nullopt);
    }

    VolumeScanPtr scanOf(std::vector<BigFile> candidates) {
        auto scan = VolumeScan::make("/", "Disk", SpaceNode::make("Disk", "/", SpaceNode::Kind::dir, 0, 0));
        scan->dupCandidates = std::move(candidates);
        return scan;
    }

    // Lets the worker(s) finish and their queued results arrive.
    void waitForWorkers(int count) {
        while (workersEnded.load() < count) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
    }

    // Paths of each group, relative to the work folder.
    std::vector<std::vector<std::string>> groupPaths() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& g : finder->groups()) {
            out.emplace_back();
            for (const auto& f : g.files) out.back().push_back(f.path.substr(work.size() + 1));
        }
        return out;
    }

    void expectCompleted() {
        EXPECT_FALSE(finder->running());
        EXPECT_TRUE(finder->done());
        EXPECT_EQ(finder->checked(), finder->total());
        EXPECT_FALSE(overshoot);
    }

    std::unique_ptr<DupFinder> finder;
    std::atomic<int> workersEnded{0};
    bool overshoot = false;
};

using Groups = std::vector<std::vector<std::string>>;

TEST_F(DupFinderTest, NewFinderIsEmpty) {
    EXPECT_TRUE(finder->groups().empty());
    EXPECT_FALSE(finder->running());
    EXPECT_FALSE(finder->done());
    EXPECT_EQ(finder->checked(), 0);
    EXPECT_EQ(finder->total(), 0);
    EXPECT_EQ(finder->volumeID(), "");
}

TEST_F(DupFinderTest, NothingToCompareCompletesEmpty) {
    for (auto candidates : {std::vector<BigFile>{}, std::vector<BigFile>{makeFile("a", 1000), makeFile("b", 1001)}}) {
        // Counted before the start: the worker may end before the next line runs.
        const int ended = workersEnded;
        finder->start(*scanOf(candidates));
        EXPECT_EQ(finder->total(), 0);
        EXPECT_TRUE(finder->running());
        EXPECT_EQ(finder->volumeID(), "/");
        waitForWorkers(ended + 1);
        EXPECT_TRUE(finder->groups().empty());
        expectCompleted();
    }
}

TEST_F(DupFinderTest, KeptItemsNeverTakePart) {
    auto inLibrary = makeFile("Photos Library.photoslibrary/originals/a.mov", 3 * MiB);
    auto outside = makeFile("Movies/a.mov", 3 * MiB);
    finder->start(*scanOf({inLibrary, outside}));
    EXPECT_EQ(finder->total(), 0);
    waitForWorkers(1);
    EXPECT_TRUE(finder->groups().empty());
    expectCompleted();
}

TEST_F(DupFinderTest, StagesFindOnlyEqualContent) {
    const uint64_t size = 5 * MiB;
    auto a = makeFile("a.bin", size);
    auto b = makeFile("b.bin", size);
    auto middle = makeFile("middle.bin", size, {size / 2});          // same first and last MiB
    auto first = makeFile("edge-first.bin", size, {10});             // differs in the first MiB
    auto last = makeFile("edge-last.bin", size, {size - 10});        // differs in the last MiB
    auto link = BigFile::make("link.bin", work + "/link.bin", size, std::nullopt);
    ASSERT_EQ(::link(a.path.c_str(), link.path.c_str()), 0);         // a hard link of a: one file
    auto gone = BigFile::make("gone.bin", work + "/gone.bin", size, std::nullopt);
    auto small = makeFile("small-1.bin", 2 * MiB);                    // fingerprinted by its first MiB
    auto small2 = makeFile("small-2.bin", 2 * MiB, {MiB + 5});        // differs after it: full hash decides

    finder->start(*scanOf({a, first, middle, link, b, last, gone, small, small2}));
    EXPECT_EQ(finder->total(), 9);
    waitForWorkers(1);
    EXPECT_EQ(groupPaths(), (Groups{{"a.bin", "b.bin"}}));
    EXPECT_EQ(finder->groups()[0].size, size);
    expectCompleted();
    // Files that differ within the first or last mebibyte are read 2 MiB at most.
    EXPECT_LE(bytesOfEdgeFiles.load(), int64_t(4 * MiB));
}

// Whole files go through the hash in pieces read ahead of the hashing: every
// piece must count once and in file order, the short last one included.
TEST_F(DupFinderTest, FilesOfManyPiecesAreHashedWholeAndInOrder) {
    const uint64_t piece = 8 * MiB, size = 3 * piece + MiB + 3;
    auto a = makeFile("a.bin", size);
    auto b = makeFile("b.bin", size);
    auto third = makeFile("third-piece.bin", size, {2 * piece + 17});
    auto tail = makeFile("short-tail.bin", size, {3 * piece + 1});  // in the short piece, before the last MiB
    // a's second and third pieces swapped: the same bytes, the same first and last MiB.
    std::string swapped = readFile(a.path);
    std::swap_ranges(swapped.begin() + piece, swapped.begin() + 2 * piece, swapped.begin() + 2 * piece);
    writeFile(work + "/swapped.bin", swapped);
    auto swap = BigFile::make("swapped.bin", work + "/swapped.bin", size, std::nullopt);

    finder->start(*scanOf({a, third, swap, b, tail}));
    waitForWorkers(1);
    EXPECT_EQ(groupPaths(), (Groups{{"a.bin", "b.bin"}}));
    expectCompleted();
}

TEST_F(DupFinderTest, GroupsByExtraBytesAndFilesByDate) {
    // Three copies of 3 MiB (6 MiB extra) before two of 4 MiB (4 MiB extra).
    auto twoA = makeFile("two/a", 4 * MiB, {}, 500);
    auto twoB = makeFile("two/b", 4 * MiB, {}, 100);
    auto undated = makeFile("three/undated", 3 * MiB);
    auto newer = makeFile("three/newer", 3 * MiB, {}, 300);
    auto older = makeFile("three/older", 3 * MiB, {}, 200);
    finder->start(*scanOf({twoA, undated, twoB, newer, older}));
    waitForWorkers(1);
    EXPECT_EQ(groupPaths(), (Groups{{"three/older", "three/newer", "three/undated"}, {"two/b", "two/a"}}));
    expectCompleted();
}

TEST_F(DupFinderTest, FilesThatOccupyNothingAreNoCandidates) {
    // Two 100 MB files that are all hole: equal in length and content, and trashing one
    // would free nothing. Two written 60 MB copies are duplicates as ever.
    std::vector<BigFile> candidates;
    for (const char* name : {"hollow-1.img", "hollow-2.img"}) {
        const std::string path = work + "/" + name;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(::ftruncate(fd, off_t(100'000'000)), 0);
        ::close(fd);
        candidates.push_back(BigFile::make(name, path, 100'000'000, std::nullopt));
    }
    candidates.push_back(makeFile("copy-1.bin", 60'000'000));
    candidates.push_back(makeFile("copy-2.bin", 60'000'000));
    finder->start(*scanOf(candidates));
    waitForWorkers(1);
    EXPECT_EQ(groupPaths(), (Groups{{"copy-1.bin", "copy-2.bin"}}));
    EXPECT_EQ(finder->groups()[0].size, 60'000'000u);
    expectCompleted();
}

TEST_F(DupFinderTest, RemoveKeepsGroupsOfTwoOrMore) {
    auto a1 = makeFile("a1", 3 * MiB), a2 = makeFile("a2", 3 * MiB), a3 = makeFile("a3", 3 * MiB);
    auto b1 = makeFile("b1", 2 * MiB + 7), b2 = makeFile("b2", 2 * MiB + 7);
    finder->start(*scanOf({a1, a2, a3, b1, b2}));
    waitForWorkers(1);
    ASSERT_EQ(groupPaths(), (Groups{{"a1", "a2", "a3"}, {"b1", "b2"}}));
    const QUuid idA = finder->groups()[0].id;
    int changes = 0;
    QObject::connect(finder.get(), &DupFinder::changed, [&] { ++changes; });
    finder->remove({a2.path, b1.path, work + "/unrelated"});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(groupPaths(), (Groups{{"a1", "a3"}}));
    EXPECT_EQ(finder->groups()[0].id, idA);
    EXPECT_EQ(finder->groups()[0].size, 3 * MiB);
}

TEST_F(DupFinderTest, ReadErrorDropsTheFile) {
    auto x = makeFile("x.bin", 5 * MiB), y = makeFile("broken-y.bin", 5 * MiB), z = makeFile("z.bin", 5 * MiB);
    finder->start(*scanOf({x, y, z}));
    waitForWorkers(1);
    EXPECT_EQ(groupPaths(), (Groups{{"x.bin", "z.bin"}}));
    expectCompleted();
}

TEST_F(DupFinderTest, FilesReadOnlyInPartAreNeverCalledIdentical) {
    // Equal first 2 MiB and last MiB, different in the middle; both reads fail after 2 MiB.
    auto p = makeFile("broken-p.bin", 5 * MiB), q = makeFile("broken-q.bin", 5 * MiB, {3 * MiB});
    finder->start(*scanOf({p, q}));
    waitForWorkers(1);
    EXPECT_TRUE(finder->groups().empty());
    expectCompleted();
}

TEST_F(DupFinderTest, ResetWhileRunningPublishesNothingMore) {
    auto s1 = makeFile("slow-1", 3 * MiB), s2 = makeFile("slow-2", 3 * MiB);
    closeGate();
    finder->start(*scanOf({s1, s2}));
    waitAtGate();
    int changes = 0;
    finder->reset();
    QObject::connect(finder.get(), &DupFinder::changed, [&] { ++changes; });
    EXPECT_FALSE(finder->running());
    openGate();
    waitForWorkers(1);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(finder->running());
    EXPECT_FALSE(finder->done());
    EXPECT_EQ(finder->checked(), 0);
    EXPECT_EQ(finder->total(), 0);
    EXPECT_TRUE(finder->groups().empty());
}

TEST_F(DupFinderTest, ANewerSearchReplacesTheRunningOne) {
    auto s1 = makeFile("slow-1", 3 * MiB), s2 = makeFile("slow-2", 3 * MiB);
    auto b1 = makeFile("b1", 2 * MiB + 1), b2 = makeFile("b2", 2 * MiB + 1), b3 = makeFile("b3", 4 * MiB);
    closeGate();
    finder->start(*scanOf({s1, s2}));
    waitAtGate();
    auto second = scanOf({b1, b2, b3});
    finder->start(*second);
    EXPECT_EQ(finder->total(), 2);
    waitForWorkers(1);  // whichever ends first
    openGate();
    waitForWorkers(2);
    EXPECT_EQ(groupPaths(), (Groups{{"b1", "b2"}}));
    EXPECT_EQ(finder->total(), 2);
    expectCompleted();
}

// Pages of `path` in the page cache, and of all.
std::pair<size_t, size_t> residentPages(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    ::fstat(fd, &st);
    void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> v((size_t(st.st_size) + page - 1) / page);
    ::mincore(map, size_t(st.st_size), v.data());
    ::munmap(map, size_t(st.st_size));
    ::close(fd);
    return {size_t(std::count_if(v.begin(), v.end(), [](unsigned char r) { return r & 1; })), v.size()};
}

TEST_F(DupFinderTest, HashingLeavesThePageCacheAsItFoundIt) {
    auto cold = makeFile("cold.bin", 6 * MiB), warm = makeFile("warm.bin", 6 * MiB);
    for (const auto& f : {cold, warm}) {
        int fd = ::open(f.path.c_str(), O_RDONLY);
        ::fsync(fd);
        if (f.path == cold.path) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    (void)readFile(warm.path);
    if (residentPages(cold.path).first != 0) GTEST_SKIP() << "this file system keeps its pages (tmpfs?)";
    ASSERT_EQ(residentPages(warm.path).first, residentPages(warm.path).second);

    finder->start(*scanOf({cold, warm}));
    waitForWorkers(1);
    ASSERT_EQ(groupPaths(), (Groups{{"cold.bin", "warm.bin"}}));
    EXPECT_EQ(residentPages(cold.path).first, 0u);
    EXPECT_EQ(residentPages(warm.path).first, residentPages(warm.path).second);
}

TEST_F(DupFinderTest, DestroyedFinderIsNeverTouched) {
    auto s1 = makeFile("slow-1", 3 * MiB), s2 = makeFile("slow-2", 3 * MiB);
    closeGate();
    finder->start(*scanOf({s1, s2}));
    waitAtGate();
    finder.reset();
    openGate();
    waitForWorkers(1);
    SUCCEED();
}

}  // namespace
