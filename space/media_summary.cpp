/*
 * Sorts files into photos, videos and audio by extension and keeps running counts, byte sums, a
 * date range and the largest file. An extension is packed into a 64-bit key and looked up in a
 * hash table that is built from the three extension sets on the first lookup and only read
 * afterwards. Summaries filled separately can be folded together; neither adding nor merging takes
 * a lock, so one summary needs one writer at a time.
 */
#include "space/media_summary.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// The value-initialised kinds of empty table slots are none because it comes first.
enum class MediaKind : uint8_t { none, photo, video, audio };

// Up to 8 lower-case bytes packed into one number, the first in the lowest byte: every
// extension in the sets fits.
constexpr size_t maxExtension = 8;
// Takes at most 8 bytes, since a ninth would shift by 64, which is undefined. "JPG" and "jpg" both
// give 0x67706A.
uint64_t packedLower(std::string_view ext) {
    uint64_t key = 0;
    for (size_t i = 0; i < ext.size(); ++i) {
        const char c = ext[i];
        // The uint8_t cast keeps a byte above 0x7F from sign-extending over the bytes after it.
        key |= uint64_t(uint8_t(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)) << (8 * i);
    }
    return key;
}

// The three sets as one open-addressed table of packed keys: a file costs a hash and a
// probe or two (no key is 0, an extension is never empty).
MediaKind kindOf(uint64_t key) {
    constexpr size_t slots = 256;
    struct Table {
        std::array<uint64_t, slots> keys{};
        std::array<MediaKind, slots> kinds{};
    };
    // The top 8 bits of the product give 0 to 255, so the shift must change along with the slot
    // count.
    const auto slotOf = [](uint64_t k) { return size_t((k * 0x9E3779B97F4A7C15ull) >> 56); };
    static const Table table = [&] {
        Table t;
        for (auto [set, kind] : {std::pair{&MediaSummary::photoExtensions(), MediaKind::photo},
                                 std::pair{&MediaSummary::videoExtensions(), MediaKind::video},
                                 std::pair{&MediaSummary::audioExtensions(), MediaKind::audio}}) {
            for (std::string_view ext : *set) {
                if (ext.size() > maxExtension) continue;
                const uint64_t k = packedLower(ext);
                size_t i = slotOf(k);
                while (t.keys[i] != 0 && t.keys[i] != k) i = (i + 1) % slots;
                t.keys[i] = k;
                // An extension listed in two sets would take the kind of the later one.
                t.kinds[i] = kind;
            }
        }
        return t;
    }();
    // Ends because the 52 keys leave most of the 256 slots empty.
    for (size_t i = slotOf(key);; i = (i + 1) % slots) {
        if (table.keys[i] == key) return table.kinds[i];
        if (table.keys[i] == 0) return MediaKind::none;
    }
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
    switch (kindOf(packedLower(extension))) {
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
    // Reached by media files only; an undated one still counts but leaves the range alone.
    if (date) {
        if (!first || *date < *first) first = date;
        if (!last || *date > *last) last = date;
    }
    // On a tie the earlier file stays, and an empty file never gets named.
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
    // On a tie this summary's name stays, so the merge order can decide which name is kept.
    if (other.largestBytes > largestBytes) {
        largestBytes = other.largestBytes;
        largestName = other.largestName;
    }
}
