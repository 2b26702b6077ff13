#include "space/media_summary.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

enum class MediaKind : uint8_t { none, photo, video, audio };

// Up to 8 lower-case bytes packed into one number: every extension in the sets fits.
constexpr size_t maxExtension = 8;
uint64_t packed(std::string_view lower) {
    uint64_t key = 0;
    std::memcpy(&key, lower.data(), lower.size());
    return key;
}

// The three sets as one sorted table, so that a file costs one binary search.
MediaKind kindOf(std::string_view lower) {
    static const std::vector<std::pair<uint64_t, MediaKind>> table = [] {
        std::vector<std::pair<uint64_t, MediaKind>> t;
        for (auto [set, kind] : {std::pair{&MediaSummary::photoExtensions(), MediaKind::photo},
                                 std::pair{&MediaSummary::videoExtensions(), MediaKind::video},
                                 std::pair{&MediaSummary::audioExtensions(), MediaKind::audio}}) {
            for (std::string_view ext : *set)
                if (ext.size() <= maxExtension) t.emplace_back(packed(ext), kind);
        }
        std::sort(t.begin(), t.end());
        return t;
    }();
    const uint64_t key = packed(lower);
    auto it = std::lower_bound(table.begin(), table.end(), key, [](const auto& e, uint64_t k) { return e.first < k; });
    return it != table.end() && it->first == key ? it->second : MediaKind::none;
}

}  // namespace

const std::unordered_set<std::string_view>& MediaSummary::photoExtensions() {
    static const std::unordered_set<std::string_view> set{
        "jpg", "jpeg", "heic", "heif", "hif", "png", "arw", "cr2", "cr3", "nef", "nrw",
        "raf", "rw2", "orf", "dng", "tif", "tiff", "srw", "pef", "x3f", "3fr", "iiq"};
    return set;
}

const std::unordered_set<std::string_view>& MediaSummary::videoExtensions() {
    static const std::unordered_set<std::string_view> set{
        "mp4", "mov", "mxf", "mts", "m2ts", "avi", "mkv", "insv", "360",
        "braw", "r3d", "crm", "m4v", "hevc", "wmv", "3gp", "lrf", "lrv"};
    return set;
}

const std::unordered_set<std::string_view>& MediaSummary::audioExtensions() {
    static const std::unordered_set<std::string_view> set{
        "wav", "bwf", "mp3", "m4a", "aac", "flac", "aif", "aiff", "caf", "ogg", "opus", "wma"};
    return set;
}

void MediaSummary::add(std::string_view extension, std::optional<SpaceDate> date, std::string_view name,
                       uint64_t size) {
    // No set holds an extension longer than this; longer ones are not media.
    if (extension.empty() || extension.size() > maxExtension) return;
    char buf[maxExtension];
    std::transform(extension.begin(), extension.end(), buf, [](char c) {
        return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    });
    switch (kindOf(std::string_view(buf, extension.size()))) {
    case MediaKind::photo:
        photos += 1;
        photoBytes += size;
        break;
    case MediaKind::video:
        videos += 1;
        videoBytes += size;
        break;
    case MediaKind::audio:
        audios += 1;
        audioBytes += size;
        break;
    case MediaKind::none:
        return;
    }
    if (date) {
        if (!first || *date < *first) first = date;
        if (!last || *date > *last) last = date;
    }
    if (size > largestBytes) {
        largestBytes = size;
        largestName = name;
    }
}

void MediaSummary::merge(const MediaSummary& other) {
    photos += other.photos;
    photoBytes += other.photoBytes;
    videos += other.videos;
    videoBytes += other.videoBytes;
    audios += other.audios;
    audioBytes += other.audioBytes;
    if (other.first && (!first || *other.first < *first)) first = other.first;
    if (other.last && (!last || *other.last > *last)) last = other.last;
    if (other.largestBytes > largestBytes) {
        largestBytes = other.largestBytes;
        largestName = other.largestName;
    }
}
