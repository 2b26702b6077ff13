#include "space/media_summary.h"

#include <algorithm>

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
    constexpr size_t maxLength = 8;
    if (extension.empty() || extension.size() > maxLength) return;
    char buf[maxLength];
    std::transform(extension.begin(), extension.end(), buf, [](char c) {
        return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    });
    std::string_view lower(buf, extension.size());

    if (photoExtensions().count(lower)) {
        photos += 1;
        photoBytes += size;
    } else if (videoExtensions().count(lower)) {
        videos += 1;
        videoBytes += size;
    } else if (audioExtensions().count(lower)) {
        audios += 1;
        audioBytes += size;
    } else {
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
