/*
 * Pins the rules for the values a scan produces: media tallies, big file records, tree nodes and
 * the volume result. The media cases feed tables of files through run and compare the outcome with
 * summaries written out by hand, then merge such summaries. The record and node cases build
 * objects through their make functions and check identity, ownership and starting values. The last
 * case scans a real tree to show how dates rise from files to folders.
 */
#include "space/big_file.h"
#include "space/space_scanner.h"
#include "space_fixture.h"
#include "space/media_summary.h"
#include "space/space_node.h"
#include "space/volume_scan.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

// The arguments of one add call, in the order the tables list them. The date is in seconds since
// 1970, or empty for a file without one.
struct AddCase {
    const char* ext;
    std::optional<int64_t> date;
    const char* name;
    uint64_t size;
};

// Tests whether a value is present, not whether it is zero, so 0 would be passed on as a date.
std::optional<SpaceDate> d(std::optional<int64_t> s) {
    if (!s) return std::nullopt;
    return spaceDate(*s);
}

// Adds in table order, which matters: of two files with equal size, the first stays the largest.
MediaSummary run(const std::vector<AddCase>& cases) {
    MediaSummary m;
    for (const auto& c : cases) m.add(c.ext, d(c.date), c.name, c.size);
    return m;
}

TEST(MediaSummary, AddTable) {
    struct Row {
        const char* what;
        std::vector<AddCase> adds;
        MediaSummary want;
    };
    // Argument order: photos, videos, first and last date, largest file, audio, with each count
    // followed by its bytes. The largest file is shared by all three kinds.
    auto summary = [](int64_t p, uint64_t pb, int64_t v, uint64_t vb, std::optional<int64_t> f,
                      std::optional<int64_t> l, const char* ln, uint64_t lb, int64_t a, uint64_t ab) {
        MediaSummary m;
        m.photos = p, m.photoBytes = pb, m.videos = v, m.videoBytes = vb, m.first = d(f), m.last = d(l);
        m.largestName = ln, m.largestBytes = lb, m.audios = a, m.audioBytes = ab;
        return m;
    };
    // In the tif row the dates come as 5, then 3, giving first 3 and last 5, and the largest moves
    // to b.tiff because 2 is more than 1.
    const std::vector<Row> rows{
        {"capital extension is a photo", {{"JPG", 100, "A.JPG", 10}}, summary(1, 10, 0, 0, 100, 100, "A.JPG", 10, 0, 0)},
        {"360 is video", {{"360", std::nullopt, "x.360", 5}}, summary(0, 0, 1, 5, {}, {}, "x.360", 5, 0, 0)},
        {"tif and tiff photos",
         {{"tif", 5, "a.tif", 1}, {"tiff", 3, "b.tiff", 2}},
         summary(2, 3, 0, 0, 3, 5, "b.tiff", 2, 0, 0)},
        {"aif and aiff audio",
         {{"aif", std::nullopt, "a.aif", 7}, {"AIFF", std::nullopt, "b.aiff", 7}},
         summary(0, 0, 0, 0, {}, {}, "a.aif", 7, 2, 14)},
        {"no date leaves first/last, still largest",
         {{"mov", 50, "a.mov", 1}, {"mov", std::nullopt, "b.mov", 9}},
         summary(0, 0, 2, 10, 50, 50, "b.mov", 9, 0, 0)},
        {"equal size keeps first largest",
         {{"png", 1, "a.png", 4}, {"png", 2, "b.png", 4}},
         summary(2, 8, 0, 0, 1, 2, "a.png", 4, 0, 0)},
        {"unknown extension changes nothing", {{"txt", 1, "huge.txt", 1000}}, MediaSummary{}},
        {"empty extension changes nothing", {{"", 1, "x", 1000}}, MediaSummary{}},
    };
    for (const auto& r : rows) EXPECT_EQ(run(r.adds), r.want) << r.what;
}

TEST(MediaSummary, MergeTable) {
    MediaSummary a = run({{"jpg", 10, "a.jpg", 5}, {"mp3", std::nullopt, "s.mp3", 1}});
    MediaSummary b = run({{"mov", 5, "b.mov", 9}, {"jpg", 20, "c.jpg", 1}});
    MediaSummary none;
    MediaSummary sameSize = run({{"wav", std::nullopt, "same.wav", 9}});

    // Merges into a copy, since a is compared unchanged further down. Photo bytes are 5 + 1 = 6,
    // the first date is the earlier of 10 and 5, the last the later of 10 and 20.
    MediaSummary ab = a;
    ab.merge(b);
    EXPECT_EQ(ab.photos, 2);
    EXPECT_EQ(ab.photoBytes, 6u);
    EXPECT_EQ(ab.videos, 1);
    EXPECT_EQ(ab.audios, 1);
    EXPECT_EQ(ab.first, spaceDate(5));
    EXPECT_EQ(ab.last, spaceDate(20));
    EXPECT_EQ(ab.largestName, "b.mov");

    MediaSummary withNone = none;
    withNone.merge(a);
    EXPECT_EQ(withNone, a) << "merging into the empty summary gives the other";
    MediaSummary aNone = a;
    aNone.merge(none);
    EXPECT_EQ(aNone, a) << "a present date wins over none";

    // Both sides have a largest file of 9 bytes, so the name already held must stay.
    MediaSummary tie = ab;
    tie.merge(sameSize);
    EXPECT_EQ(tie.largestName, "b.mov") << "equal largest does not replace";
}

