#pragma once
// What the self-test's write test must leave as it found it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/space/space_fixture.h"
#include "tests/support/files.h"

namespace selftest {

inline std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Somebody else's link at the test file's well-known name in `tree`'s "tmp",
// pointing at a file of ours.
class PlantedLink {
public:
    explicit PlantedLink(const TempTree& tree) : tree_(tree) {
        tree.dir("mine");
        std::ofstream(target()) << "keep me";
        tree.symlink(target(), "tmp/pelorin-selftest.bin");
    }
    std::string target() const { return tree_.path("mine/precious.txt"); }

    // The link is still the folder's only entry, and its target is unchanged.
    void expectUntouched() const {
        EXPECT_EQ(entries(tree_.path("tmp")), std::set<std::string>{"pelorin-selftest.bin"});
        struct stat st;
        ASSERT_EQ(::lstat(tree_.path("tmp/pelorin-selftest.bin").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(testsupport::readFile(target()), "keep me");
    }

private:
    const TempTree& tree_;
};

}  // namespace selftest
