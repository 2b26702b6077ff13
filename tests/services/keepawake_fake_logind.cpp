// A stand-in for logind (and, with --session, GNOME's session manager) on a
// private bus. Prints one line per call and one when a handed-out inhibitor
// descriptor is closed, so the test sees what the client did.
//   keepawake_fake_logind <bus address> [--session]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

void say(const QStringList& fields) {
    std::fputs(fields.join(QLatin1Char('\t')).toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Logind final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.interface() != "org.freedesktop.login1.Manager" || m.member() != "Inhibit") return false;
        QStringList fields{"inhibit"};
        for (const QVariant& a : m.arguments()) fields << a.toString();
        say(fields);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return false;
        bus.send(m.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(fds[1]))));
        ::close(fds[1]);
        // The client keeps the write end; end of file on the read end is the release.
        // Watched from the main thread, whichever thread delivers the call.
        const int id = ++count_;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [id, fd = fds[0]] {
            auto* watch = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
            QObject::connect(watch, &QSocketNotifier::activated, [watch, id, fd] {
                char buf[16];
                if (::read(fd, buf, sizeof buf) > 0) return;
                watch->setEnabled(false);
                ::close(fd);
                say({"closed", QString::number(id)});
            });
        }, Qt::QueuedConnection);
        return true;
    }

private:
    std::atomic<int> count_{0};
};

class SessionManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.interface() != "org.gnome.SessionManager") return false;
        QStringList fields{m.member()};
        for (const QVariant& a : m.arguments()) fields << a.toString();
        say(fields);
        if (m.member() == "Inhibit") bus.send(m.createReply(QVariant::fromValue(77u)));
        else if (m.isReplyRequired()) bus.send(m.createReply());
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(args[1], "fake");
    Logind logind;
    SessionManager session;
    bool ok = bus.isConnected() && bus.registerVirtualObject("/org/freedesktop/login1", &logind) &&
              bus.registerService("org.freedesktop.login1");
    if (args.contains("--session")) {
        ok = ok && bus.registerVirtualObject("/org/gnome/SessionManager", &session) &&
             bus.registerService("org.gnome.SessionManager");
    }
    if (!ok) return 1;
    say({"ready"});
    return app.exec();
}
