// Node names and paths kept as folder paths shared by the items below them.
#include "space/node_arena.h"
#include "space/space_node.h"
#include "space/space_scanner.h"
#include "space/volume_scan.h"
#include "space_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Kind = SpaceNode::Kind;

// Each case in arena storage and on the general heap.
class NodePaths : public testing::TestWithParam<bool> {
protected:
    // A null arena asks for the general heap, so each test body is written once and the parameter
    // alone picks the storage.
    NodeArena* arena() { return GetParam() ? arena_.get() : nullptr; }
    // Held by pointer so that a test can end the arena partway with reset(). After that arena()
    // gives null in both runs, and a node made later would land on the heap without notice, so
    // make every node first.
    std::unique_ptr<NodeArena> arena_ = std::make_unique<NodeArena>();
};

TEST_P(NodePaths, ToldByTheFolderAsTheWalkSpellsThem) {
    struct Case {
        const char* top;      // the walk's starting folder, as given
        const char* folder;   // a folder in it
        // All three follow from one join: with "/v" and "d" the folder is "/v/d", its file adds
        // "/f", and the others node adds only the slash.
        const char* expectFolder, *expectFile, *expectOthers;
    };
    const Case cases[] = {
        {"/", "usr", "/usr", "/usr/f", "/usr/"},
        {"/v", "d", "/v/d", "/v/d/f", "/v/d/"},
        {"rel", "d", "rel/d", "rel/d/f", "rel/d/"},
        {"/v/", "d", "/v//d", "/v//d/f", "/v//d/"},  // as the walk joins a root given with a slash
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        auto top = SpaceNode::makeFolder(arena(), nullptr, c.top, "Top");
        auto folder = SpaceNode::makeFolder(arena(), top->folderPath(), c.folder, c.folder);
        auto file = SpaceNode::makeItem(arena(), *folder->folderPath(), "f", "f", Kind::file, 1, 1);
        // The empty component leaves the path ending in a slash; the display name is passed apart
        // and stays out of the path.
        auto others = SpaceNode::makeItem(arena(), *folder->folderPath(), {}, "3 smaller files", Kind::others, 1, 3);
        EXPECT_EQ(top->path(), c.top);
        EXPECT_EQ(top->name(), "Top");
        EXPECT_EQ(folder->path(), c.expectFolder);
        EXPECT_EQ(file->path(), c.expectFile);
        EXPECT_EQ(file->name(), "f");
        EXPECT_EQ(others->path(), c.expectOthers);
        EXPECT_EQ(others->name(), "3 smaller files");
        EXPECT_EQ(file->folderPath(), nullptr) << "only folders hand out their path";
    }
    // Directly in "/": no doubled slash, and the others node's path is "/" itself.
    auto root = SpaceNode::makeFolder(arena(), nullptr, "/", "/");
    EXPECT_EQ(SpaceNode::makeItem(arena(), *root->folderPath(), "f", "f", Kind::file, 1, 1)->path(), "/f");
    EXPECT_EQ(SpaceNode::makeItem(arena(), *root->folderPath(), {}, "x", Kind::others, 1, 1)->path(), "/");
}

TEST_P(NodePaths, AHeldNodeKeepsItsPathAndNameWhenEverythingAboveIsGone) {
    // Declared outside the block so that these are the only references the test still holds once
    // it ends.
    SpaceNodePtr file, folder;
    {
        auto top = SpaceNode::makeFolder(arena(), nullptr, "/v", "Vol");
        SpaceNodePtr at = top;
        for (const char* name : {"a", "b", "c"}) {
            // Each folder takes its parent's shared path before `at` moves on, so the last one
            // carries the chain /v, a, b, c.
            auto next = SpaceNode::makeFolder(arena(), at->folderPath(), name, name);
            at->addChild(next);
            at = next;
        }
        folder = at;
        file = SpaceNode::makeItem(arena(), *at->folderPath(), "movie.mov", "movie.mov", Kind::file, 9, 1);
        at->addChild(file);
        // The tree goes, and with it every node above; the scan's storage too.
    }
    // In the arena run the nodes must outlive the arena object itself; in the heap run the arena
    // was never used and this changes nothing.
    arena_.reset();
    EXPECT_EQ(folder->parent.lock(), nullptr);
    EXPECT_EQ(folder->path(), "/v/a/b/c");
    EXPECT_EQ(folder->name(), "c");
    EXPECT_EQ(file->path(), "/v/a/b/c/movie.mov");
    EXPECT_EQ(file->name(), "movie.mov");
    // Only the link above the held folder is broken: `folder` is still alive here, so the file's
    // weak parent still locks.
    EXPECT_EQ(file->parent.lock(), folder);
    // With the folder node let go as well, the file's path has to come from the folder path it
    // shares, not from walking up its parents.
    folder.reset();
    EXPECT_EQ(file->path(), "/v/a/b/c/movie.mov");
}

