// The sample data of the documentation pictures: the start-up tree's sums and
// order, the verdicts its Linux places get, the two size sorts, the card scan.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/l10n.h"
#include "core/sampler.h"
#include "diagnostics/snapshot_samples.h"
#include "space/path_profile.h"
#include "space/safety_rules.h"
#include "space/scan_store.h"
#include "spacewindow/treemap_layout.h"
#include "tests/support/qt_app.h"

namespace {

// The tree builder and linuxProfile get the same home, so the rules judge paths that lie under the
// home they were made for.
const std::string home = "/home/ada";

// Searches direct children only, not deeper levels. The first match wins, and null means that no
// child has the name.
SpaceNodePtr child(const SpaceNodePtr& parent, const std::string& name) {
    for (const SpaceNodePtr& c : parent->children)
        if (c->name() == name) return c;
    return nullptr;
}

TEST(SnapshotSamples, SumsSizesAndCounts) {
    // Dates are whole seconds.
    using std::chrono::seconds, std::chrono::system_clock, std::chrono::time_point_cast;
    // The tree takes its names from this global while it is built, so the language is set first.
    // "Videos" and the lookup of "System & other" below depend on 1.
    L10n::language = 1;
    // The clock is read before and after the build, so the clip's date must fall between the two
    // readings less 12 days, however long the build takes. Both are cut to whole seconds like the
    // date itself: an uncut reading of 10.7 s would lie after a date cut to 10 s and fail the
    // lower bound.
    const auto before = time_point_cast<seconds>(system_clock::now());
    const SampleStartupTree t = sampleStartupTree(home);
    const auto after = time_point_cast<seconds>(system_clock::now());
    ASSERT_TRUE(t.root && t.movies && t.library);
    EXPECT_EQ(t.movies->name(), "Videos");
    EXPECT_EQ(t.library->name(), ".cache");
    EXPECT_EQ(t.movies->size, 727'400'000'000u);
    EXPECT_EQ(t.library->size, 134'000'000'000u);
    // The cells add up to the volume: "System & other" holds what the folders do not.
    const VolumeInfo volume = SnapshotSamples::startup();
    EXPECT_EQ(t.root->size, volume.total - volume.free);
    const SpaceNodePtr system = child(t.root, "System & other");
    ASSERT_TRUE(system);
    EXPECT_EQ(system->kind, SpaceNode::Kind::system);
    EXPECT_NEAR(double(system->size), 40.8e9, 1e3);
    // Counts are not summed up the tree: these three folders stay at 0, while a leaf such as the
    // clip has its own.
    for (const SpaceNodePtr& n : {t.root, t.movies, t.library}) EXPECT_EQ(n->files, 0) << n->name();
    EXPECT_EQ(t.root->path(), "/");
    EXPECT_EQ(t.root->children.size(), 10u);
    EXPECT_EQ(t.movies->children.size(), 7u);
    // A leaf: size and count from its gigabytes, dated 12 days ago.
    EXPECT_EQ(t.clip->size, 48'200'000'000u);
    // 48.2 GB at 30 files for each gigabyte gives 1446.
    EXPECT_EQ(t.clip->files, 1446);
    // The date is optional and is dereferenced below, so the test must stop here when it is
    // missing.
    ASSERT_TRUE(t.clip->date);
    // 12 days of 86,400 s each.
    const auto twelveDays = seconds(1'036'800);
    EXPECT_GE(*t.clip->date, before - twelveDays);
    EXPECT_LE(*t.clip->date, after - twelveDays);
    L10n::language = 0;
}

TEST(SnapshotSamples, ChildrenAreLargestFirstAndKnowTheirParent) {
    const SampleStartupTree t = sampleStartupTree(home);
    // The vector serves as the queue of a breadth-first walk: children are appended behind the
    // node being read, and the loop ends once no node adds more.
    std::vector<SpaceNodePtr> all{t.root};
    for (size_t i = 0; i < all.size(); ++i) {
        // Copied, not referenced: the push_back below may move the vector's storage and would
        // leave a reference dangling.
        const SpaceNodePtr node = all[i];
        for (size_t c = 0; c < node->children.size(); ++c) {
            // The parent link is weak, so it is locked first. The comparison is of pointers: the
            // child must point to this very node, not to an equal one.
            EXPECT_EQ(node->children[c]->parent.lock(), node);
            // Comparing neighbours is enough to prove the whole order. Equal sizes are allowed.
            if (c > 0) {
                EXPECT_GE(node->children[c - 1]->size, node->children[c]->size) << node->name();
            }
            all.push_back(node->children[c]);
        }
    }
    // The root is one of the 24.
    EXPECT_EQ(all.size(), 24u);
    // The largest child goes first; the disk image lies in the downloads folder.
    EXPECT_EQ(t.root->children.front(), t.movies);
    // The language is 0 here, so the downloads folder is looked up by its Chinese name.
    EXPECT_EQ(t.diskImage->parent.lock(), child(t.root, "下載"));
}

TEST(SnapshotSamples, SortsKeepTiesInOrder) {
    using Sizes = std::vector<std::pair<const char*, uint64_t>>;
    struct Case {
        Sizes sizes;
        const char* order;  // largest first, ties as given
    };
    // In the first case b and d tie at 9, and a, c and e at 5, so a stable sort gives b, d, a, c,
    // e. A sort that is not stable could swap the members of a tie. The last case checks that
    // empty lists are accepted.
    const Case cases[] = {
        {{{"a", 5}, {"b", 9}, {"c", 5}, {"d", 9}, {"e", 5}}, "bdace"},
        {{{"a", 1}, {"b", 2}, {"c", 3}}, "cba"},
        {{{"a", 7}, {"b", 7}}, "ab"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        std::vector<SpaceNodePtr> nodes;
        std::vector<BigFile> files;
        // Both lists are filled from the same sizes in the same order, so one expected string
        // serves for the two sorts.
        for (auto [name, size] : c.sizes) {
            nodes.push_back(SpaceNode::make(name, std::string("/") + name, SpaceNode::Kind::file, size, 1));
            files.push_back(BigFile::make(name, std::string("/") + name, size, std::nullopt));
        }
        sortNodesBySize(nodes);
        sortBigFilesBySize(files);
        // The names are single letters, so joined together they spell the order.
        std::string nodeOrder, fileOrder;
        for (const auto& n : nodes) nodeOrder += n->name();
        for (const auto& f : files) fileOrder += f.name;
        EXPECT_EQ(nodeOrder, c.order);
        EXPECT_EQ(fileOrder, c.order);
    }

    // The tree's builder sorts the same way.
    const SpaceNodePtr tied = sampleSpaceTree("t", "/t", SpaceNode::Kind::dir, 2,
                                              {sampleSpaceTree("x", "/t/x", SpaceNode::Kind::dir, 1),
                                               sampleSpaceTree("y", "/t/y", SpaceNode::Kind::dir, 1)});
    // Both children have size 1, so they must stay in the order given, x before y.
    EXPECT_EQ(tied->children[0]->name(), "x");
    EXPECT_EQ(tied->children[1]->name(), "y");
}

// In every language each node is named as its folder is (Linux folder names on
// Linux paths, in that language), "System & other" too, and the places keep
// their verdicts under the Linux rules.
TEST(SnapshotSamples, NamesAreTheFoldersOwnInEveryLanguage) {
    const SafetyRules linux = SafetyRules::forLinux(linuxProfile(home));
    // Keyed by node name, not path. "/usr" has its slash because a top-level folder is named by
    // its whole path. The names listed here are looked for in every language's tree.
    const std::map<std::string, Safety> verdicts{
        {"Proxies", Safety::app},
        {SnapshotSamples::previewFolderName, Safety::app},
        {"corvid", Safety::ok},
        {"kiln", Safety::ok},
        {"thumbnails", Safety::ok},
        {"org.handsync.HandSync", Safety::app},
        {"/usr", Safety::keep},
    };
    for (int language = 0; language < 6; ++language) {
        SCOPED_TRACE(language);
        L10n::language = language;
        const SampleStartupTree t = sampleStartupTree(home);
        // A copy of the root's children starts the walk, so appending deeper nodes leaves the tree
        // itself unchanged. The root is not checked.
        std::vector<SpaceNodePtr> nodes(t.root->children);
        std::set<std::string> names;
        size_t judged = 0;
        for (size_t i = 0; i < nodes.size(); ++i) {
            // This refers to the node, not to the vector's slot, so it stays valid when the
            // push_back below moves the vector. The tree keeps the node alive.
            const SpaceNode& n = *nodes[i];
            for (const SpaceNodePtr& c : n.children) nodes.push_back(c);
            names.insert(std::string(n.name()));
            const std::string path = n.path();
            // This node's name is a translated label and not the last part of a path, so it is
            // compared with the text table and skips the folder checks.
            if (n.kind == SpaceNode::Kind::system) {
                EXPECT_EQ(QString::fromStdString(std::string(n.name())), L10n::text("系統與其他"));
                continue;
            }
            // The search for a second slash starts at 1, past the leading one. "/usr" has none and
            // must be named "/usr", while "/home/ada/Videos" has more and must be named "Videos".
            if (path.starts_with("/") && path.find('/', 1) == std::string::npos) {
                EXPECT_EQ(n.name(), path) << "a top-level folder is named by its path";
            } else {
                EXPECT_EQ(n.name(), path.substr(path.rfind('/') + 1)) << path;
                EXPECT_TRUE(path.starts_with(home + "/")) << path;
            }
            // Names without an entry are passed over, so each match is counted to show that the
            // table was really used.
            if (const auto at = verdicts.find(std::string(n.name())); at != verdicts.end()) {
                EXPECT_EQ(safetyOfNode(n, linux).safety, at->second) << n.name();
                ++judged;
            }
        }
        // A listed name that is absent from the tree raises no failure in the loop. It shows here,
        // as a count of 6 instead of 7.
        EXPECT_EQ(judged, verdicts.size());
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& name) { return name.ends_with(".drp"); }))
            << "the editor's project file";
        // Checked through the tree's own pointer, because this folder's name changes with the
        // language and cannot be a key in the table.
        EXPECT_EQ(safetyOfNode(*t.movies, linux).safety, Safety::maybe);
    }
    L10n::language = 0;
    // The names differ by language: the English tree has no Chinese folder.
    L10n::language = 1;
    const SampleStartupTree en = sampleStartupTree(home);
    EXPECT_EQ(en.movies->path(), home + "/Videos");
    EXPECT_EQ(child(en.root, "Pictures")->path(), home + "/Pictures");
    EXPECT_EQ(child(en.root, "Downloads")->path(), home + "/Downloads");
    EXPECT_EQ(child(en.root, "Documents")->path(), home + "/Documents");
    L10n::language = 0;
}

TEST(SnapshotSamples, CardScanIsFreshAndStartupScanListsTwoFiles) {
    testsupport::qtApp<QApplication>("snapshot-samples");
    ScanStore store;
    // The card's result goes in before the start-up scan's, so the checks below also show that the
    // second result does not push out the first.
    store.setResult(sampleCardScan());
    L10n::language = 1;
    const SampleStartupTree t = sampleStartupTree(home);
    // The tree keeps the names it was built with: the paths below are still English although the
    // language is already back at 0.
    L10n::language = 0;
    const VolumeScanPtr startup = sampleStartupScan(t);
    store.setResult(startup);
    EXPECT_TRUE(store.isFresh(SnapshotSamples::cameraCard()));
    const VolumeScanPtr card = store.result(SnapshotSamples::cameraCard().id.toStdString());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->root->size, 89'600'000'000u);
    EXPECT_EQ(card->media.photos, 342);
    EXPECT_EQ(card->media.videos, 58);

    ASSERT_EQ(startup->top.size(), 2u);
    EXPECT_EQ(startup->top[0].path, home + "/Downloads/vm-disk.qcow2");
    EXPECT_EQ(startup->top[1].name, "C0012.MXF");
    // Pointer equality: the scan shares the tree passed to it and does not copy it.
    EXPECT_EQ(startup->root, t.root);
    EXPECT_TRUE(store.scanning().empty());
}

TEST(SnapshotSamples, SamplersPublishTheGivenVolumes) {
    testsupport::qtApp<QApplication>("snapshot-samples");
    Snapshot base;
    base.cpuTotal = 12;
    // The volumes come from the list and the other readings from the base, so the checks look for
    // one value of each kind.
    auto sampler = sampleSampler(base, {SnapshotSamples::startupWithSnapshots()});
    ASSERT_EQ(sampler->snap().volumes.size(), 1u);
    EXPECT_EQ(sampler->snap().volumes[0].snapshots, 3);
    EXPECT_EQ(sampler->latest().cpuTotal, 12);
}

}  // namespace
