#include "core/fan_control.h"

#include <QPointer>

#include <atomic>
#include <limits>

#include "core/l10n.h"
#include "core/log_writer.h"
#include "core/tool_client.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/dispatch.h"

namespace {

const QString fanLog = QStringLiteral("fan.log");
constexpr double reassertSpacing = 5.0;

QString failureText(int status) {
    return L10n::text("切換失敗") + QString::fromUtf8("（") + QString::number(status) + QString::fromUtf8("）");
}

}  // namespace

// State that tool runs on the queue update after the object may be gone.
struct FanControl::Shared {
    // The last finished fan command may have left the fans forced: a "max"
    // (re-assertions too), or an "auto" that failed.
    std::atomic<bool> leftForced{false};
    // A re-assertion is queued or running. Fans that refuse the mode make each
    // run slow, and a backlog would hold up the user's next command and quit.
    std::atomic<bool> reasserting{false};

    ToolResult run(Mode mode) {
        ToolResult r = runTool({rawValue(mode)});
        leftForced.store(mode == Mode::max || r.status != 0);
        return r;
    }
};

QString FanControl::rawValue(Mode mode) { return mode == Mode::max ? QStringLiteral("max") : QStringLiteral("auto"); }

std::optional<FanControl::Mode> FanControl::modeFromRawValue(QStringView raw) {
    if (raw == u"auto") return Mode::automatic;
    if (raw == u"max") return Mode::max;
    return std::nullopt;
}

FanControl::FanControl(Defaults& d, Clock& clock, QObject* parent)
    : QObject(parent),
      d_(d),
      clock_(clock),
      lastReassert_(-std::numeric_limits<double>::infinity()),
      shared_(std::make_shared<Shared>()),
      queue_(std::make_unique<SerialQueue>("telvin.fan", QoS::userInitiated)) {
    const QVariant stored = d_.object("fanMode");
    desired_ = stored.typeId() == QMetaType::QString && stored.toString() == u"max" ? Mode::max : Mode::automatic;
}

FanControl::~FanControl() = default;

void FanControl::setDesired(Mode mode) {
    if (desired_ == mode) return;
    desired_ = mode;
    emit desiredChanged(mode);
}

void FanControl::setMessage(const QString& text) {
    if (message_ == text) return;
    message_ = text;
    emit messageChanged(text);
}

void FanControl::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged(busy);
}

bool FanControl::set(Mode mode, bool interactive, Completion completion) {
    if (busy_) {
        // Dropping an automatic request would leave the fans forced after an export.
        if (interactive) return false;
        pending_ = Pending{mode, std::move(completion)};
        return true;
    }
    if (!toolReady()) {
        appendLog(QString::fromUtf8("控制元件不能用：") + toolProblem() +
                      QString::fromUtf8(interactive ? "，請使用者輸入密碼重新安裝" : "，自動切換所以不跳密碼"),
                  fanLog);
        if (!interactive) {
            setMessage(L10n::text("需要重新授權"));
            return false;
        }
        if (auto error = installTool()) {
            setMessage(*error);
            appendLog(QString::fromUtf8("安裝失敗：") + *error, fanLog);
            return false;
        }
        appendLog(QString::fromUtf8("安裝完成：") + (toolReady() ? QString::fromUtf8("可以用了") : toolProblem()), fanLog);
    }
    setDesired(mode);
    if (interactive) d_.setString("fanMode", rawValue(mode));
    setBusy(true);
    setMessage(L10n::text(mode == Mode::max ? "切換到全開…" : "交還系統自動…"));

    QPointer<FanControl> self(this);
    queue_->async([self, shared = shared_, mode, completion = std::move(completion)]() mutable {
        const ToolResult r = shared->run(mode);
        const QString err = r.err.trimmed();
        appendLog(QString::fromUtf8("風扇切到 ") + rawValue(mode) + QString::fromUtf8("：代碼 ") +
                      QString::number(r.status) + ' ' + err,
                  fanLog);
        mainQueue().async([self, mode, status = r.status, err, completion = std::move(completion)]() mutable {
            if (self) self->finishSet(mode, status, err, std::move(completion));
        });
    });
    return true;
}

void FanControl::finishSet(Mode mode, int status, const QString& err, Completion completion) {
    lastStatus_ = status;
    maxFailed_ = mode == Mode::max && status != 0;
    setBusy(false);
    if (status == 0) setMessage(L10n::text(mode == Mode::max ? "已全開" : "已交還系統自動"));
    else setMessage(failureText(status) + (err.isEmpty() ? QString() : QString::fromUtf8("：") + err));
    if (completion) completion();
    runPending();
}

void FanControl::runPending() {
    if (busy_ || !pending_) return;
    Pending next = std::move(*pending_);
    pending_.reset();
    set(next.mode, false, std::move(next.completion));
}

void FanControl::reassert(const QList<bool>& fansForced) {
    if (desired_ != Mode::max || busy_ || !fansForced.contains(false) || shared_->reasserting.load()) return;
    const double now = clock_.uptime();
    if (!(now - lastReassert_ > reassertSpacing)) return;
    lastReassert_ = now;
    shared_->reasserting.store(true);
    QPointer<FanControl> self(this);
    queue_->async([self, shared = shared_] {
        const int status = shared->run(Mode::max).status;
        shared->reasserting.store(false);
        // A repeat that worked puts the switch back on Max after a failed one.
        if (status != 0) return;
        mainQueue().async([self] {
            if (!self || !self->maxFailed_ || self->desired_ != Mode::max || self->busy_) return;
            self->maxFailed_ = false;
            emit self->desiredChanged(self->desired_);
        });
    });
}

void FanControl::applyStartup(bool remember, Completion completion) {
    if (!remember) {
        setDesired(Mode::automatic);
        return;
    }
    if (desired_ != Mode::max) return;
    if (!toolReady()) {
        setMessage(L10n::text("需要重新授權"));
        setDesired(Mode::automatic);
        return;
    }
    setBusy(true);
    setMessage(L10n::text("套用上次的全開…"));
    QPointer<FanControl> self(this);
    queue_->async([self, shared = shared_, completion = std::move(completion)]() mutable {
        const int status = shared->run(Mode::max).status;
        mainQueue().async([self, status, completion = std::move(completion)]() mutable {
            if (!self) return;
            self->lastStatus_ = status;
            self->maxFailed_ = status != 0;
            self->setBusy(false);
            self->setMessage(status == 0 ? L10n::text("已全開（沿用上次設定）") : failureText(status));
            if (completion) completion();
            self->runPending();
        });
    });
}

void FanControl::restoreAuto() {
    // Decided on the tool queue, after any run under way, and nothing follows it.
    queue_->runAndWait([shared = shared_, wanted = desired_ == Mode::max] {
        if (wanted || shared->leftForced.load()) shared->run(Mode::automatic);
    });
}

void FanControl::waitForToolRuns() { queue_->drain(); }
