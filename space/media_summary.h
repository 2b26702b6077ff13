#pragma once
// Photo, video and audio totals of a scan.
#include "space/space_date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

struct MediaSummary {
    int64_t photos = 0;
    uint64_t photoBytes = 0;
    int64_t videos = 0;
    uint64_t videoBytes = 0;
    std::optional<SpaceDate> first;  // earliest creation time of a counted file
    std::optional<SpaceDate> last;   // latest
    std::string largestName;         // bytes of the entry name
    uint64_t largestBytes = 0;
    int64_t audios = 0;
    uint64_t audioBytes = 0;

    // Lower-case extensions without the dot; built once, read from any thread.
    static const std::unordered_set<std::string_view>& photoExtensions();
    static const std::unordered_set<std::string_view>& videoExtensions();
    static const std::unordered_set<std::string_view>& audioExtensions();

    // Counts one file; `extension` in any letter case, `date` its creation time.
    void add(std::string_view extension, std::optional<SpaceDate> date, std::string_view name, uint64_t size);
    // Folds another branch's totals into this one.
    void merge(const MediaSummary& other);

    bool operator==(const MediaSummary&) const = default;
};
