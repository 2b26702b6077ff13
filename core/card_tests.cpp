/*
 * Resolves a mount path to a block device through the mount table, then to a disk description, and
 * judges that. The camera test also needs a camera folder on the volume; the other goes by the
 * description's flags and words alone. isMemoryCard reads the description once and uses it for
 * both.
 */
#include "core/card_tests.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "platform/storage/mounts.h"

namespace {

std::string lower(std::string s) {
    // Takes unsigned char because std::tolower is undefined for negative values, which bytes above
    // 127 can be as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool isFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The path must equal the table's text: "/media/card/" does not find a mount listed as
// "/media/card".
std::optional<BlockDevice> volumeDevice(const std::string& mountPath) {
    auto table = readMountTable();
    if (!table) return std::nullopt;
    // The last mount at a path is the one in view.
    for (auto it = table->rbegin(); it != table->rend(); ++it)
        if (it->mountPath == mountPath) return blockDeviceOf(it->major, it->minor);
    return std::nullopt;
}

std::optional<DiskDescription> describeVolume(const std::string& mountPath) {
    auto device = volumeDevice(mountPath);
    if (!device) return std::nullopt;
    return describeDisk(*device);
}

bool isCameraCard(const std::string& mountPath, const std::optional<DiskDescription>& volume) {
    if (!volume) return false;
    // A flag the description lacks counts for nothing here: with deviceInternal unknown, the disk
    // must be ejectable or removable.
    const bool qualifies = (volume->deviceInternal && !*volume->deviceInternal) ||
                           (volume->mediaEjectable && *volume->mediaEjectable) ||
                           (volume->mediaRemovable && *volume->mediaRemovable);
    if (!qualifies) return false;
    const std::string base = mountPath == "/" ? "" : mountPath;
    const bool dcim = isFolder(base + "/DCIM");
    const bool m4root = isFolder(base + "/PRIVATE/M4ROOT");
    return dcim || m4root;
}

bool describesMemoryCard(const DiskDescription& d) {
    const std::string model = d.deviceModel.value_or("");
    const std::string protocol = d.deviceProtocol.value_or("");
    // Comes first, since a mounted disk image may also be flagged removable.
    if (lower(model + " " + protocol).find("disk image") != std::string::npos) return false;
    if (d.mediaRemovable.value_or(false)) {
        // Here an unknown deviceInternal counts as external, unlike in isCameraCard.
        if (!d.deviceInternal.value_or(false)) return true;
        if (d.mediaEjectable.value_or(false)) return true;
    }
    const std::string p = lower(protocol);
    // The short form is compared whole because "ssd" also contains "sd".
    if (p.find("secure digital") != std::string::npos || p == "sd") return true;
    std::string words;
    if (d.deviceModel) words = *d.deviceModel;
    if (d.mediaName) words = words.empty() ? *d.mediaName : words + " " + *d.mediaName;
    words = lower(words);
    for (const char* w : {"card", "reader", "sdxc", "sdhc", "microsd", "cfexpress", "compactflash", "xqd"})
        if (words.find(w) != std::string::npos) return true;
    return false;
}

bool isCameraCard(const std::string& mountPath) { return isCameraCard(mountPath, describeVolume(mountPath)); }

bool isMemoryCard(const std::string& mountPath) {
    const auto volume = describeVolume(mountPath);
    if (isCameraCard(mountPath, volume)) return true;
    return volume && describesMemoryCard(*volume);
}
