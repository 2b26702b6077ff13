// Each call appends one line and closes the file: no state, no buffering, no lock.
// Every failure is swallowed; a lost log line must never disturb the caller.
#include "core/log_writer.h"

#include "core/app_version.h"
#include "platform/runtime/fd_io.h"
#include "platform/runtime/paths.h"

#include <QByteArray>
#include <QDateTime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr off_t kMaxLogBytes = 1'000'000;

}  // namespace

QByteArray logLine(const QString& message, const QDateTime& when, const QString& version) {
    // Qt 6 formats pattern dates with the C locale: digits stay ASCII.
    QString line = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" [") + version +
                   QStringLiteral("] ") + message + u'\n';
    return line.toUtf8();
}

void appendLog(const QString& message, const QString& file) {
    const std::string folder = Paths::logs();
    Paths::makeDirs(folder, 0755);
    const std::string path = folder + "/" + file.toStdString();

    // Above the limit (not at it) the file goes, and this line starts a new one.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxLogBytes) ::unlink(path.c_str());

    const QByteArray bytes = logLine(message, QDateTime::currentDateTime(), appShortVersion());
    // A pipe or device put in the log's place must neither block the caller nor take
    // the line; a link is not followed.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return;
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return;
    }
    // Disk full, revoked permission: the line is lost.
    writeAll(fd, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    ::close(fd);
}
