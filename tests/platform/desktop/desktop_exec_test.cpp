// How an entry's Exec line becomes an argument vector.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/desktop/desktop_entries.h"

namespace {

using Argv = std::vector<std::string>;

TEST(DesktopExec, SplitsByTheEntryQuotingRules) {
    const struct {
        const char* exec;
        std::optional<Argv> argv;
    } cases[] = {
        {"gimp %U", Argv{"gimp"}},
        {"  app   a\tb  ", Argv{"app", "a", "b"}},
        {"\"/opt/My App/run\" --x", Argv{"/opt/My App/run", "--x"}},
        {"app \"say \\\"hi\\\"\" \"a\\\\b\" \"\\$HOME\" \"\\`x\\`\"", Argv{"app", "say \"hi\"", "a\\b", "$HOME", "`x`"}},
        {"app \"\" end", Argv{"app", "", "end"}},           // a quoted empty argument stays
        {"app pre\"mid dle\"post", Argv{"app", "premid dlepost"}},
        {"app %f %F %u %U %i %c %k %d %D %n %N %v %m", Argv{"app"}},  // field codes vanish
        {"app 100%% --n=%%i x%fy", Argv{"app", "100%", "--n=%i", "xy"}},
        {"app 50%", Argv{"app", "50%"}},                   // a lone % at the end is no field code
        {"app $(id) ;rm", Argv{"app", "$(id)", ";rm"}},     // no shell: plain text
        {"app \"open", std::nullopt},                       // unbalanced quote
        {"", std::nullopt},
        {"   %U", std::nullopt},
        {"\"\" arg", std::nullopt},                         // no program
    };
    for (const auto& c : cases) EXPECT_EQ(DesktopEntries::splitExec(c.exec), c.argv) << c.exec;
}

TEST(DesktopExec, FileEscapesComeBeforeTheQuoting) {
    // In the file a backslash inside a quoted argument is written twice over.
    const std::string text =
        "[Desktop Entry]\nType=Application\nName=X\n"
        "Exec=app \"a\\\\\\\\b\" \"say \\\\\"hi\\\\\"\" \"raw \\\"q\\\"\" tab\\tsep\nPath=/srv/work dir\n";
    auto e = DesktopEntries::parse(text, "x", "C");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->exec, "app");
    EXPECT_EQ(e->workingDirectory, "/srv/work dir");
    EXPECT_EQ(DesktopEntries::splitExec(e->execLine), (Argv{"app", "a\\b", "say \"hi\"", "raw \"q\"", "tab", "sep"}));
}

TEST(DesktopExec, ProgramsAreFoundOnlyThroughAbsoluteFolders) {
    setenv("PATH", "relative/bin:/nonexistent:/bin", 1);
    EXPECT_EQ(DesktopEntries::programPath("sh"), "/bin/sh");
    EXPECT_EQ(DesktopEntries::programPath("/usr/bin/env"), "/usr/bin/env");
    EXPECT_FALSE(DesktopEntries::programPath("./sh"));
    EXPECT_FALSE(DesktopEntries::programPath("bin/sh"));
    EXPECT_FALSE(DesktopEntries::programPath("no-such-program-here"));
    EXPECT_FALSE(DesktopEntries::programPath(""));
}

}  // namespace

namespace {

// A pipe named like an entry would block the loader, a link to /dev/zero would grow
// without end, an oversized file is not an entry: all are skipped, the rest load.
TEST(DesktopEntriesLoad, OnlyRegularFilesOfBoundedSizeAreRead) {
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("pelorin-entries-" + std::to_string(::getpid()));
    const fs::path apps = home / "applications";
    fs::create_directories(apps);
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Good\nExec=/usr/bin/true\n";
    std::ofstream(apps / "good.desktop") << entry;
    fs::create_symlink(apps / "good.desktop", apps / "linked.desktop");
    ASSERT_EQ(::mkfifo((apps / "pipe.desktop").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", apps / "zero.desktop");
    std::ofstream(apps / "large.desktop") << entry << "# " << std::string(DesktopEntries::maxEntryBytes, 'x') << "\n";
    std::ofstream(apps / "limit.desktop") << entry << std::string(DesktopEntries::maxEntryBytes - entry.size(), '\n');
    ASSERT_EQ(fs::file_size(apps / "limit.desktop"), uintmax_t(DesktopEntries::maxEntryBytes));
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (home / "none").c_str(), 1);

    std::vector<std::string> ids;
    for (const DesktopEntry& e : DesktopEntries::load()) ids.push_back(e.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"good", "limit", "linked"}));
    fs::remove_all(home);
}

}  // namespace
