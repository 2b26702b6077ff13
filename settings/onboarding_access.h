#pragma once
// What the first onboarding card checks and where it leads. Linux has no
// all-files permission; what the card promises is that the disk-space window
// can see every folder it scans, so that is what is tested.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// True when every existing start-up scan root of the home folder's profile can
// be listed; a missing home folder counts as not listable.
bool hasFullDiskAccess();

// The desktop's application-permission settings for an XDG_CURRENT_DESKTOP
// value ("ubuntu:GNOME", "KDE"): program name and arguments, none when the
// desktop is not one we know.
struct SettingsCommand {
    std::string program;
    std::vector<std::string> args;
};
std::optional<SettingsCommand> permissionSettingsCommand(std::string_view currentDesktop);

// Starts that settings program, detached, when it is known and on PATH; else
// does nothing. The result is not reported.
void openFullDiskAccessPane();
