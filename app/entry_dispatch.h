#pragma once
// What the program does with its command line: one of the diagnostic modes, or
// the menu-bar application.
#include <string>
#include <vector>

enum class EntryMode { scanTest, selfTest, bench, snapshots, application };

struct EntryChoice {
    EntryMode mode = EntryMode::application;
    std::string argument;  // the report file of scanTest, the folder of snapshots

    bool operator==(const EntryChoice&) const = default;
};

// `args` is the whole argument vector, program path first. Arguments are
// compared whole and case-sensitively; a flag that needs a following argument
// and has none is passed over.
EntryChoice chooseEntry(const std::vector<std::string>& args);
