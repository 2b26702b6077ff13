#pragma once
// The desktop portal's Settings interface: the one place where the session's
// colour scheme and animation preference are published on every desktop.
#include <QString>
#include <QVariant>

#include <optional>

class QDBusConnection;

namespace PortalSettings {

inline constexpr const char* service = "org.freedesktop.portal.Desktop";
inline constexpr const char* path = "/org/freedesktop/portal/desktop";
inline constexpr const char* interface = "org.freedesktop.portal.Settings";

// The value of `ns`/`key` with its variant wrappers taken off; none when the bus,
// the portal or the setting does not answer within a short time.
std::optional<QVariant> read(const QDBusConnection& bus, const QString& ns, const QString& key);

// A variant as the portal delivers it (variants within variants) unwrapped.
QVariant unwrap(QVariant v);

}  // namespace PortalSettings
