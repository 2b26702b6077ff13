// One update cycle at a time: feed, signature, verdict, and for the user the
// dialog and perhaps the download. Everything runs on the main thread through
// Qt Network's asynchronous replies.
#include "platform/desktop/update_service.h"

#include "platform/runtime/clock.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/fd_io.h"
#include "platform/runtime/paths.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

// The archive on its way into the download folder; removed unless it is kept.
struct PartialDownload {
    int fd = -1;
    std::string path;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    qint64 received = 0;
    ~PartialDownload() {
        // The descriptor is closed in either case; the file is deleted only while the path is
        // still set, so clearing the path is how a finished download is kept.
        if (fd >= 0) ::close(fd);
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// What lives exactly as long as one check. Its presence is also the busy flag: while it exists no
// second cycle begins, and destroying it discards a partial download.
struct UpdateService::Cycle {
    CheckKind kind = CheckKind::background;
    uint64_t number = 0;
    QByteArray feed;
    QByteArray signature;
    std::unique_ptr<PartialDownload> download;
};

namespace {

using Kind = UpdateError::Kind;

// The download folder is ours alone: a real directory of this user, mode 0700.
bool prepareFolder(const std::string& folder) {
    if (!Paths::makeDirs(folder, 0700)) return false;
    struct stat st;
    // lstat() does not follow links, so a symbolic link in place of the folder fails the directory
    // test instead of leading elsewhere.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    // A folder that already existed may have another mode, such as 0755, and is tightened here;
    // failing to do so fails the download.
    return (st.st_mode & 07777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

}  // namespace

UpdateService::UpdateService(Config config, Delegate& delegate, UserDriver& driver, Clock& clock)
    : config_(std::move(config)),
      delegate_(delegate),
      driver_(driver),
      clock_(clock),
      network_(new QNetworkAccessManager(this)) {
    // The finished handler in fetch() deletes each reply itself.
    network_->setAutoDeleteReplies(false);
}

UpdateService::~UpdateService() {
    timer_.reset();
    // Replies die with the manager later; none may call back into a half-destroyed service.
    for (QNetworkReply* reply : network_->findChildren<QNetworkReply*>()) reply->disconnect(this);
    cycle_.reset();
}

void UpdateService::start() {
    if (timer_) return;
    timer_ = std::make_unique<RepeatingTimer>(mainQueue(), [this] { checkForUpdatesInBackground(); }, clock_);
    timer_->start(config_.checkInterval);
}

void UpdateService::checkForUpdates() {
    if (cycle_) {
        // A background check is still fetching: it becomes the user's. A user
        // check already running keeps its own window.
        cycle_->kind = CheckKind::userInitiated;
        return;
    }
    beginCycle(CheckKind::userInitiated);
}

void UpdateService::checkForUpdatesInBackground() {
    // A tick that falls into a running cycle is dropped, including one that is waiting for the
    // user's choice in the update window.
    if (!cycle_) beginCycle(CheckKind::background);
}

void UpdateService::beginCycle(CheckKind kind) {
    cycle_ = std::make_unique<Cycle>();
    cycle_->kind = kind;
    // The number tells a late answer from the update window which cycle it was meant for.
    cycle_->number = ++cycles_;
    // Builds a chunk handler that appends to the chosen buffer of the current cycle, so the feed
    // and its signature share one piece of code.
    auto collect = [this](QByteArray Cycle::*field) {
        return [this, field](const QByteArray& data) -> std::optional<UpdateError> {
            if (cycle_) (*cycle_).*field += data;
            return std::nullopt;
        };
    };
    fetch(config_.feedUrl, UpdateFeed::maxFeedBytes, config_.feedTimeoutMs, collect(&Cycle::feed),
          [this, collect](std::optional<UpdateError> error) {
              if (error) return abortCycle(*error);
              QUrl signatureUrl = config_.feedUrl;
              // Only the path grows: "/feed.json" becomes "/feed.json.sig", and a query in the URL
              // stays as it was.
              signatureUrl.setPath(signatureUrl.path() + QStringLiteral(".sig"));
              fetch(signatureUrl, UpdateFeed::maxSignatureBytes, config_.feedTimeoutMs, collect(&Cycle::signature),
                    [this](std::optional<UpdateError> error) {
                        if (error) return abortCycle(*error);
                        feedArrived(cycle_->feed);
                    });
          });
}

void UpdateService::feedArrived(const QByteArray& feed) {
    auto result = UpdateFeed::read(feed, cycle_->signature, config_.publicKey, config_.allowLoopbackHttp);
    if (auto* error = std::get_if<UpdateError>(&result)) return abortCycle(*error);
    const UpdateItem item = std::get<UpdateItem>(std::move(result));
    // Equal versions count as up to date, and a lower version in a properly signed feed is never
    // offered as an update.
    if (UpdateFeed::compareVersions(item.version, config_.currentVersion) <= 0) {
        delegate_.noUpdate();
        if (cycle_->kind == CheckKind::userInitiated) driver_.showUpToDate(config_.currentVersion);
        return finishCycle(std::nullopt);
    }
    offer(item);
}

void UpdateService::offer(const UpdateItem& item) {
    delegate_.foundUpdate(item);
    const bool userInitiated = cycle_->kind == CheckKind::userInitiated;
    // Only a delegate that supports gentle reminders can hold the window back, and only for a
    // background check: a user's own check shows it whatever the delegate answers. The delegate is
    // told of the outcome either way.
    const bool keepShut = delegate_.supportsGentleReminders() && !delegate_.shouldShowScheduledUpdate(item, false);
    const bool showsItself = userInitiated || !keepShut;
    delegate_.willShowUpdate(showsItself, item, userInitiated);
    if (!showsItself) return finishCycle(std::nullopt);
    // The cycle stays open until the choice comes back, possibly much later, so the closure holds
    // a guarded pointer, the cycle number and its own copy of the item.
    driver_.showUpdate(item, [self = QPointer<UpdateService>(this), number = cycle_->number,
                              item](UserDriver::Choice choice) {
        // A reply for a cycle that is over (or a service that is gone) changes nothing.
        if (!self || !self->cycle_ || self->cycle_->number != number) return;
        if (choice == UserDriver::Choice::download) self->download(item);
        else self->finishCycle(std::nullopt);
    });
}

void UpdateService::download(const UpdateItem& item) {
    const std::string& folder = config_.downloadFolder;
    auto partial = std::make_unique<PartialDownload>();
    if (prepareFolder(folder)) {
        std::string name = folder + "/.download-XXXXXX";
        // mkostemp() replaces the X's in place, so the path is recorded only after it succeeds.
        // The file sits in the download folder itself, which lets the later rename stay on one
        // file system.
        partial->fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (partial->fd >= 0) partial->path = name;
    }
    if (partial->fd < 0) return abortCycle({Kind::storage});
    cycle_->download = std::move(partial);

    auto chunk = [this](const QByteArray& data) -> std::optional<UpdateError> {
        PartialDownload* d = cycle_ ? cycle_->download.get() : nullptr;
        // The bytes are written, hashed and counted as they arrive, so the archive is never held
        // in memory as a whole.
        if (!d || !writeAll(d->fd, std::string_view(data.constData(), static_cast<size_t>(data.size()))))
            return UpdateError{Kind::storage};
        d->hash.addData(data);
        d->received += data.size();
        return std::nullopt;
    };
    // A large archive over a slow line may take long; only a stalled transfer ends it.
    fetch(item.url, item.length, 0, chunk, [this, item](std::optional<UpdateError> error) {
        PartialDownload& d = *cycle_->download;
        // Never past the signed length, and nothing that differs from the signed digest.
        if (error && error->kind == Kind::tooLarge) error = UpdateError{Kind::downloadMismatch};
        // The size limit catches only an archive that is too long; a short one shows up here, as
        // does one of the right length with other content.
        if (!error && (d.received != item.length || d.hash.result() != item.sha256))
            error = UpdateError{Kind::downloadMismatch};
        // The data is flushed to disk before the rename, so the final name does not appear ahead
        // of the contents. The rename replaces an earlier download of the same name.
        if (!error && ::fsync(d.fd) != 0) error = UpdateError{Kind::storage};
        const std::string path = config_.downloadFolder + "/" + UpdateFeed::archiveFileName(item).toStdString();
        if (!error && ::rename(d.path.c_str(), path.c_str()) != 0) error = UpdateError{Kind::storage};
        if (error) return abortCycle(*error);  // the partial file goes with the cycle
        d.path.clear();
        driver_.showDownloaded(item, path);
        finishCycle(std::nullopt);
    });
}

void UpdateService::abortCycle(const UpdateError& error) {
    // The delegate hears of every failure, the user only when the check is theirs; a background
    // check that the user took over counts as theirs.
    delegate_.aborted(error);
    if (cycle_ && cycle_->kind == CheckKind::userInitiated) driver_.showError(error);
    finishCycle(error);
}

void UpdateService::finishCycle(const std::optional<UpdateError>& error) {
    const CheckKind kind = cycle_ ? cycle_->kind : CheckKind::background;
    // The cycle goes before anyone is told, so a listener may start the next check right away. The
    // kind is copied first because it is lost with the cycle.
    cycle_.reset();
    delegate_.cycleFinished(kind, error);
    emit cycleEnded();
}

// Streams one URL through `chunk` and calls `done` once with the outcome. An error returned by
// `chunk` stops the transfer and becomes the result. `maxBytes` applies to the body received, and
// `deadlineMs` limits the whole transfer when above 0.
void UpdateService::fetch(const QUrl& url, qint64 maxBytes, int deadlineMs,
                          std::function<std::optional<UpdateError>(const QByteArray&)> chunk,
                          std::function<void(std::optional<UpdateError>)> done) {
    const bool allowHttp = config_.allowLoopbackHttp;
    if (!UpdateFeed::isUrlAllowed(url, allowHttp)) {
        // Still asynchronous, like every other outcome.
        QMetaObject::invokeMethod(this, [done] { done(UpdateError{Kind::insecure}); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    // Qt holds each redirect until redirectAllowed is emitted, which gives the handler below the
    // chance to refuse it.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(config_.transferTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Pelorin/") + config_.currentVersion);
    QNetworkReply* reply = network_->get(request);

    struct State {
        QUrl current;
        qint64 received = 0;
        std::optional<UpdateError> error;
        bool finished = false;
    };
    auto state = std::make_shared<State>(State{url, 0, std::nullopt, false});
    auto fail = [reply, state](UpdateError error) {
        // The first reason is kept: abort() makes the reply finish as cancelled, and the finished
        // handler then reports this error instead of that general one.
        if (!state->error) state->error = error;
        reply->abort();
    };
    // A server that trickles bytes never stalls the transfer; the deadline still ends it.
    if (deadlineMs > 0) QTimer::singleShot(deadlineMs, reply, [fail] { fail({Kind::timeout}); });
    connect(reply, &QNetworkReply::redirected, this, [reply, state, fail, allowHttp](const QUrl& to) {
        // Each hop is judged against the one before it, so a chain that has reached HTTPS cannot
        // drop back to HTTP later on.
        if (!UpdateFeed::isRedirectAllowed(state->current, to, allowHttp)) return fail({Kind::insecure});
        state->current = to;
        emit reply->redirectAllowed();
    });
    auto take = [reply, state, fail, maxBytes, chunk] {
        if (state->error || !reply->isOpen()) return;
        const QByteArray data = reply->readAll();
        if (data.isEmpty()) return;
        // Only the answer itself counts: no error page reaches the caller.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200) return;
        state->received += data.size();
        if (state->received > maxBytes) return fail({Kind::tooLarge});
        if (auto error = chunk(data)) fail(*error);
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, fail, maxBytes] {
        // An announced size over the limit ends the transfer before the body is read. A server may
        // leave the header out, so the count of received bytes is still needed.
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 && announced.isValid() &&
            announced.toLongLong() > maxBytes)
            fail({Kind::tooLarge});
    });
    connect(reply, &QNetworkReply::readyRead, this, take);
    connect(reply, &QNetworkReply::finished, this, [reply, state, take, done] {
        if (state->finished) return;
        state->finished = true;
        // Picks up bytes that no readyRead delivered. It can itself record an error, such as a
        // body over the limit, so the error is read only afterwards.
        take();
        std::optional<UpdateError> error = state->error;
        // Cancelled without a recorded reason means that Qt's own transfer timeout ended it.
        if (!error && reply->error() == QNetworkReply::OperationCanceledError) error = UpdateError{Kind::timeout};
        if (!error && (reply->error() != QNetworkReply::NoError ||
                       reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200))
            error = UpdateError{Kind::network};
        reply->deleteLater();
        done(error);
    });
}