TEST_P(NodePaths, ANewNameLeavesThePathAsItWas) {
    auto top = SpaceNode::makeFolder(arena(), nullptr, "/v", "Vol");
    auto folder = SpaceNode::makeFolder(arena(), top->folderPath(), "Desktop", "Desktop");
    auto file = SpaceNode::makeItem(arena(), *folder->folderPath(), "report.pdf", "report.pdf", Kind::file, 1, 1);
    folder->setName("桌面");
    file->setName(file->name().substr(0, 6));  // a part of its own name
    arena_.reset();
    EXPECT_EQ(folder->name(), "桌面");
    EXPECT_EQ(folder->path(), "/v/Desktop");
    EXPECT_EQ(file->name(), "report");
    EXPECT_EQ(file->path(), "/v/Desktop/report.pdf");
    // An empty name is a valid name: name() must not fall back to the last path component.
    file->setName({});
    EXPECT_EQ(file->name(), "");
    EXPECT_EQ(file->path(), "/v/Desktop/report.pdf");
}

INSTANTIATE_TEST_SUITE_P(Storage, NodePaths, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "arena" : "heap"; });

TEST(NodePaths, ANodeMadeWholeKeepsItsOwnBytes) {
    std::string name = "clip.mov", path = "/v/clip.mov";
    auto n = SpaceNode::make(name, path, Kind::file, 1, 1);
    // Overwrites the sources at the same length, so a node that had kept a view of the caller's
    // buffers would now read '#' characters.
    name.assign(name.size(), '#');
    path.assign(path.size(), '#');
    EXPECT_EQ(n->name(), "clip.mov");
    EXPECT_EQ(n->path(), "/v/clip.mov");
    auto synthetic = SpaceNode::make("System", "", Kind::system, 1, 0);
    EXPECT_EQ(synthetic->path(), "");
}

TEST(NodePaths, ADeepNodeOfALightenedScanKeepsItsPath) {
    TempTree t;
    t.dir("v");
    t.dir("v/a");
    t.dir("v/a/b");
    t.file("v/a/b/f", 4096);
    SpaceNodePtr b, f;
    {
        // Held by pointer so that it can be destroyed before lighten(), which then has to work
        // without its scanner.
        auto scanner = std::make_unique<SpaceScanner>(linuxProfile(t.path("home")));
        SpaceVolume v;
        v.id = t.path("v");
        v.name = "Vol";
        VolumeScanPtr scan = scanner->scanVolume(v);
        ASSERT_TRUE(scan);
        ASSERT_EQ(scan->root->children.size(), 1u);
        const SpaceNodePtr a = scan->root->children[0];
        ASSERT_EQ(a->children.size(), 1u);
        b = a->children[0];
        ASSERT_EQ(b->children.size(), 1u);
        f = b->children[0];
        scanner.reset();
        scan->lighten();
    }
    EXPECT_EQ(b->parent.lock(), nullptr);
    EXPECT_EQ(b->path(), t.path("v/a/b"));
    EXPECT_EQ(f->path(), t.path("v/a/b/f"));
    EXPECT_EQ(f->name(), "f");
}

// A closed window keeps a lightened scan: its kept nodes are copies, so not one
// chunk of the scan's node storage may stay mapped once the scanner is gone.
TEST(NodePaths, ALightenedScanKeepsNoChunkOfItsStorage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's build makes its nodes on the general heap";
#endif
    TempTree t;
    t.dir("v");
    for (int d = 0; d < 40; ++d) {
        const std::string folder = "v/d" + std::to_string(d);
        t.dir(folder);
        t.dir(folder + "/sub");
        // Odd numbers go to sub and even ones to the folder itself, 125 each; over 40 folders that
        // makes 10,000 files.
        for (int f = 0; f < 250; ++f) t.file(folder + (f % 2 ? "/sub/" : "/") + "file-" + std::to_string(f), 0);
    }
    // Later counts are compared with this one rather than with zero, since chunks are counted for
    // the whole process.
    const int64_t before = NodeArena::chunksMapped();
    VolumeScanPtr scan = scanOther(t, "v");
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->root->files, 40 * 250);
    EXPECT_GT(NodeArena::chunksMapped(), before);
    scan->lighten();
    EXPECT_EQ(scan->root->children.size(), 40u);
    EXPECT_EQ(NodeArena::chunksMapped(), before);
}

}  // namespace
