// The command-line dispatch as a table: argument vector in, mode and its argument out.
#include "app/entry_dispatch.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    // Printed when a check fails, to tell which row it was.
    const char* what;
    std::vector<std::string> args;  // after the program path
    // The argument is empty for modes that take none.
    EntryChoice expected;
};

// The rows fix an order that does not depend on position: scan test, self-test, bench, snapshots,
// and the application when nothing else applies. Scan test and snapshots count only if another
// argument follows, whatever it is; otherwise the search goes on, so "--bench --scantest" gives
// bench.
const Case cases[] = {
    {"no arguments start the application", {}, {EntryMode::application, ""}},
    {"scan test with its file", {"--scantest", "out.txt"}, {EntryMode::scanTest, "out.txt"}},
    {"self-test", {"--selftest"}, {EntryMode::selfTest, ""}},
    {"bench", {"--bench"}, {EntryMode::bench, ""}},
    {"snapshots with their folder", {"--snapshot", "/tmp/pics"}, {EntryMode::snapshots, "/tmp/pics"}},
    {"self-test before a scan test without its file", {"--selftest", "--scantest"}, {EntryMode::selfTest, ""}},
    {"scan test before self-test", {"--scantest", "r.txt", "--selftest"}, {EntryMode::scanTest, "r.txt"}},
    {"snapshot alone starts the application", {"--snapshot"}, {EntryMode::application, ""}},
    {"scan test last falls through to bench", {"--bench", "--scantest"}, {EntryMode::bench, ""}},
    {"the argument after the first occurrence", {"--scantest", "a.txt", "--scantest", "b.txt"}, {EntryMode::scanTest, "a.txt"}},
    {"a flag can be the following argument", {"--scantest", "--bench"}, {EntryMode::scanTest, "--bench"}},
    {"flags anywhere on the line", {"-recordDemo", "/tmp/d", "--snapshot", "pics"}, {EntryMode::snapshots, "pics"}},
    {"self-test before bench", {"--bench", "--selftest"}, {EntryMode::selfTest, ""}},
    {"bench before snapshots", {"--snapshot", "pics", "--bench"}, {EntryMode::bench, ""}},
    {"case matters", {"--ScanTest", "x", "--SELFTEST"}, {EntryMode::application, ""}},
    {"whole arguments only", {"--scantest=out.txt", "--bench2"}, {EntryMode::application, ""}},
    {"an empty path is still a path", {"--scantest", ""}, {EntryMode::scanTest, ""}},
};

TEST(EntryDispatch, ChoosesTheFirstModeThatApplies) {
    for (const Case& c : cases) {
        // The first element is the program path, which the rows leave out. Without it the first
        // flag of a row would stand in the program's place.
        std::vector<std::string> args{"/usr/bin/pelorin"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const EntryChoice got = chooseEntry(args);
        // Compared as int so that a failure prints plain numbers for the modes.
        EXPECT_EQ(int(got.mode), int(c.expected.mode)) << c.what;
        EXPECT_EQ(got.argument, c.expected.argument) << c.what;
    }
}

}  // namespace
