#pragma once
// A volume to eject for real: a tmpfs on a temporary folder in the test
// process's own mount namespace (root only), and an eject flow over the
// system's eject, the real lsof and the running applications.
#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <memory>
#include <string>

#include "panel/eject_flow.h"
#include "platform/storage/mounts.h"
#include "tests/space/private_mounts.h"
#include "tests/support/qt_app.h"

namespace testsupport {

class EjectMount {
public:
    EjectMount() : tree_("/tmp") {
        tree_.dir("Card 記憶卡");
        path = tree_.path("Card 記憶卡");
        if (!mounts_.tmpfs(path)) {
            error = "tmpfs not mountable";
            return;
        }
        volume.id = QFile::decodeName(QByteArray::fromStdString(path));
        volume.name = QStringLiteral("Card 記憶卡");
        volume.ejectable = true;
        // No UDisks2 can know a mount of this namespace: umount it is.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/pelorin-no-bus", 1);
    }
    ~EjectMount() {
        if (mounted()) mounts_.unmount(path);
    }

    bool mounted() const {
        const auto table = readMountTable();
        if (!table) return false;
        for (const MountRecord& m : *table)
            if (m.mountPath == path) return true;
        return false;
    }

    // A flow whose sampler still lists the volume while it is mounted.
    std::unique_ptr<EjectFlow> flow() {
        EjectFlow::Fields f;
        f.latestVolumes = [this] { return mounted() ? std::vector<VolumeInfo>{volume} : std::vector<VolumeInfo>{}; };
        return std::make_unique<EjectFlow>(std::move(f));
    }

    // Runs one eject to its result.
    static bool ejectAndWait(EjectFlow& flow, const VolumeInfo& v) {
        flow.beginEject(v);
        return waitUntil([&] { return !flow.ejecting(); });
    }

    std::string path;
    VolumeInfo volume;
    std::string error;  // empty when mounted

private:
    TempTree tree_;
    TestMounts mounts_;
};

}  // namespace testsupport
