// A stand-in for the desktop portal's Settings interface on a private bus.
//   fake_portal <bus address> [namespace key u|b value]...
// Answers Read for the settings given; each line "namespace key u|b value" on
// standard input changes one and announces it with SettingChanged. Prints
// "ready" once it owns its name and "changed" after each announcement.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QHash>
#include <QSocketNotifier>
#include <QStringList>

#include <unistd.h>

#include <cstdio>

namespace {

void say(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QVariant typed(const QString& type, const QString& value) {
    if (type == "b") return value == "true";
    return QVariant::fromValue(value.toUInt());
}

class Settings final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.interface() != "org.freedesktop.portal.Settings" || m.member() != "Read" || m.arguments().size() != 2)
            return false;
        const QString key = m.arguments()[0].toString() + '\n' + m.arguments()[1].toString();
        if (!values.contains(key)) {
            bus.send(m.createErrorReply("org.freedesktop.portal.Error.NotFound", "Requested setting not found"));
            return true;
        }
        // Read wraps the value in a second variant.
        bus.send(m.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(values[key]))))));
        return true;
    }
    QHash<QString, QVariant> values;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(args[1], "fake-portal");
    Settings settings;
    for (int i = 2; i + 3 < args.size(); i += 4)
        settings.values[args[i] + '\n' + args[i + 1]] = typed(args[i + 2], args[i + 3]);
    if (!bus.registerVirtualObject("/org/freedesktop/portal/desktop", &settings) ||
        !bus.registerService("org.freedesktop.portal.Desktop"))
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buf, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            const QStringList f = QString::fromUtf8(pending.left(end)).split(' ');
            pending.remove(0, end + 1);
            if (f.size() != 4) continue;
            const QVariant value = typed(f[2], f[3]);
            settings.values[f[0] + '\n' + f[1]] = value;
            QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop",
                                                             "org.freedesktop.portal.Settings", "SettingChanged");
            signal << f[0] << f[1] << QVariant::fromValue(QDBusVariant(value));
            bus.send(signal);
            say("changed");
        }
    });
    say("ready");
    return app.exec();
}
