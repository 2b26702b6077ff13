/*
 * Unmounts the volume at a mount path and then, where possible, powers off or ejects its drive.
 * unmountAndEject asks UDisks2 over D-Bus first: it fetches the managed objects, finds the file
 * system mounted at the path, unmounts it and follows its block device to the drive. If the bus
 * gives no usable answer or no file system matches, the umount program runs instead, without a
 * drive step. The calls block, and an unmount may take two minutes, so the calling thread has to
 * be one that can wait.
 */
#include "platform/storage/volume_eject.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QMap>
#include <QVariantMap>

#include <atomic>

#include "platform/runtime/spawn.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

// Unmounting flushes what is still cached for the disk: give it time.
constexpr int kUnmountTimeoutMs = 120'000;
constexpr int kQueryTimeoutMs = 10'000;
// In seconds, unlike the two above.
constexpr double kUmountTimeout = 120;

using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QDBusObjectPath, Interfaces>;

// GetManagedObjects' a{oa{sa{sv}}}.
Objects readObjects(const QDBusArgument& arg) {
    Objects objects;
    // The argument is a stream: the key is read before its value, and each begin is closed by its
    // end in nesting order. The two outer maps are walked by hand; Qt reads the innermost one,
    // name to variant, by itself.
    arg.beginMap();
    while (!arg.atEnd()) {
        QDBusObjectPath path;
        Interfaces interfaces;
        arg.beginMapEntry();
        arg >> path;
        arg.beginMap();
        while (!arg.atEnd()) {
            QString name;
            QVariantMap props;
            arg.beginMapEntry();
            arg >> name >> props;
            arg.endMapEntry();
            interfaces.insert(name, props);
        }
        arg.endMap();
        arg.endMapEntry();
        objects.insert(path, interfaces);
    }
    arg.endMap();
    return objects;
}

// Filesystem.MountPoints (aay): each entry NUL-terminated.
bool mountedAt(const QVariant& mountPoints, const QByteArray& path) {
    // A missing property arrives as an invalid variant and ends here.
    if (!mountPoints.canConvert<QDBusArgument>()) return false;
    const QDBusArgument arg = mountPoints.value<QDBusArgument>();
    bool found = false;
    arg.beginArray();
    while (!arg.atEnd()) {
        QByteArray point;
        arg >> point;
        // The service sends "/mnt" as five bytes, which would never equal the four of `path`.
        if (point.endsWith('\0')) point.chop(1);
        // Reads on after a match, so the array is consumed before endArray.
        found = found || point == path;
    }
    arg.endArray();
    return found;
}

// One connection of our own per eject: the address is read from the
// environment now, and nothing is shared with other threads.
class SystemBus {
public:
    // Qt hands back an existing connection when a name is reused, so the counter gives each object
    // a name of its own. bus_ is built from name_ and must stay declared after it.
    SystemBus() : name_(QStringLiteral("pelorin-eject-%1").arg(counter_.fetch_add(1))),
                  bus_(QDBusConnection::connectToBus(QDBusConnection::SystemBus, name_)) {}
    ~SystemBus() { QDBusConnection::disconnectFromBus(name_); }
    QDBusConnection& bus() { return bus_; }

private:
    static inline std::atomic<int> counter_{0};
    QString name_;
    QDBusConnection bus_;
};

QDBusMessage call(QDBusConnection& bus, const QString& path, const QString& interface, const QString& member,
                  int timeoutMs) {
    // Unmount, PowerOff and Eject each take one dictionary of options, sent empty here.
    // GetManagedObjects takes no argument, so it does not go through this helper.
    QDBusMessage m = QDBusMessage::createMethodCall(kService, path, interface, member);
    m << QVariantMap();
    return bus.call(m, QDBus::Block, timeoutMs);
}

}  // namespace

VolumeEject& VolumeEject::system() {
    static SystemVolumeEject instance;
    return instance;
}

SystemVolumeEject::SystemVolumeEject(std::string umountProgram) : umount_(std::move(umountProgram)) {}

bool SystemVolumeEject::unmountAndEject(const std::string& mountPath) {
    // A mount path is absolute; anything else is no volume of ours.
    if (mountPath.empty() || mountPath[0] != '/') return false;
    // Only notHandled leads on to umount; a refusal by UDisks2 is final and is not tried again by
    // other means.
    switch (viaUDisks(mountPath)) {
    case Outcome::ejected: return true;
    case Outcome::refused: return false;
    case Outcome::notHandled: break;
    }
    return viaUmount(mountPath);
}

SystemVolumeEject::Outcome SystemVolumeEject::viaUDisks(const std::string& mountPath) const {
    SystemBus system;
    QDBusConnection& bus = system.bus();
    if (!bus.isConnected()) return Outcome::notHandled;
    QDBusMessage query = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/UDisks2"),
                                                        QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                        QStringLiteral("GetManagedObjects"));
    const QDBusMessage answer = bus.call(query, QDBus::Block, kQueryTimeoutMs);
    // An error, a timeout or a reply of another shape leaves the volume untouched, so falling back
    // is still possible.
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty() ||
        !answer.arguments().first().canConvert<QDBusArgument>())
        return Outcome::notHandled;
    const Objects objects = readObjects(answer.arguments().first().value<QDBusArgument>());

    const QByteArray path = QByteArray::fromStdString(mountPath);
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const Interfaces& interfaces = it.value();
        const auto fs = interfaces.find(kFilesystem);
        // Compared byte for byte: "/mnt/usb/" does not match a mount at "/mnt/usb".
        if (fs == interfaces.end() || !mountedAt(fs->value(QStringLiteral("MountPoints")), path)) continue;

        const QDBusMessage unmount = call(bus, it.key().path(), kFilesystem, QStringLiteral("Unmount"),
                                          kUnmountTimeoutMs);
        // An error reply and a timeout both count as refused.
        if (unmount.type() != QDBusMessage::ReplyMessage) return Outcome::refused;

        // Best effort: once unmounted the volume is gone whatever the drive does.
        const QString drivePath =
            interfaces.value(kBlock).value(QStringLiteral("Drive")).value<QDBusObjectPath>().path();
        // A block device without a Drive property gives an empty string, which is no valid object
        // path; "/" is a valid key to look up in its place.
        const auto drive = objects.find(QDBusObjectPath(drivePath.isEmpty() ? QStringLiteral("/") : drivePath));
        if (drive != objects.end() && drive->contains(kDrive)) {
            const QVariantMap props = drive->value(kDrive);
            // Power-off is preferred; Eject is sent only to a drive that cannot power off.
            if (props.value(QStringLiteral("CanPowerOff")).toBool())
                call(bus, drivePath, kDrive, QStringLiteral("PowerOff"), kUnmountTimeoutMs);
            else if (props.value(QStringLiteral("Ejectable")).toBool())
                call(bus, drivePath, kDrive, QStringLiteral("Eject"), kUnmountTimeoutMs);
        }
        // Reached whether or not the drive calls succeeded, as their replies are not looked at.
        return Outcome::ejected;
    }
    return Outcome::notHandled;
}

bool SystemVolumeEject::viaUmount(const std::string& mountPath) const {
    // The leading '/' also keeps umount from taking the path for an option.
    if (mountPath.empty() || mountPath[0] != '/') return false;
    SpawnOptions options;
    options.timeoutSeconds = kUmountTimeout;
    return spawnRun(umount_, {mountPath}, options).ok();
}
