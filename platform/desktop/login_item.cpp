/*
 * Keeps one autostart desktop entry in step with the program that should start at login.
 * registerItem() quotes the executable path through execValue() and replaces the entry file;
 * status(), entryProgram() and followRunningCopy() read that file back, so the registration state
 * lives on disk and is not cached in the object. Reading goes through readEntry(), and a file it
 * will not take counts the same as a missing one. The two changing calls return an error text for
 * the user, or none on success.
 */
#include "platform/desktop/login_item.h"

#include <QCoreApplication>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/desktop/desktop_entries.h"
#include "platform/runtime/fd_io.h"
#include "platform/runtime/paths.h"

namespace {

// readlink writes no terminating zero, so the string is built from the length it returned. When
// the link cannot be read, Qt's own application path is used instead.
std::string selfExecutable() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return LoginItem::programPath(std::string(buf, static_cast<size_t>(n)));
    return QCoreApplication::applicationFilePath().toStdString();
}

// The entry's text: a regular file of ours (no link), read with a size cap.
std::optional<std::string> readEntry(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    std::optional<std::string> text;
    // Type and size are taken from the open descriptor, not from the path, so the file that is
    // checked is the file that is read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= DesktopEntries::maxEntryBytes) {
        std::string bytes(static_cast<size_t>(st.st_size) + 1, '\0');
        size_t got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
            if (got == bytes.size()) break;
        }
        // One byte more than the size said: it grew meanwhile, and is not taken.
        if (got < bytes.size()) {
            bytes.resize(got);
            text = std::move(bytes);
        }
    }
    ::close(fd);
    return text;
}

bool disabled(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a newline; it then runs to the end of the text, and the next
        // start lies past the end and stops the loop.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.erase(0, 1);
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return true;
        start = end + 1;
    }
    return false;
}

// "/a/b.desktop" gives "/a", while "/b.desktop" gives "/" rather than an empty string.
std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace

LoginItem::LoginItem(std::string entryPath, std::string executable)
    : entryPath_(std::move(entryPath)), executable_(std::move(executable)) {}

LoginItem LoginItem::mainApp() {
    return LoginItem(Paths::configHome() + "/autostart/com.tamsel.pelorin.desktop", selfExecutable());
}

std::string LoginItem::programPath(std::string linkTarget) {
    // A package upgrade replaces the running program's file: the link then names the
    // path it had, with this mark, and the new program is at that path.
    static const std::string replaced = " (deleted)";
    // "/usr/bin/pelorin (deleted)" becomes "/usr/bin/pelorin". A text that is nothing but the mark
    // is kept, so the result is not cut down to empty.
    if (linkTarget.size() > replaced.size() && linkTarget.ends_with(replaced))
        linkTarget.resize(linkTarget.size() - replaced.size());
    return linkTarget;
}

// Escapes in two layers, and the order matters: the doubling at the end must also cover the
// backslashes the loop added. "/opt/a$b" gets one backslash before the dollar sign in the loop and
// has two in the file; a backslash in the path itself ends up as four.
std::optional<QString> LoginItem::execValue(const std::string& path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(QByteArray::fromStdString(path));
    // Without this a path with invalid bytes would be written with replacement characters and name
    // a different file.
    if (utf8.hasError()) return std::nullopt;
    QString quoted = "\"";
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return std::nullopt;
        // Inside the quotes these four take a backslash; '%' would start a field code.
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += '%';
        quoted += c;
    }
    quoted += '"';
    // The whole value is a string, whose own escape doubles each backslash.
    quoted.replace("\\", "\\\\");
    return quoted;
}

LoginItem::Status LoginItem::status() const {
    const auto text = readEntry(entryPath_);
    // Tested before the program, so a disabled entry reports notRegistered even when its program
    // is gone.
    if (!text || disabled(*text)) return Status::notRegistered;
    // What the entry would start at the next login.
    const auto program = entryProgram();
    struct stat st;
    // stat follows links, so a link to a regular file counts as present, and a dangling one gives
    // notFound.
    if (!program || ::stat(program->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Status::notFound;
    return Status::enabled;
}

// Undoes what execValue() wrote: parse() yields the Exec line and splitExec() its arguments, the
// first being the program.
std::optional<std::string> LoginItem::entryProgram() const {
    const auto text = readEntry(entryPath_);
    if (!text) return std::nullopt;
    const auto entry = DesktopEntries::parse(*text, std::string(), std::string());
    if (!entry) return std::nullopt;
    const auto argv = DesktopEntries::splitExec(entry->execLine);
    if (!argv || argv->empty()) return std::nullopt;
    return argv->front();
}

bool LoginItem::followRunningCopy() const {
    const auto text = readEntry(entryPath_);
    if (!text || disabled(*text)) return false;
    // An entry that names no program compares unequal too, so it is also rewritten. The disabled
    // check above has to come first, because registerItem() writes the entry as enabled.
    if (entryProgram() == executable_) return false;
    return !registerItem().has_value();
}

std::optional<QString> LoginItem::registerItem() const {
    const auto exec = execValue(executable_);
    if (!exec) return QString::fromUtf8("無法加入登入項目：程式路徑不能寫進啟動項目");
    if (!Paths::makeDirs(dirOf(entryPath_), 0700))
        return QString::fromUtf8("無法加入登入項目：") + QString::fromLocal8Bit(std::strerror(errno));
    // The path is put in by a single arg() call, which does not scan the inserted text again, so
    // percent signs in it stay as execValue() left them.
    const QString body = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Pelorin\n"
                             "Exec=%1\n"
                             "Icon=com.tamsel.pelorin\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(*exec);
    const QByteArray bytes = body.toUtf8();
    // A full disk leaves an entry from before as it was.
    if (const int error = replaceFile(entryPath_, std::string_view(bytes.constData(), size_t(bytes.size())), 0644))
        return QString::fromUtf8("無法加入登入項目：") + QString::fromLocal8Bit(std::strerror(error));
    return std::nullopt;
}

// An entry that is already gone counts as success, so this can be called repeatedly.
std::optional<QString> LoginItem::unregisterItem() const {
    if (::unlink(entryPath_.c_str()) != 0 && errno != ENOENT)
        return QString::fromUtf8("無法移除登入項目：") + QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}