// The arguments are identical on purpose: the id is random and not derived from name or path, so
// equal records stay distinct.
TEST(BigFile, EveryRecordGetsItsOwnId) {
    auto a = BigFile::make("f", "/x/f", 1, std::nullopt);
    auto b = BigFile::make("f", "/x/f", 1, std::nullopt);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id.version(), QUuid::Random);
    EXPECT_EQ(a.id.variant(), QUuid::DCE);
}

TEST(SpaceNode, ParentIsWeak) {
    auto root = SpaceNode::make("r", "/r", SpaceNode::Kind::dir, 0, 0);
    auto child = SpaceNode::make("c", "/r/c", SpaceNode::Kind::dir, 5, 1);
    root->addChild(child);
    EXPECT_EQ(child->parent.lock(), root);
    // Drops the only strong reference to the root. If the child held its parent strongly, the two
    // would keep each other alive and lock would still return it.
    root.reset();
    EXPECT_EQ(child->parent.lock(), nullptr) << "a detached subtree outlives its parent";
    EXPECT_EQ(child->size, 5u);
}

TEST(VolumeScan, StartsEmpty) {
    auto before = std::chrono::system_clock::now();
    auto scan = VolumeScan::make("/", "Disk", SpaceNode::make("Disk", "/", SpaceNode::Kind::dir, 0, 0));
    EXPECT_TRUE(scan->top.empty());
    EXPECT_TRUE(scan->dupCandidates.empty());
    EXPECT_EQ(scan->media, MediaSummary{});
    EXPECT_GE(scan->finished, before);
    EXPECT_EQ(scan->usedAtScan, 0u);
    EXPECT_FALSE(scan->light);
}

TEST(SpaceNode, DateInvariants) {
    TempTree t;
    t.dir("v");
    t.dir("v/old");
    t.file("v/old/a", 10, 0, 0);  // at the epoch
    t.dir("v/mixed");
    t.file("v/mixed/f", 10, 0, 1'000);
    t.dir("v/mixed/newer");
    t.file("v/mixed/newer/g", 10, 0, 5'000);
    t.dir("v/mixed/Late.app");
    t.file("v/mixed/Late.app/x", 10, 0, 9'000);
    // Set after the file inside was made, because creating an entry updates the folder's own
    // modification time.
    t.setMtime("v/mixed/Late.app", 9'000);
    t.dir("v/onlypkg");
    t.dir("v/onlypkg/P.bundle");
    t.setMtime("v/onlypkg/P.bundle", 7'000);

    SpaceScanner s(linuxProfile(t.path("home")));
    SpaceScanner::Accum acc;
    auto root = s.scanDirectory(t.path("v"), nullptr, 0, acc);
    ASSERT_TRUE(root);
    // Holds plain pointers into nodes owned by root, so root must outlive the map.
    std::map<std::string, const SpaceNode*> byName;
    for (const auto& c : root->children) byName[std::string(c->name())] = c.get();
    EXPECT_FALSE(byName.at("old")->date) << "files at or before 1970 give no date";
    const SpaceNode* mixed = byName.at("mixed");
    // Candidates are 1'000 from the direct file, 5'000 from the subfolder and 9'000 from the
    // package. Counting the package would give 9'000.
    EXPECT_EQ(mixed->date, spaceDate(5'000)) << "a later subfolder wins; packages do not count";
    for (const auto& c : mixed->children) {
        if (c->kind == SpaceNode::Kind::package) {
            EXPECT_EQ(c->date, spaceDate(9'000)) << "a package has its own folder's time";
        }
        if (c->kind == SpaceNode::Kind::file) {
            EXPECT_EQ(c->date, spaceDate(1'000));
        }
    }
    // The package inside is dated 7'000, but that doesn't rise to the folder, which has no files
    // of its own.
    EXPECT_FALSE(byName.at("onlypkg")->date);
    EXPECT_FALSE(root->parent.lock());
}

}  // namespace
