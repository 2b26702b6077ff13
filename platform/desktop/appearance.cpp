/*
 * Chooses one of two fixed palettes and puts it on the application. apply() turns the setting into
 * a scheme and switches following on or off; setScheme() installs the palette, records the scheme
 * and announces a change. Portal signals reach SystemWatch, which calls setScheme() only while
 * following, but passes each color-scheme announcement on to the onSystemSchemeChanged()
 * subscribers.
 */
#include "platform/desktop/appearance.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>

#include <atomic>

#include "platform/desktop/portal_settings.h"

namespace Appearance {
namespace {

// Written only by setScheme(); atomic, so current() can read it from another thread.
std::atomic<Scheme> applied{Scheme::light};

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
    // Must come after the calls above: setColor without a group writes the role for all groups and
    // would overwrite these disabled colours.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimmed);
    return p;
}

QPalette lightPalette() {
    // This constructor computes a full palette from a button and a window colour; the calls below
    // replace only some of its roles.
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

void setScheme(Scheme scheme) {
    QGuiApplication::setPalette(palette(scheme));
    // exchange returns the former scheme, so applying the same one twice emits nothing. Palette
    // and applied are both new before the signal, so a listener that reads them sees the scheme it
    // is told about.
    if (applied.exchange(scheme) != scheme) emit changes().schemeChanged(scheme);
}

// Listens for the portal's SettingChanged while the appearance follows the system.
class SystemWatch : public QObject {
    Q_OBJECT
public:
    static SystemWatch& instance() {
        // Parented to the application so that it lives on the main thread and goes with it.
        static QPointer<SystemWatch> watch;
        // The QPointer becomes null when the application deletes the watch, so a later application
        // object gets a new one.
        if (!watch) watch = new SystemWatch(QCoreApplication::instance());
        return *watch;
    }
    void setFollowing(bool following) {
        // Switching off leaves the D-Bus subscription in place: settingChanged checks following_
        // itself, and the subscribers of systemChanged still need the signal.
        following_ = following;
        if (following) listen();
    }
    void listen() {
        // A failed attempt leaves connected_ false, so the next listen() tries again.
        if (!connected_) {
            connected_ = QDBusConnection::sessionBus().connect(
                PortalSettings::service, PortalSettings::path, PortalSettings::interface, "SettingChanged", this,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
        }
    }

signals:
    void systemChanged(Appearance::Scheme scheme);

private slots:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant& value) {
        // The portal sends this signal for its other settings too.
        if (ns != "org.freedesktop.appearance" || key != "color-scheme") return;
        const QVariant v = PortalSettings::unwrap(value.variant());
        const Scheme scheme =
            schemeForPortalValue(v.typeId() == QMetaType::UInt ? std::optional<unsigned>(v.toUInt()) : std::nullopt);
        // Runs before systemChanged, so while following, subscribers are called with the
        // application's palette already switched.
        if (following_) setScheme(scheme);
        emit systemChanged(scheme);
    }

private:
    using QObject::QObject;
    bool following_ = false;
    bool connected_ = false;
};

}  // namespace

std::optional<unsigned> portalColorScheme(const QDBusConnection& bus) {
    const auto v = PortalSettings::read(bus, "org.freedesktop.appearance", "color-scheme");
    if (!v || v->typeId() != QMetaType::UInt) return std::nullopt;
    return v->toUInt();
}

// 0, 2 and a missing value all give light; only 1 gives dark.
Scheme schemeForPortalValue(std::optional<unsigned> value) { return value && *value == 1 ? Scheme::dark : Scheme::light; }

Scheme systemScheme() { return schemeForPortalValue(portalColorScheme(QDBusConnection::sessionBus())); }

Scheme resolve(int appearance, Scheme system) {
    if (appearance == 1) return Scheme::light;
    if (appearance == 2) return Scheme::dark;
    return system;
}

QPalette palette(Scheme scheme) { return scheme == Scheme::dark ? darkPalette() : lightPalette(); }

void apply(int appearance) {
    // A plain QCoreApplication, as in a command-line run, has no palette to set, so nothing is
    // followed either.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const bool follow = appearance != 1 && appearance != 2;
    // Subscribes before systemScheme() reads the portal, so a change made between the two still
    // arrives as a signal.
    SystemWatch::instance().setFollowing(follow);
    // The portal is asked only when following; for 1 and 2 resolve() ignores the light passed
    // here.
    setScheme(resolve(appearance, follow ? systemScheme() : Scheme::light));
}

Scheme current() { return applied.load(); }

Changes& changes() {
    // Parented to the application so that it lives on the main thread and goes with it.
    static QPointer<Changes> instance;
    if (!instance) instance = new Changes(QCoreApplication::instance());
    return *instance;
}

QMetaObject::Connection onSystemSchemeChanged(QObject* context, std::function<void(Scheme)> changed) {
    // The watch needs the application as its parent; without one the caller gets an empty
    // connection.
    if (!QCoreApplication::instance()) return {};
    SystemWatch& watch = SystemWatch::instance();
    // Only listens and leaves following_ alone, so a subscription does not change the
    // application's own palette.
    watch.listen();
    return QObject::connect(&watch, &SystemWatch::systemChanged, context, [changed = std::move(changed)](Scheme s) {
        changed(s);
    });
}

}  // namespace Appearance

#include "appearance.moc"
