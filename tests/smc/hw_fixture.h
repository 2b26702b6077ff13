#pragma once
// A private copy of a fixture sysfs tree (the backends write into it).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/files.h"

namespace hwtest {

namespace fs = std::filesystem;

struct TreeCopy {
    explicit TreeCopy(const std::string& name) {
        char tmpl[] = "/tmp/pelorin-hw-XXXXXX";
        root = mkdtemp(tmpl);
        if (!name.empty())
            fs::copy(fs::path(PELORIN_FIXTURES) / name, root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // Checkouts may leave group-writable files; the fan table must not be.
        if (fs::exists(root / "etc/pelorin/fans.conf")) ::chmod((root / "etc/pelorin/fans.conf").c_str(), 0644);
    }
    ~TreeCopy() { fs::remove_all(root); }

    std::string read(const std::string& path) const {
        std::string t = testsupport::readFile(root / path.substr(1));
        while (!t.empty() && t.back() == '\n') t.pop_back();
        return t;
    }

    fs::path root;
};

}  // namespace hwtest
