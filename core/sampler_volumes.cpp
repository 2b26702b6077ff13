/*
 * Lists the mounted volumes with their sizes, names and transfer rates. A pass refreshes the
 * filtered mount list if needed, asks each mount for its sizes, and takes the slower facts from a
 * cache kept per path. Listed paths are stamped with the pass number, and cache entries without
 * the current stamp are dropped at the end. Rates compare two passes, so a volume's first
 * appearance shows 0.
 */
#include "core/sampler_volumes.h"

#include <algorithm>
#include <map>

#include "core/card_tests.h"

bool volumeOrder(const VolumeInfo& a, const VolumeInfo& b) {
    // Testing b first also answers false when both are "/", which a strict ordering for the sort
    // requires.
    if (b.id == QLatin1String("/")) return false;
    if (a.id == QLatin1String("/")) return true;
    return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
}

bool isVolumeMount(const MountRecord& m, bool isBlockDevice) {
    // Comes before the block-device test, so a root without a block device is still listed.
    if (m.mountPath == "/") return true;
    if (!isBlockDevice || m.root != "/") return false;
    if (m.mountPath == "/boot" || m.mountPath == "/boot/efi" || m.mountPath == "/efi") return false;
    return std::find(m.options.begin(), m.options.end(), "x-gvfs-hide") == m.options.end();
}

QString volumeName(const std::string& mountPath, const std::optional<BlockDevice>& device) {
    if (device)
        if (auto label = fileSystemLabel(*device)) return QString::fromUtf8(*label);
    if (mountPath == "/") return QStringLiteral("/");
    // For "/media/usb" the last slash is at 6, which leaves "usb". The root was handled above
    // because it would leave an empty name.
    return QString::fromUtf8(mountPath.substr(mountPath.rfind('/') + 1));
}

namespace {

// The same ejectable rule as the file manager's: external, else ejectable, else removable.
bool isEjectable(const DiskDescription& d) {
    if (d.deviceInternal && !*d.deviceInternal) return true;
    if (d.mediaEjectable && *d.mediaEjectable) return true;
    return d.mediaRemovable && *d.mediaRemovable;
}

}  // namespace

void VolumeReader::refreshMounts() {
    mounts_.clear();
    auto table = readMountTable();
    // An empty table counts as a failed read; the flag then makes the next read() try again
    // without waiting for a mount change.
    tableRead_ = table && !table->empty();
    if (!tableRead_) return;

    // A later mount at the same path hides the earlier one.
    std::map<std::string, const MountRecord*> shown;
    std::vector<const MountRecord*> ordered;
    for (const auto& m : *table) {
        auto [it, fresh] = shown.emplace(m.mountPath, &m);
        if (fresh) {
            ordered.push_back(&m);
        } else {
            // The later record takes the earlier one's place in the order: A at /x, B at /y, then
            // C at /x gives C, B.
            std::replace(ordered.begin(), ordered.end(), it->second, &m);
            it->second = &m;
        }
    }
    // Filtering follows the hiding, so a disk covered by a mount that is no volume disappears from
    // the list instead of showing through.
    for (const MountRecord* m : ordered) {
        auto device = blockDeviceOf(m->major, m->minor);
        if (isVolumeMount(*m, device.has_value())) mounts_.push_back({m->mountPath, m->major, m->minor, std::move(device)});
    }
}

void VolumeReader::read(Snapshot& s) {
    // The table and the devices under it are read again only after a change.
    if (mountWatch_.changed() || !tableRead_) refreshMounts();
    if (!tableRead_) return;

    const double now = clock_.uptime();
    // Between checks the cached figure is repeated, so finderAvailable can lag behind `free`.
    const bool finderDue = !lastFinderCheck_ || now - *lastFinderCheck_ > importantUsePeriod;
    if (finderDue) lastFinderCheck_ = now;

    ++pass_;
    for (const Mounted& m : mounts_) {
        const std::string& path = m.path;
        const auto stats = statFs_(path);
        // A mount skipped here or for a zero size gets no stamp, so its cache is dropped and its
        // rates start over when it returns.
        if (!stats) continue;
        const uint64_t total = volumeTotalBytes(*stats);
        if (total == 0) continue;
        const uint64_t free = volumeFreeBytes(*stats);

        PathCache& cache = caches_[path];
        // A new device number discards all that was cached for the old one, the I/O baseline
        // included. The id test catches a fresh entry, whose zero numbers could match by chance.
        if (cache.major != m.major || cache.minor != m.minor || !cache.id) {
            cache = PathCache{};
            cache.major = m.major;
            cache.minor = m.minor;
            cache.id = volumeId(path);
        }
        cache.pass = pass_;

        // No purgeable space on Linux: the important-use figure is the free space.
        if (finderDue) {
            cache.finderAvail = free;
            cache.purgeable = 0;
        }
        // Looked up once per cache entry, so a label changed while mounted is not noticed.
        if (!cache.name) cache.name = volumeName(path, m.device);
        if (!cache.ejectable) cache.ejectable = path != "/" && m.device && isEjectable(describeDisk(*m.device));
        if (!cache.card) cache.card = *cache.ejectable && isMemoryCard(path);

        // Filled by position: the lone 0 is `snapshots`, the later three are the rates and error
        // count, which stay 0 unless counters are read below.
        VolumeInfo v{*cache.id, *cache.name, total, free, cache.finderAvail, cache.purgeable, 0,
                     *cache.ejectable, *cache.card, 0, 0, 0, volumeUsedBytes(*stats)};
        if (*cache.ejectable && m.device) {
            if (auto rates = readVolumeIO(cache, *m.device)) {
                v.readBps = rates->read;
                v.writeBps = rates->write;
                v.ioErrors = rates->errors;
            }
        }
        s.volumes.push_back(std::move(v));
    }

    // A different volume mounted later at the same path starts clean.
    std::erase_if(caches_, [&](const auto& entry) { return entry.second.pass != pass_; });
    // Stable, so volumes with equal names keep their mount table order.
    std::stable_sort(s.volumes.begin(), s.volumes.end(), volumeOrder);
}

std::optional<VolumeReader::Rates> VolumeReader::readVolumeIO(PathCache& cache, const BlockDevice& device) {
    // Counters of the whole disk: two volumes on one disk show the same figures.
    if (!cache.io) cache.io.emplace(device.disk);
    auto counters = cache.io->read();
    if (!counters) return std::nullopt;
    const double now = clock_.uptime();
    Rates rates{0, 0, counters->errors};
    // A counter that went backwards would wrap in the unsigned subtraction, and an unmoved clock
    // would divide by zero; both give 0 instead. Going from 1,000,000 to 5,000,000 bytes in 2 s
    // gives 2,000,000 per second.
    if (const auto& prev = cache.prevVolIO;
        prev && counters->bytesRead >= prev->r && counters->bytesWritten >= prev->w && prev->t < now) {
        rates.read = double(counters->bytesRead - prev->r) / (now - prev->t);
        rates.write = double(counters->bytesWritten - prev->w) / (now - prev->t);
    }
    // Stored even when no rate came out, so a counter reset costs one sample.
    cache.prevVolIO = IoReading{counters->bytesRead, counters->bytesWritten, now};
    return rates;
}
