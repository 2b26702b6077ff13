// A stand-in file manager on the session bus: answers
// org.freedesktop.FileManager1.ShowItems and prints one line per call
// ("ShowItems", then each URI, tab-separated). Prints "ready" once it owns its name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <cstdio>

namespace {

void say(const QStringList& fields) {
    std::fputs(fields.join(QLatin1Char('\t')).toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class FileManager final : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.interface() != "org.freedesktop.FileManager1" || m.member() != "ShowItems") return false;
        QStringList fields{"ShowItems"};
        if (!m.arguments().isEmpty()) fields << m.arguments().front().toStringList();
        say(fields);
        bus.send(m.createReply());
        return true;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    FileManager manager;
    if (!bus.registerVirtualObject("/org/freedesktop/FileManager1", &manager) ||
        !bus.registerService("org.freedesktop.FileManager1"))
        return 1;
    say({"ready"});
    return app.exec();
}
