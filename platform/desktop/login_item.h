#pragma once
// Open at login: an XDG autostart entry that starts the running program from
// where it is installed (or built), with the application's icon.
#include <QString>

#include <optional>
#include <string>

class LoginItem {
public:
    // The same numbers as the original service's status.
    enum class Status { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };

    // `entryPath`: the .desktop file; `executable`: the absolute path it starts.
    LoginItem(std::string entryPath, std::string executable);
    // Paths::configHome()/autostart/com.tamsel.pelorin.desktop for this process's binary.
    static LoginItem mainApp();

    // enabled: the entry exists, is not hidden and the program it starts is
    // there; notFound: that program is gone.
    Status status() const;
    // The program the entry starts (its Exec's first argument); none without an
    // entry that names one.
    std::optional<std::string> entryProgram() const;
    // An entry that starts another program than `executable` (another copy, or
    // one that is gone) is written anew for `executable`. True when it was; a
    // hidden or missing entry is left alone.
    bool followRunningCopy() const;
    // Error text (for the note beside the switch) or none.
    std::optional<QString> registerItem() const;
    std::optional<QString> unregisterItem() const;

    const std::string& entryPath() const { return entryPath_; }
    const std::string& executable() const { return executable_; }

    // The running program's path from its /proc/self/exe link: the installed
    // program's own path also after an upgrade replaced its file.
    static std::string programPath(std::string linkTarget);

    // The Exec value for one absolute path, quoted as desktop entries require;
    // none when the path cannot be written in one (not UTF-8, control characters).
    static std::optional<QString> execValue(const std::string& path);

private:
    std::string entryPath_;
    std::string executable_;
};
