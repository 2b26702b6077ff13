#include "platform/desktop/single_instance.h"

#include "platform/runtime/paths.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A folder we made or own alone: no link, our uid, nobody else's bits.
bool privateFolder(const std::string& path, QString& why) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        why = QStringLiteral("%1: %2").arg(QString::fromStdString(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = QStringLiteral("%1 is not a folder").arg(QString::fromStdString(path));
        return false;
    }
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        why = QStringLiteral("%1 is not private to this user").arg(QString::fromStdString(path));
        return false;
    }
    return true;
}

// The uid of the process at the other end of a connected local socket.
bool peerUid(int fd, uid_t& uid, pid_t& pid) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    uid = cred.uid;
    pid = cred.pid;
    return true;
}

// Asks the copy behind the socket to quit when it runs as this user; its pid,
// or 0 when nobody of ours took the request. The connection stays open in `connection`
// while the asking copy waits: closing it withdraws the request.
pid_t askToQuit(const std::string& socketPath, int& connection) {
    connection = -1;
    sockaddr_un addr{};
    if (socketPath.size() >= sizeof addr.sun_path) return 0;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Never blocking: a holder that is stopped and takes no connections fills its
    // backlog, and a blocking connect would then wait for it for good. A full
    // backlog (EAGAIN) is a request not made; the loop asks again later.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    pid_t pid = 0;
    uid_t uid = 0;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && peerUid(fd, uid, pid) &&
        uid == ::geteuid()) {
        static constexpr char line[] = "quit\n";
        if (::send(fd, line, sizeof line - 1, MSG_NOSIGNAL | MSG_DONTWAIT) != static_cast<ssize_t>(sizeof line - 1)) pid = 0;
    } else {
        pid = 0;
    }
    if (pid != 0) connection = fd;
    else ::close(fd);
    return pid;
}

// The pid the holder wrote into the lock file; 0 while there is none.
pid_t pidIn(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    return static_cast<pid_t>(std::strtol(text, nullptr, 10));
}

// The asker has closed its end: it gave up waiting (or it ended) while this copy
// could not answer.
bool hungUp(QLocalSocket* socket) {
    if (socket->state() != QLocalSocket::ConnectedState) return true;
    pollfd p{static_cast<int>(socket->socketDescriptor()), POLLRDHUP, 0};
    return p.fd < 0 || (::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP)) != 0);
}

}  // namespace

std::variant<std::string, QString> SingleInstance::folder() {
    QString why;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        const std::string path = std::string(runtime) + "/pelorin";
        if (privateFolder(path, why)) return path;
    }
    // Never a shared place such as /tmp, where another user could take the name first.
    const std::string fallback = Paths::cacheHome() + "/pelorin-instance";
    QString fallbackWhy;
    if (Paths::makeDirs(Paths::cacheHome(), 0700) && privateFolder(fallback, fallbackWhy)) return fallback;
    if (fallbackWhy.isEmpty())
        fallbackWhy = QStringLiteral("%1: %2").arg(QString::fromStdString(Paths::cacheHome()),
                                                   QString::fromLocal8Bit(std::strerror(errno)));
    return why.isEmpty() ? fallbackWhy : why + QStringLiteral("; ") + fallbackWhy;
}

std::variant<std::unique_ptr<SingleInstance>, QString> SingleInstance::acquire(double waitSeconds) {
    const auto place = folder();
    if (const QString* why = std::get_if<QString>(&place)) return QStringLiteral("no private folder for the instance lock (%1)").arg(*why);
    const std::string dir = std::get<std::string>(place);
    const std::string lockPath = dir + "/" + lockName;
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return QStringLiteral("%1: %2").arg(QString::fromStdString(lockPath), QString::fromLocal8Bit(std::strerror(errno)));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(waitSeconds);
    pid_t told = 0;
    std::optional<std::chrono::steady_clock::time_point> lastAsk;
    // Requests stay open until this copy runs or gives up: a holder that was stopped
    // and reads one late must find it withdrawn, or it would quit with nobody to follow.
    std::vector<int> requests;
    auto withdraw = [&] {
        for (int r : requests) ::close(r);
        requests.clear();
    };
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const QString error = QString::fromLocal8Bit(std::strerror(errno));
            withdraw();
            ::close(fd);
            return QStringLiteral("%1: %2").arg(QString::fromStdString(lockPath), error);
        }
        // Each holder is asked once, as soon as it listens; a copy that took over
        // meanwhile is asked anew. A holder whose pid is not known yet is asked
        // once a second.
        const auto now = std::chrono::steady_clock::now();
        const pid_t holder = pidIn(fd);
        if (holder == 0 ? !lastAsk || now - *lastAsk > std::chrono::seconds(1) : holder != told) {
            lastAsk = now;
            int request = -1;
            if (const pid_t asked = askToQuit(dir + "/" + socketName, request)) {
                told = asked;
                requests.push_back(request);
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            withdraw();
            ::close(fd);
            if (told == 0)
                return holder == 0 ? QStringLiteral("another copy is running and takes no request to quit")
                                   : QStringLiteral("another copy (pid %1) is running and takes no request to quit")
                                         .arg(holder);
            return QStringLiteral("another copy is still running and did not quit within %1 s").arg(waitSeconds);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    withdraw();
    // The holder's pid, for the copies that wait.
    const std::string pid = std::to_string(::getpid()) + "\n";
    const bool noted = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) == ssize_t(pid.size());
    (void)noted;  // without it, waiting copies ask whoever listens, once a second
    return std::unique_ptr<SingleInstance>(new SingleInstance(dir, fd));
}

SingleInstance::SingleInstance(std::string folder, int lockFd) : folder_(std::move(folder)), lockFd_(lockFd) {}

SingleInstance::~SingleInstance() {
    delete server_;
    ::close(lockFd_);
}

std::optional<QString> SingleInstance::listen(std::function<void()> onQuit) {
    onQuit_ = std::move(onQuit);
    const QString path = QString::fromStdString(folder_ + "/" + socketName);
    // Only the lock holder uses the name: a socket left by a copy that was killed goes.
    QLocalServer::removeServer(path);
    server_ = new QLocalServer;
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
    if (server_->listen(path)) return std::nullopt;
    return QStringLiteral("no socket for later copies at %1 (%2); they cannot ask this one to quit")
        .arg(path, server_->errorString());
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        uid_t uid = 0;
        pid_t pid = 0;
        if (!peerUid(static_cast<int>(socket->socketDescriptor()), uid, pid) || uid != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QPointer<QLocalSocket> weak(socket);
        QTimer::singleShot(lineTimeoutMs, socket, [weak] {
            if (weak) weak->abort();
        });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        // Only one short line is taken.
        if (socket->bytesAvailable() > maxLine) socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(maxLine + 1);
    const bool withdrawn = hungUp(socket);
    socket->disconnectFromServer();
    if (line != "quit\n" || !onQuit_) return;
    if (withdrawn) {
        std::fprintf(stderr, "pelorin: a request to quit was withdrawn before it was read; it is ignored\n");
        return;
    }
    onQuit_();
}
