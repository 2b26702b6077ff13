#include "app/entry_dispatch.h"

#include <algorithm>
#include <optional>

namespace {

bool has(const std::vector<std::string>& args, const char* flag) {
    return std::find(args.begin(), args.end(), flag) != args.end();
}

// The argument after the flag's first occurrence.
std::optional<std::string> followingArgument(const std::vector<std::string>& args, const char* flag) {
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
    return *std::next(it);
}

}  // namespace

EntryChoice chooseEntry(const std::vector<std::string>& args) {
    if (auto report = followingArgument(args, "--scantest")) return {EntryMode::scanTest, *report};
    if (has(args, "--selftest")) return {EntryMode::selfTest, {}};
    if (has(args, "--bench")) return {EntryMode::bench, {}};
    if (auto folder = followingArgument(args, "--snapshot")) return {EntryMode::snapshots, *folder};
    return {EntryMode::application, {}};
}
