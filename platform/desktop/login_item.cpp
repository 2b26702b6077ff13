#include "platform/desktop/login_item.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/runtime/fd_io.h"
#include "platform/runtime/paths.h"

namespace {

std::string selfExecutable() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return LoginItem::programPath(std::string(buf, static_cast<size_t>(n)));
    return QCoreApplication::applicationFilePath().toStdString();
}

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
    if (linkTarget.size() > replaced.size() && linkTarget.ends_with(replaced))
        linkTarget.resize(linkTarget.size() - replaced.size());
    return linkTarget;
}

std::optional<QString> LoginItem::execValue(const std::string& path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(QByteArray::fromStdString(path));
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
    QFile entry(QString::fromStdString(entryPath_));
    if (!entry.open(QIODevice::ReadOnly)) return Status::notRegistered;
    while (!entry.atEnd()) {
        const QByteArray line = entry.readLine().trimmed();
        if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return Status::notRegistered;
    }
    struct stat st;
    if (::stat(executable_.c_str(), &st) != 0) return Status::notFound;
    return Status::enabled;
}

std::optional<QString> LoginItem::registerItem() const {
    const auto exec = execValue(executable_);
    if (!exec) return QString::fromUtf8("無法加入登入項目：程式路徑不能寫進啟動項目");
    if (!Paths::makeDirs(dirOf(entryPath_), 0700))
        return QString::fromUtf8("無法加入登入項目：") + QString::fromLocal8Bit(std::strerror(errno));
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

std::optional<QString> LoginItem::unregisterItem() const {
    if (::unlink(entryPath_.c_str()) != 0 && errno != ENOENT)
        return QString::fromUtf8("無法移除登入項目：") + QString::fromLocal8Bit(std::strerror(errno));
    return std::nullopt;
}
