/*
 * Picks a settings program for the running desktop and launches it. openers() turns the desktop
 * list into an order over the fixed table, and open() walks that order until a program is both
 * found and launched.
 */
#include "platform/desktop/power_settings.h"

#include <algorithm>
#include <cstdlib>

#include "platform/desktop/desktop_entries.h"
#include "platform/runtime/spawn.h"

namespace PowerSettings {
namespace {

const std::vector<Opener>& known() {
    static const std::vector<Opener> table{
        {"GNOME", "gnome-control-center", {"power"}},
        {"KDE", "systemsettings", {"kcm_powerdevilprofilesconfig"}},
        {"XFCE", "xfce4-power-manager-settings", {}},
        {"MATE", "mate-power-preferences", {}},
    };
    return table;
}

// The casts matter because std::tolower is undefined for negative char values.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::vector<Opener> openers(std::string_view currentDesktops) {
    std::vector<Opener> order;
    // Keeps an opener's first position, so the closing pass over the whole table adds only those
    // not yet named.
    const auto add = [&](const Opener& o) {
        if (std::find(order.begin(), order.end(), o) == order.end()) order.push_back(o);
    };
    // With "ubuntu:GNOME", the first name matches nothing and the second puts GNOME in front; KDE,
    // XFCE and MATE then follow in table order.
    while (!currentDesktops.empty()) {
        const size_t colon = currentDesktops.find(':');
        const std::string_view name = currentDesktops.substr(0, colon);
        for (const Opener& o : known())
            if (sameName(name, o.desktop)) add(o);
        currentDesktops = colon == std::string_view::npos ? std::string_view() : currentDesktops.substr(colon + 1);
    }
    for (const Opener& o : known()) add(o);
    return order;
}

bool open() {
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    // An unset variable becomes an empty list, since a string_view must not be built from null;
    // the table order then applies.
    for (const Opener& o : openers(desktops ? desktops : "")) {
        const auto path = DesktopEntries::programPath(o.program);
        if (!path) continue;
        // A failed launch moves on to the next opener.
        if (spawnDetached(*path, o.args).launched) return true;
    }
    return false;
}

}  // namespace PowerSettings
