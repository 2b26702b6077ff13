#include "platform/desktop/appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <atomic>

namespace Appearance {
namespace {

std::atomic<Scheme> applied{Scheme::light};

// A blocked portal must not hold up the main thread for long.
constexpr int portalTimeoutMs = 500;

QPalette darkPalette() {
    QPalette p;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x28, 0x28, 0x28), button(0x32, 0x32, 0x32);
    const QColor text(0xe8, 0xe8, 0xe8), dimmed(0x80, 0x80, 0x80), accent(0x0a, 0x84, 0xff);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dimmed);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    p.setColor(QPalette::Midlight, QColor(0x3c, 0x3c, 0x3c));
    p.setColor(QPalette::Mid, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::Dark, QColor(0x14, 0x14, 0x14));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimmed);
    return p;
}

QPalette lightPalette() {
    QPalette p(QColor(0xe4, 0xe4, 0xe4), QColor(0xf2, 0xf2, 0xf2));
    const QColor text(0x1d, 0x1d, 0x1f), accent(0x00, 0x7a, 0xff);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent);
    return p;
}

}  // namespace

std::optional<unsigned> portalColorScheme(const QDBusConnection& bus) {
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                       "org.freedesktop.portal.Settings", "Read");
    call << QString("org.freedesktop.appearance") << QString("color-scheme");
    const QDBusMessage reply = bus.call(call, QDBus::Block, portalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    // Read answers a variant that holds another variant with the uint32.
    QVariant v = reply.arguments().first();
    for (int depth = 0; depth < 3 && v.canConvert<QDBusVariant>() && v.typeId() == qMetaTypeId<QDBusVariant>(); ++depth)
        v = v.value<QDBusVariant>().variant();
    if (v.typeId() != QMetaType::UInt) return std::nullopt;
    return v.toUInt();
}

Scheme systemScheme() {
    const auto scheme = portalColorScheme(QDBusConnection::sessionBus());
    return scheme && *scheme == 1 ? Scheme::dark : Scheme::light;
}

Scheme resolve(int appearance, Scheme system) {
    if (appearance == 1) return Scheme::light;
    if (appearance == 2) return Scheme::dark;
    return system;
}

QPalette palette(Scheme scheme) { return scheme == Scheme::dark ? darkPalette() : lightPalette(); }

void apply(int appearance) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const Scheme scheme = resolve(appearance, appearance == 1 || appearance == 2 ? Scheme::light : systemScheme());
    QGuiApplication::setPalette(palette(scheme));
    applied.store(scheme);
}

Scheme current() { return applied.load(); }

}  // namespace Appearance
