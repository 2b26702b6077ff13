/*
 * Lets a test change system files through write and remove without touching the stored fixture.
 * The SysRoot prefix is static, so only one such tree can be in force at a time.
 */
#pragma once
// A writable copy of a fixture tree under a temporary folder, made the SysRoot
// prefix for the life of the object.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/sysroot.h"

class FixtureTree {
public:
    explicit FixtureTree(const std::string& fixture) {
        char tmpl[] = "/tmp/pelorin-tree-XXXXXX";
        root_ = mkdtemp(tmpl);
        // Without a fixture name the tree starts as a bare folder.
        if (!fixture.empty())
            std::filesystem::copy(std::string(PELORIN_FIXTURES) + "/" + fixture, root_,
                                  std::filesystem::copy_options::recursive);
        SysRoot::setPrefixForTesting(root_);
    }
    ~FixtureTree() {
        SysRoot::setPrefixForTesting("");
        std::filesystem::remove_all(root_);
    }
    // The path is joined to the root by plain concatenation, so it must begin with a slash.
    void write(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(root_ + path).parent_path());
        std::ofstream(root_ + path, std::ios::trunc) << text;
    }
    void remove(const std::string& path) const { std::filesystem::remove_all(root_ + path); }
    const std::string& root() const { return root_; }

private:
    std::string root_;
};
