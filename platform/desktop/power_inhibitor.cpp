#include "platform/desktop/power_inhibitor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QVariant>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr const char* who = "Pelorin";
// A hung bus must not hold the main thread for long.
constexpr int callTimeoutMs = 3000;
}  // namespace

// A desktop session's own suspend inhibitor: its bus name, object, interface,
// and how to call it.
struct BusPowerInhibitor::SessionInhibitor {
    const char* service;
    const char* path;
    const char* interface;
    const char* inhibit;
    const char* uninhibit;
    QList<QVariant> (*arguments)(const QString& name);
};

namespace {
// GNOME: flag 4 inhibits suspending only; flag 8 (idle) would keep the screen on.
QList<QVariant> gnomeArguments(const QString& name) {
    return {QString::fromLatin1(who), 0u, name, 4u};
}
// KDE, Xfce and others: the freedesktop power-management inhibitor, suspend only.
QList<QVariant> freedesktopArguments(const QString& name) {
    return {QString::fromLatin1(who), name};
}
}  // namespace

PowerInhibitor::~PowerInhibitor() = default;

PowerInhibitor& PowerInhibitor::system() {
    static BusPowerInhibitor* instance = new BusPowerInhibitor(QDBusConnection::systemBus(), QDBusConnection::sessionBus());
    return *instance;
}

BusPowerInhibitor::BusPowerInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus)
    : system_(std::move(systemBus)), session_(std::move(sessionBus)) {}

BusPowerInhibitor::~BusPowerInhibitor() {
    while (!held_.empty()) release(held_.begin()->first);
}

std::optional<PowerInhibitor::Assertion> BusPowerInhibitor::create(const QString& name) {
    Held h;
    h.fd = logindInhibit(name);
    h.session = sessionInhibit(name, h.cookie);
    if (h.fd < 0 && !h.session) return std::nullopt;
    const Assertion id = next_++;
    if (next_ == 0) next_ = 1;
    held_[id] = h;
    return id;
}

void BusPowerInhibitor::release(Assertion assertion) {
    auto it = held_.find(assertion);
    if (it == held_.end()) return;
    const Held h = it->second;
    held_.erase(it);
    if (h.fd >= 0) ::close(h.fd);
    if (h.session) {
        // Not waited for: the session also drops it when this process leaves the bus.
        QDBusMessage call = QDBusMessage::createMethodCall(h.session->service, h.session->path,
                                                           h.session->interface, h.session->uninhibit);
        call << h.cookie;
        session_.send(call);
    }
}

int BusPowerInhibitor::logindInhibit(const QString& name) {
    if (!system_.isConnected()) return -1;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.login1.Manager", "Inhibit");
    call << QStringLiteral("idle") << QString::fromLatin1(who) << name << QStringLiteral("block");
    const QDBusMessage reply = system_.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
    const auto fd = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!fd.isValid()) return -1;
    // Our own copy, not inherited by child processes: only this process may hold it.
    return ::fcntl(fd.fileDescriptor(), F_DUPFD_CLOEXEC, 3);
}

const BusPowerInhibitor::SessionInhibitor* BusPowerInhibitor::sessionInhibit(const QString& name, uint32_t& cookie) {
    static const SessionInhibitor known[] = {
        {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "Inhibit",
         "Uninhibit", gnomeArguments},
        {"org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
         "org.freedesktop.PowerManagement.Inhibit", "Inhibit", "UnInhibit", freedesktopArguments},
    };
    if (!session_.isConnected() || !session_.interface()) return nullptr;
    for (const SessionInhibitor& s : known) {
        // Asking first keeps the bus from trying to start a service that is not there.
        if (!session_.interface()->isServiceRegistered(QString::fromLatin1(s.service)).value()) continue;
        QDBusMessage call = QDBusMessage::createMethodCall(s.service, s.path, s.interface, s.inhibit);
        call.setArguments(s.arguments(name));
        const QDBusMessage reply = session_.call(call, QDBus::Block, callTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) continue;
        bool ok = false;
        cookie = reply.arguments().constFirst().toUInt(&ok);
        if (ok) return &s;
    }
    return nullptr;
}
