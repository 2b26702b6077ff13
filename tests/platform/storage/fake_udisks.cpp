// A stand-in for UDisks2 on a private bus: one block device with a file system
// mounted at the given path on a drive, and a second one mounted elsewhere.
// Prints one line per call it serves ("Unmount <object>", "PowerOff <object>").
//   fake_udisks <bus address> <mount path> [--busy] [--no-power-off] [--not-ejectable]
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

#include <unistd.h>

#include <cstdio>

using Interfaces = QMap<QString, QVariantMap>;
using Objects = QMap<QDBusObjectPath, Interfaces>;
// Lets the nested maps travel inside a QVariant, as the GetManagedObjects reply needs.
Q_DECLARE_METATYPE(Interfaces)
Q_DECLARE_METATYPE(Objects)

namespace {

const QString kCard = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sdb1");
const QString kOther = QStringLiteral("/org/freedesktop/UDisks2/block_devices/sda2");
const QString kDrive = QStringLiteral("/org/freedesktop/UDisks2/drives/Card_Reader");

void say(const QString& line) {
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is buffered in blocks, so without the flush a waiting reader would not see
    // the line in time.
    std::fflush(stdout);
}

QVariant mountPoints(const QByteArray& path) {
    QByteArray point = path;
    // The NUL becomes part of the array's length, so it is sent along with the path.
    point.append('\0');  // as UDisks2 writes them
    return QVariant::fromValue(QList<QByteArray>{point});
}

// Answers for the whole object tree from one place: Qt hands calls to any path below the
// registered one to handleMessage. The replies are fixed by the constructor's flags, so an Unmount
// does not change what GetManagedObjects later reports.
class UDisks final : public QDBusVirtualObject {
public:
    UDisks(QByteArray path, bool busy, bool canPowerOff, bool ejectable)
        : path_(std::move(path)), busy_(busy), canPowerOff_(canPowerOff), ejectable_(ejectable) {}
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        // Answered before the say below, so listing the objects prints nothing. Only the member
        // name is compared, not the interface or path.
        if (m.member() == QLatin1String("GetManagedObjects")) {
            bus.send(m.createReply(QVariant::fromValue(objects())));
            return true;
        }
        // Printed before the busy check, so a refused Unmount shows up too.
        say(m.member() + QLatin1Char(' ') + m.path());
        if (m.member() == QLatin1String("Unmount") && busy_) {
            bus.send(m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"),
                                        QStringLiteral("Error unmounting: target is busy")));
            return true;
        }
        // Any other call, PowerOff among them, gets an empty success reply.
        bus.send(m.createReply());
        return true;
    }

private:
    Objects objects() const {
        Objects o;
        // The drive path "/" is how UDisks2 says that a block device has no drive.
        o[QDBusObjectPath(kOther)] = {
            {QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
             {{QStringLiteral("MountPoints"), mountPoints("/")}}},
            {QStringLiteral("org.freedesktop.UDisks2.Block"),
             {{QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/")))}}}};
        // A client gets from the mount path to this block device, and through its Drive property
        // to the drive object below.
        o[QDBusObjectPath(kCard)] = {
            {QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
             {{QStringLiteral("MountPoints"), mountPoints(path_)}, {QStringLiteral("Size"), QVariant::fromValue(quint64(1) << 30)}}},
            {QStringLiteral("org.freedesktop.UDisks2.Block"),
             {{QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(kDrive))}}}};
        o[QDBusObjectPath(kDrive)] = {
            {QStringLiteral("org.freedesktop.UDisks2.Drive"),
             {{QStringLiteral("CanPowerOff"), canPowerOff_}, {QStringLiteral("Ejectable"), ejectable_}}}};
        return o;
    }

    QByteArray path_;
    bool busy_, canPowerOff_, ejectable_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    // The types must be known to QtDBus before a reply holding them is built, the inner ones
    // before those that contain them.
    qDBusRegisterMetaType<QList<QByteArray>>();
    qDBusRegisterMetaType<Interfaces>();
    qDBusRegisterMetaType<Objects>();
    const QStringList args = app.arguments();
    // The mount path comes from argv as raw bytes, without a round trip through QString. Without
    // flags the device is idle, can be powered off and is ejectable.
    UDisks udisks(QByteArray(argv[2]), args.contains("--busy"), !args.contains("--no-power-off"),
                  !args.contains("--not-ejectable"));
    // The object is registered before the name is claimed, so whoever sees the name finds the
    // object already there.
    QDBusConnection bus = QDBusConnection::connectToBus(args[1], QStringLiteral("fake"));
    if (!bus.isConnected() ||
        !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/UDisks2"), &udisks,
                                   QDBusConnection::SubPath))
        return 1;
    // The stand-in of an earlier test may not have left the name yet.
    int tries = 0;
    while (!bus.registerService(QStringLiteral("org.freedesktop.UDisks2"))) {
        // 200 tries with 50 ms between them give up after about 10 s.
        if (++tries == 200) return 1;
        ::usleep(50'000);
    }
    // Printed only once the name is held, so a caller that waits for this line can start its
    // calls.
    say(QStringLiteral("ready"));
    return app.exec();
}
