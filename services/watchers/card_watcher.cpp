/*
 * Tests new mounts away from the main thread and hands recognized cards back to it. A mount passes
 * from mounted() to check() on the check queue, then to deliver() and onCard on the main queue.
 * The work in between holds a weak pointer to self_, so a watcher destroyed meanwhile receives
 * nothing.
 */
#include "services/watchers/card_watcher.h"

#include "core/card_tests.h"
#include "core/sampler_volumes.h"
#include "platform/storage/disk_description.h"
#include "platform/storage/mount_watcher.h"
#include "platform/storage/mounts.h"

CardWatcher::CardWatcher() : CardWatcher(globalQueue(QoS::utility)) {}

CardWatcher::CardWatcher(Queue& checkQueue) : checkQueue_(checkQueue) {}

void CardWatcher::observe(MountWatcher& watcher) {
    connect(&watcher, &MountWatcher::mounted, this, &CardWatcher::mounted);
}

void CardWatcher::mounted(const MountRecord& mount) {
    if (!isVolumeMount(mount, blockDeviceOf(mount.major, mount.minor).has_value())) return;
    // The path is copied because the mount record is only borrowed for this call. check is static
    // and leaves the weak pointer unlocked on the check queue.
    checkQueue_.async([path = mount.mountPath, watcher = std::weak_ptr<CardWatcher*>(self_)] { check(path, watcher); });
}

void CardWatcher::check(const std::string& mountPath, std::weak_ptr<CardWatcher*> watcher) {
    auto info = inspect(mountPath);
    if (!info) return;
    mainQueue().async([watcher, info = std::move(*info)] {
        // Locked here, on the main queue, where the watcher is used.
        if (auto self = watcher.lock()) (*self)->deliver(info);
    });
}

void CardWatcher::deliver(const CardInfo& info) {
    if (onCard) onCard(info);
}

std::optional<CardWatcher::CardInfo> CardWatcher::inspect(const std::string& mountPath) {
    CardInfo info;
    info.camera = isCameraCard(mountPath);
    // Camera folders suffice on their own; the memory card test decides for volumes without them.
    if (!info.camera && !isMemoryCard(mountPath)) return std::nullopt;
    // Made as the volume list makes them, so the card is found in the next sample.
    if (auto stats = fsStats(mountPath)) {
        info.name = volumeName(mountPath, volumeDevice(mountPath));
        info.total = volumeTotalBytes(*stats);
        info.free = volumeFreeBytes(*stats);
    } else {
        // Without file system figures both sizes stay 0 and the last path component is the name:
        // "/media/EOS" gives "EOS". With no slash, npos + 1 wraps to 0 and the whole path is
        // taken.
        info.name = QString::fromUtf8(mountPath.substr(mountPath.rfind('/') + 1));
    }
    info.path = volumeId(mountPath);
    return info;
}
