#include "core/fan_control.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <limits>

#include "core/l10n.h"
#include "core/log_writer.h"
#include "core/sampler_fans.h"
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

// What one fan command did: the tool's answer and the fans read back right after.
struct FanControl::Outcome {
    ToolResult result;
    std::optional<QList<bool>> forced;  // none when the read-back failed
    uint64_t readNo = 0;                // fan reads up to this one began before the command ended
};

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

    // The command, then the fans as the tool reads them now.
    Outcome runAndReadBack(Mode mode) {
        Outcome o;
        o.result = run(mode);
        o.readNo = FanReader::readsStarted();
        const ToolResult status = runTool({QStringLiteral("status")});
        if (status.status == 0) o.forced = forcedFromStatus(status.out);
        return o;
    }
};

std::optional<QList<bool>> FanControl::forcedFromStatus(const QString& out) {
    static const QRegularExpression countLine(QStringLiteral("^fans=(\\d+)$"));
    static const QRegularExpression fanLine(QStringLiteral("^fan(\\d) .* mode=(-?\\d+)$"));
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty()) return std::nullopt;
    const QRegularExpressionMatch count = countLine.match(lines[0]);
    if (!count.hasMatch()) return std::nullopt;
    const int listed = std::min(count.captured(1).toInt(), FanReader::maxFans);
    if (lines.size() != listed + 1) return std::nullopt;
    QList<bool> forced;
    for (int i = 0; i < listed; ++i) {
        const QRegularExpressionMatch fan = fanLine.match(lines[i + 1]);
        if (!fan.hasMatch() || fan.captured(1).toInt() != i) return std::nullopt;
        forced.append(fan.captured(2) == u"1");
    }
    return forced;
}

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
    queue_->async([self, shared = shared_, mode, interactive, completion = std::move(completion)]() mutable {
        Outcome o = shared->runAndReadBack(mode);
        o.result.err = o.result.err.trimmed();
        appendLog(QString::fromUtf8("風扇切到 ") + rawValue(mode) + QString::fromUtf8("：代碼 ") +
                      QString::number(o.result.status) + ' ' + o.result.err,
                  fanLog);
        mainQueue().async([self, mode, interactive, o = std::move(o), completion = std::move(completion)]() mutable {
            if (self) self->finishSet(mode, interactive, o, std::move(completion));
        });
    });
    return true;
}

void FanControl::setFans(const QList<bool>& forced, bool byUs) {
    if (fansForced_ == forced && forcedByUs_ == byUs) return;
    fansForced_ = forced;
    forcedByUs_ = byUs;
    emit fansChanged();
}

// The fans after one of this object's commands. Fans still forced after a
// command are this app's doing, except after an "auto" that worked.
void FanControl::readBack(Mode mode, const Outcome& o) {
    readAfter_ = std::max(readAfter_, o.readNo);
    const int status = o.result.status;
    if (o.forced) {
        setFans(*o.forced, o.forced->contains(true) && !(mode == Mode::automatic && status == 0));
    } else if (status == 0) {
        // Unreadable now: what the tool says it did, until the next sample.
        setFans(QList<bool>(std::max<qsizetype>(fansForced_.size(), 1), mode == Mode::max), mode == Mode::max);
    } else {
        setFans(fansForced_, shared_->leftForced.load());
    }
}

void FanControl::fansRead(const QList<bool>& forced, uint64_t readNo) {
    // 0: a list no fan read numbered, taken as it comes.
    if (busy_ || (readNo != 0 && readNo <= readAfter_)) return;
    setFans(forced, forced.contains(true) && forcedByUs_);
}

void FanControl::finishSet(Mode mode, bool interactive, const Outcome& o, Completion completion) {
    const int status = o.result.status;
    lastStatus_ = status;
    readBack(mode, o);
    if (mode == Mode::max && status != 0) {
        // Nothing stays forced after a failed "max": nothing to keep forcing,
        // and no Max to bring back at the next launch.
        setDesired(Mode::automatic);
        if (interactive) d_.setString("fanMode", rawValue(Mode::automatic));
    }
    setBusy(false);
    if (status == 0) setMessage(L10n::text(mode == Mode::max ? "已全開" : "已交還系統自動"));
    else setMessage(failureText(status) + (o.result.err.isEmpty() ? QString() : QString::fromUtf8("：") + o.result.err));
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
        Outcome o = shared->runAndReadBack(Mode::max);
        o.result.err = o.result.err.trimmed();
        shared->reasserting.store(false);
        mainQueue().async([self, o = std::move(o)] {
            if (self) self->finishReassert(o);
        });
    });
}

void FanControl::finishReassert(const Outcome& o) {
    // A user command under way reads the fans back itself and decides.
    if (busy_) return;
    readBack(Mode::max, o);
    if (o.result.status == 0 || desired_ != Mode::max) return;
    // The tool handed the fans back: repeating every 5 s would only pulse them.
    setDesired(Mode::automatic);
    setMessage(failureText(o.result.status) +
               (o.result.err.isEmpty() ? QString() : QString::fromUtf8("：") + o.result.err));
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
        Outcome o = shared->runAndReadBack(Mode::max);
        mainQueue().async([self, o = std::move(o), completion = std::move(completion)]() mutable {
            if (!self) return;
            const int status = o.result.status;
            self->lastStatus_ = status;
            self->readBack(Mode::max, o);
            if (status != 0) self->setDesired(Mode::automatic);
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
