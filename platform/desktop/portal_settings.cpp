/*
 * Reads one setting with a blocking D-Bus call and strips the variant layers from the reply.
 */
#include "platform/desktop/portal_settings.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace PortalSettings {
namespace {
// A blocked portal must not hold up the main thread for long.
constexpr int timeoutMs = 500;
}  // namespace

QVariant unwrap(QVariant v) {
    // At most three layers come off: a doubly wrapped true takes two rounds, while a fourth layer
    // would stay on.
    for (int depth = 0; depth < 3 && v.typeId() == qMetaTypeId<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    return v;
}

std::optional<QVariant> read(const QDBusConnection& bus, const QString& ns, const QString& key) {
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, "Read");
    call << ns << key;
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // A timeout arrives as an error message, so it ends here as well.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return unwrap(reply.arguments().first());
}

}  // namespace PortalSettings
