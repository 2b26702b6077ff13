/*
 * Gathers facts about a block device from sysfs and the udev database. blockDeviceOf turns device
 * numbers into a name and its whole disk, and describeDisk and fileSystemLabel work from that
 * result. The I/O counters need only the disk's name and come from files that a
 * DiskIoCounterSource holds between reads.
 */
#include "platform/storage/disk_description.h"

#include <algorithm>
#include <cctype>

#include "platform/system/proc_stats.h"
#include "platform/system/sysroot.h"

namespace {

std::string numberPair(unsigned major, unsigned minor) { return std::to_string(major) + ":" + std::to_string(minor); }

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "E:KEY=value" lines of the udev database entry of the device.
std::optional<std::string> udevProperty(const BlockDevice& d, std::string_view key) {
    auto text = SysRoot::readFile("/run/udev/data/b" + numberPair(d.major, d.minor), 1 << 20);
    if (!text) return std::nullopt;
    // The "=" belongs to the prefix, so ID_FS_LABEL does not match a line for ID_FS_LABEL_ENC.
    const std::string prefix = "E:" + std::string(key) + "=";
    size_t pos = 0;
    while (pos < text->size()) {
        size_t nl = text->find('\n', pos);
        std::string_view line(text->data() + pos, (nl == std::string::npos ? text->size() : nl) - pos);
        if (line.substr(0, prefix.size()) == prefix) return std::string(line.substr(prefix.size()));
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return std::nullopt;
}

bool startsWith(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }

// Treats an empty value as absent, so that a fallback or a missing fact takes its place.
std::optional<std::string> nonEmpty(std::optional<std::string> s) {
    if (s && s->empty()) return std::nullopt;
    return s;
}

}  // namespace

std::optional<BlockDevice> blockDeviceOf(unsigned major, unsigned minor) {
    const std::string link = "/sys/dev/block/" + numberPair(major, minor);
    auto target = SysRoot::readLink(link);
    if (!target) return std::nullopt;
    BlockDevice d;
    d.major = major;
    d.minor = minor;
    d.name = baseName(*target);
    // The name becomes part of further sysfs paths, so one that is not plain is refused here, as
    // is the disk's below.
    if (!isPlainName(d.name)) return std::nullopt;
    d.disk = d.name;
    if (SysRoot::exists("/sys/class/block/" + d.name + "/partition")) {
        // .../block/sdb/sdb1: the parent folder is the disk.
        std::string parent = target->substr(0, target->rfind('/'));
        d.disk = baseName(parent);
        if (!isPlainName(d.disk)) return std::nullopt;
    }
    return d;
}

DiskDescription describeDisk(const BlockDevice& device) {
    DiskDescription desc;
    const std::string& disk = device.disk;
    const std::string sys = "/sys/block/" + disk;
    const bool removable = SysRoot::readInt(sys + "/removable").value_or(0) == 1;
    const auto path = SysRoot::readLink("/sys/class/block/" + disk).value_or("");
    // udev is asked about the device's own numbers, which may be a partition's, while the sysfs
    // paths above name the whole disk.
    auto bus = udevProperty(device, "ID_BUS");
    const bool usb = path.find("/usb") != std::string::npos || bus == "usb";

    desc.deviceModel = nonEmpty(SysRoot::readLine(sys + "/device/model"));
    if (!desc.deviceModel) desc.deviceModel = nonEmpty(udevProperty(device, "ID_MODEL"));

    // Decided by name before the bus is looked at, and replaces any model found above.
    if (startsWith(disk, "loop")) {
        // Mounted disk images.
        desc.deviceModel = "Disk Image";
        desc.deviceProtocol = "Disk Image";
        desc.deviceInternal = false;
        desc.mediaRemovable = false;
        desc.mediaEjectable = true;
        return desc;
    }
    // A type that cannot be read also differs from "MMC", so such a disk is described as an SD
    // card. eMMC goes on to the general rules below.
    if (startsWith(disk, "mmcblk") && SysRoot::readLine(sys + "/device/type") != "MMC") {
        // An SD card in a built-in slot (soldered eMMC storage reads type "MMC").
        desc.deviceProtocol = "Secure Digital";
        desc.mediaName = nonEmpty(SysRoot::readLine(sys + "/device/name"));
        desc.deviceInternal = true;
        desc.mediaRemovable = true;
        desc.mediaEjectable = true;
        return desc;
    }
    // USB comes first, whatever the disk is called. Another bus is given in capitals, so "scsi"
    // becomes "SCSI"; with no bus and no nvme name the protocol stays absent.
    if (usb)
        desc.deviceProtocol = "USB";
    else if (startsWith(disk, "nvme"))
        desc.deviceProtocol = "PCI-Express";
    else if (bus == "ata")
        desc.deviceProtocol = "SATA";
    else if (bus) {
        std::string upper = *bus;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
        desc.deviceProtocol = upper;
    }
    desc.deviceInternal = !usb;
    desc.mediaRemovable = removable;
    desc.mediaEjectable = removable;
    return desc;
}

// A single reading through a temporary source; for repeated readings keep a DiskIoCounterSource.
std::optional<DiskIoCounters> diskIoCounters(const std::string& disk) { return DiskIoCounterSource(disk).read(); }

DiskIoCounterSource::DiskIoCounterSource(const std::string& disk)
    : plainName_(isPlainName(disk)),
      stat_("/sys/class/block/" + disk + "/stat", 64 * 1024),
      errors_("/sys/block/" + disk + "/device/ioerr_cnt", 64 * 1024) {}

std::optional<DiskIoCounters> DiskIoCounterSource::read() {
    if (!plainName_) return std::nullopt;
    // reads merged sectorsRead ms writes merged sectorsWritten ...
    auto line = stat_.readLine();
    if (!line) return std::nullopt;
    FieldReader f(*line);
    // From "100 5 2048 30 40 2 1024" this skips 100 and 5, takes 2048, skips 30, 40 and 2, and
    // takes 1024.
    f.skip(2);
    auto read = parseU64(f.next());
    f.skip(3);
    auto written = parseU64(f.next());
    if (!read || !written) return std::nullopt;
    // The kernel counts these sectors in units of 512 bytes whatever the disk's own block size, so
    // 2048 sectors are 1048576 bytes. Errors stay 0 when their file gives no positive number, and
    // a count too large for an int is capped.
    DiskIoCounters c{*read * 512, *written * 512, 0};
    // "0x3": the SCSI layer's count in hexadecimal.
    if (auto errors = readInteger(errors_, 16); errors && *errors > 0)
        c.errors = static_cast<int>(std::min<int64_t>(*errors, INT32_MAX));
    return c;
}

std::optional<std::string> fileSystemLabel(const BlockDevice& device) {
    // Looked up by the device's own numbers, so a partition gives its own label, not one of the
    // whole disk.
    return nonEmpty(udevProperty(device, "ID_FS_LABEL"));
}
