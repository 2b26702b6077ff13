/*
 * Combines two independent readings of the animation preference. Each gives true, false or no
 * answer, and enabled() needs just one true.
 */
#include "platform/desktop/reduce_motion.h"

#include <QDBusConnection>

#include <charconv>
#include <fstream>

#include "platform/desktop/portal_settings.h"
#include "platform/runtime/paths.h"

namespace ReduceMotion {
namespace {

std::string trimmed(const std::string& s) {
    const auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    const auto end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

}  // namespace

std::optional<bool> fromPortal(const QDBusConnection& bus) {
    const auto v = PortalSettings::read(bus, "org.gnome.desktop.interface", "enable-animations");
    // A value of another type counts as no answer rather than being converted.
    if (!v || v->typeId() != QMetaType::Bool) return std::nullopt;
    return !v->toBool();
}

// A file that cannot be opened yields no lines and so no answer. If the key occurs more than once
// in the group, the last valid number wins.
std::optional<bool> fromKdeGlobals(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    bool inKde = false;
    std::optional<bool> answer;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // The header must match exactly, so any other group, such as "[KDE][Sub]", ends the
            // section.
            inKde = line == "[KDE]";
            continue;
        }
        const auto eq = line.find('=');
        if (!inKde || eq == std::string::npos || trimmed(line.substr(0, eq)) != "AnimationDurationFactor") continue;
        const std::string value = trimmed(line.substr(eq + 1));
        double factor = 0;
        // Parsing ignores the locale and must use up the whole value: "0" and "0.0" give true,
        // "0.5" gives false, and "0x" leaves the earlier answer alone.
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), factor);
        // Anything but a plain number says nothing.
        if (ec == std::errc() && end == value.data() + value.size() && !value.empty()) answer = factor == 0.0;
    }
    return answer;
}

bool enabled() {
    // A false from the portal does not overrule kdeglobals; the file is skipped only when the
    // portal says true.
    return fromPortal(QDBusConnection::sessionBus()).value_or(false) ||
           fromKdeGlobals(Paths::configHome() + "/kdeglobals").value_or(false);
}

}  // namespace ReduceMotion
