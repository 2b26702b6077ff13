/*
 * Picks the start mode from the command line by testing flags in a fixed order, and separately
 * checks whether a display can be reached, which main does only for the application mode.
 */
#include "app/entry_dispatch.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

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
    // This order decides when flags are mixed, not their order on the line: "--snapshot --bench"
    // gives bench.
    if (auto report = followingArgument(args, "--scantest")) return {EntryMode::scanTest, *report};
    if (has(args, "--selftest")) return {EntryMode::selfTest, {}};
    if (has(args, "--bench")) return {EntryMode::bench, {}};
    if (auto folder = followingArgument(args, "--snapshot")) return {EntryMode::snapshots, *folder};
    return {EntryMode::application, {}};
}

bool displayUsable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) {
        // Cuts off platform options after a colon; without one, find gives npos and the whole name
        // stays.
        const std::string_view name = std::string_view(platform).substr(0, std::string_view(platform).find(':'));
        if (name != "xcb") return true;
    }
    // xcb_connect returns an object even on failure, so it is disconnected either way.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool usable = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return usable;
}
