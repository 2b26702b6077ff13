// Each folder includes only the folders below it: platform, smc, core, space, kit,
// services, the views (panel, settings, spacewindow), then the top (app, diagnostics).
// The tool links no Qt and sees only smc and platform.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folders of one rank may include each other (the views, the top).
const std::map<std::string, int> kRank = {
    {"platform", 0}, {"smc", 1},      {"core", 2},        {"space", 3},       {"kit", 4},
    {"services", 5}, {"panel", 6},    {"settings", 6},    {"spacewindow", 6}, {"app", 7},
    {"diagnostics", 7},
};
// A folder listed here may include just the folders in its set, whatever their rank. As "tool" has
// no rank, no other folder may include it either.
const std::map<std::string, std::set<std::string>> kOnly = {{"tool", {"tool", "smc", "platform"}}};

bool allowed(const std::string& from, const std::string& to) {
    if (from == to) return true;
    if (auto only = kOnly.find(from); only != kOnly.end()) return only->second.count(to) > 0;
    auto f = kRank.find(from), t = kRank.find(to);
    // A folder in neither table, such as tests, is refused, so a new source folder needs a rank
    // before others can include it.
    if (f == kRank.end() || t == kRank.end()) return false;
    // An equal rank is accepted only from 6 up: panel may include settings (6 and 6), services may
    // not include panel (5 and 6). Two different folders sharing a rank below 6 would be kept
    // apart.
    return t->second <= f->second && (t->second < f->second || f->second >= 6);
}

// "file:line: includes "x/y.h"" for every include of a folder above the file's own.
std::vector<std::string> violations(const fs::path& root) {
    // Only quoted includes with a folder in front are matched, and the first folder is captured.
    // System headers in angle brackets and quoted names without a slash are passed over.
    static const std::regex include(R"(^\s*#\s*include\s*"([A-Za-z_]+)/[^"]*")");
    std::vector<std::string> out;
    std::vector<std::string> folders;
    for (const auto& [name, rank] : kRank) folders.push_back(name);
    for (const auto& [name, only] : kOnly) folders.push_back(name);
    for (const auto& folder : folders) {
        // Missing folders are skipped, which lets the test below build a small tree with only some
        // of them.
        if (!fs::is_directory(root / folder)) continue;
        // Files in subfolders are judged by their top folder, so services/alerts has the rank of
        // services.
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
            std::ifstream in(entry.path());
            std::string line;
            for (int n = 1; std::getline(in, line); ++n) {
                std::smatch m;
                if (std::regex_search(line, m, include) && !allowed(folder, m[1].str()))
                    out.push_back(fs::relative(entry.path(), root).string() + ":" + std::to_string(n) +
                                  ": includes \"" + m[1].str() + "/…\"");
            }
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // violations() reads it.
    std::ofstream(p) << text;
}

}  // namespace

TEST(Layers, NoFolderIncludesAHigherOne) {
    const auto found = violations(PELORIN_SOURCE_DIR);
    EXPECT_TRUE(found.empty()) << joined(found);
}

TEST(Layers, AHigherIncludeIsNamedByFileAndLine) {
    // The process id keeps parallel runs apart, and the removal that follows clears anything left
    // by an earlier process with the same id.
    const fs::path root = fs::temp_directory_path() / ("layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    write(root / "core/a.cpp", "#include \"core/a.h\"\n#include \"platform/x.h\"\n#include \"app/delegate.h\"\n");
    write(root / "services/alerts/b.h", "#pragma once\n#include \"panel/view.h\"\n");
    // This file must give no line: spacewindow shares rank 6 with panel, and services is below it.
    write(root / "panel/c.cpp", "#include \"spacewindow/map.h\"\n#include \"services/b.h\"\n");
    write(root / "tool/d.cpp", "#include \"smc/smc.h\"\n#include \"core/prefs.h\"\n");
    write(root / "diagnostics/e.cpp", "#include \"app/delegate.h\"\n");
    // The first include is allowed, as app and diagnostics share the top rank. The second is
    // reported because tests is in neither table.
    write(root / "app/f.cpp", "#include \"diagnostics/modes.h\"\n#include \"tests/x.h\"\n");
    auto found = violations(root);
    // Directory iteration has no fixed order, so the lines are sorted before they are compared
    // with the expected text.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(joined(found),
              "app/f.cpp:2: includes \"tests/…\"\n"
              "core/a.cpp:3: includes \"app/…\"\n"
              "services/alerts/b.h:2: includes \"panel/…\"\n"
              "tool/d.cpp:2: includes \"core/…\"\n");
    fs::remove_all(root);
}
