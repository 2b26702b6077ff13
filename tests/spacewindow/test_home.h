#pragma once
// A temporary home folder for a whole test process. The app's safety rules and
// protected folders are built once, from the first home they see, so a test
// suite makes it before anything asks and removes it at its end. HOME,
// XDG_DATA_HOME (the Trash) and XDG_CONFIG_HOME point into it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/platform/storage/trash_test_support.h"

namespace spacetest {

struct TestHome {
    std::string root, home;

    static TestHome make(const char* tag) {
        TestHome t;
        t.root = trashtest::makeTempDir(tag);
        t.home = t.root + "/home";
        std::filesystem::create_directories(t.home + "/.local/share");
        ::setenv("HOME", t.home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (t.home + "/.local/share").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (t.home + "/.config").c_str(), 1);
        return t;
    }
    void remove() const {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

}  // namespace spacetest
