#include "platform/storage/mount_watcher.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include "platform/system/sysroot.h"

MountWatcher::MountWatcher(QObject* parent) : QObject(parent) {
    // Opened before the baseline is read, so a mount made in between still
    // marks the file.
    fd_ = ::open(SysRoot::path("/proc/self/mountinfo").c_str(), O_RDONLY | O_CLOEXEC);
    if (auto table = readMountTable())
        for (const auto& m : *table) ++known_[keyOf(m)];
    if (fd_ < 0) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Exception, this);
    connect(notifier_, &QSocketNotifier::activated, this, &MountWatcher::tableChanged);
}

MountWatcher::~MountWatcher() {
    delete notifier_;
    if (fd_ >= 0) ::close(fd_);
}

std::string MountWatcher::keyOf(const MountRecord& m) {
    // Paths hold no NUL byte: it separates the parts.
    return m.mountPath + '\0' + std::to_string(m.major) + ':' + std::to_string(m.minor) + '\0' + m.root + '\0' +
           m.fsType + '\0' + m.source;
}

bool MountWatcher::lists(const std::string& mountPath) const {
    // Keys start with the path and a NUL.
    auto it = known_.lower_bound(mountPath + '\0');
    return it != known_.end() && it->first.compare(0, mountPath.size() + 1, mountPath + '\0') == 0;
}

void MountWatcher::tableChanged() {
    // The poll that woke us has already taken the mark; the table is read afresh.
    auto table = readMountTable();
    if (!table) return;
    std::map<std::string, int> now;
    std::vector<const MountRecord*> appeared;
    for (const auto& m : *table) {
        const std::string key = keyOf(m);
        auto it = known_.find(key);
        if (++now[key] > (it == known_.end() ? 0 : it->second)) appeared.push_back(&m);
    }
    known_ = std::move(now);
    for (const MountRecord* m : appeared) emit mounted(*m);
}
