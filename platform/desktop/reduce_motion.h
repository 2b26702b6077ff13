#pragma once
// The session's "reduce motion" accessibility preference. On when the portal
// publishes GNOME's enable-animations as false or kdeglobals sets KDE's
// AnimationDurationFactor to 0; off when neither source answers.
#include <optional>
#include <string>

class QDBusConnection;

namespace ReduceMotion {

// What the portal on `bus` says: true when animations are switched off.
std::optional<bool> fromPortal(const QDBusConnection& bus);
// What the kdeglobals file at `path` says: true when the factor is 0.
std::optional<bool> fromKdeGlobals(const std::string& path);

// Both sources of this session (the session bus; kdeglobals in the user's
// config folder), read at each call.
bool enabled();

}  // namespace ReduceMotion
