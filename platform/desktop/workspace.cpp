#include "platform/desktop/workspace.h"

#include "platform/desktop/desktop_entries.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/spawn.h"
#include "platform/storage/trash.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int kRevealTimeoutMs = 3000;

std::string parentFolder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

namespace Workspace {

std::string fileURI(const std::string& path) { return "file://" + Trash::encodePath(path); }

void reveal(const std::string& path) {
    // Without a session bus the call never finishes, so no answer would ever send us on.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder(parentFolder(path));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The URI is ASCII after encoding, whatever bytes the path holds.
    call << QStringList{QString::fromLatin1(fileURI(path))} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kRevealTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path] {
        watcher->deleteLater();
        if (watcher->isError()) openFolder(parentFolder(path));
    });
}

void openFolder(const std::string& path) {
    globalQueue(QoS::userInitiated).async([uri = fileURI(path)] {
        const auto program = DesktopEntries::resolveProgram("xdg-open");
        // The handler may keep running (a file manager started in the foreground): it is
        // waited for here, off the main thread.
        const SpawnResult r = program ? spawnRun(*program, {uri}) : SpawnResult{};
        if (!r.ok()) std::fprintf(stderr, "pelorin: the folder %s could not be opened with xdg-open\n", uri.c_str());
    });
}

}  // namespace Workspace
