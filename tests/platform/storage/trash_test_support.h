#pragma once
// Temporary home and data folders for the Trash tests, and small file helpers.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/support/files.h"

namespace trashtest {

inline std::string makeTempDir(const char* tag) {
    std::string templ = std::string("/tmp/pelorin-") + tag + "-XXXXXX";
    char* made = ::mkdtemp(templ.data());
    return made ? std::string(made) : std::string();
}

inline void writeFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

using testsupport::readFile;

inline bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Entry names of a folder (bytes), empty when it does not exist.
inline std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") out.insert(n);
        }
        ::closedir(d);
    }
    return out;
}

// HOME and XDG_DATA_HOME point into one temporary folder for the test's life.
class TrashEnv : public ::testing::Test {
protected:
    void SetUp() override {
        root = makeTempDir("trash");
        ASSERT_FALSE(root.empty());
        home = root + "/home";
        data = home + "/.local/share";
        work = home + "/work";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(work);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        trash = data + "/Trash";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root, home, data, work, trash;
};

}  // namespace trashtest
