#pragma once
// One running copy of the application per user. The copy that holds the lock
// file (flock, for the life of the process) is the one that runs; a newer copy
// asks it to quit through a local socket and waits for the lock, so it starts
// only after the older copy's quit path has ended. Lock and socket live in a
// private folder: $XDG_RUNTIME_DIR/pelorin, else pelorin-instance in the user's
// cache folder (never a shared one); each must be a real folder of ours with mode 0700.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class QLocalServer;
class QLocalSocket;

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* lockName = "instance.lock";
    static constexpr const char* socketName = "instance";
    // How long a holder may take to answer before its peer is dropped.
    static constexpr int lineTimeoutMs = 2000;
    static constexpr int maxLine = 64;

    // The private folder, made when missing; an error text when neither place
    // can be one.
    static std::variant<std::string, QString> folder();

    // Takes the lock, handing over from a running copy first. Blocks (no event
    // loop needed) for at most `waitSeconds`; an error text when the lock could
    // not be had. The process keeps the returned object to its end.
    static std::variant<std::unique_ptr<SingleInstance>, QString> acquire(double waitSeconds);

    ~SingleInstance() override;

    // Answers copies of this user on the main thread: the line "quit" runs
    // `onQuit`; any other line, or none within the time, only ends the connection.
    // Needs the application object. An error text when the socket cannot be
    // made: later copies then cannot ask this one to quit.
    std::optional<QString> listen(std::function<void()> onQuit);

private:
    SingleInstance(std::string folder, int lockFd);
    void accept();
    void read(QLocalSocket* socket);

    std::string folder_;
    int lockFd_;
    std::function<void()> onQuit_;
    QLocalServer* server_ = nullptr;
};
