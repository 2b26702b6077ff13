#include "core/charge_limiter.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "core/l10n.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/dispatch.h"

namespace {

constexpr int defaultLimit = 80;
constexpr int lowestLimit = 50;
constexpr int highestLimit = 100;
// Charging stays paused from the limit down to this many points below it.
constexpr int resumeBelow = 3;
constexpr double commandSpacing = 5.0;
constexpr double topUpFull = 99.5;
// The tool wrote the key but could not read the new state back.
constexpr int statusNotConfirmed = 3;

const QString pauseWord = QStringLiteral("charge-pause");
const QString resumeWord = QStringLiteral("charge-resume");

QString failureText(int status, const QString& err) {
    QString text = QString::fromUtf8("充電控制失敗（代碼 ") + QString::number(status) + QString::fromUtf8("）");
    if (!err.isEmpty()) text += QString::fromUtf8("：") + err;
    return text;
}

}  // namespace

ChargeTool ChargeTool::installed() {
    return {toolReady, [](const QString& word) { return runTool({word}); }, installTool};
}

// What the runs on the queue share with the object, which may be gone by then.
struct ChargeLimiter::Shared {
    explicit Shared(ChargeTool t, bool paused) : tool(std::move(t)), pausedByUs(paused) {}

    // Returns the result and whether it changed `pausedByUs`.
    std::pair<ToolResult, bool> run(bool pause) {
        ToolResult r = tool.run(pause ? pauseWord : resumeWord);
        // A pause that was written but not confirmed may hold charging off all
        // the same; counting it lets quit and switching off undo it.
        const bool changed = r.status == 0 || (pause && r.status == statusNotConfirmed);
        if (changed) pausedByUs.store(pause);
        return {std::move(r), changed};
    }

    const ChargeTool tool;
    std::atomic<bool> pausedByUs;
};

ChargeLimiter::ChargeLimiter(Defaults& d, Clock& clock, ChargeTool tool, QObject* parent)
    : QObject(parent), d_(d), clock_(clock), lastCommand_(-std::numeric_limits<double>::infinity()) {
    d_.registerDefaults(QVariantMap{
        {"chargeLimitOn", false},
        {"chargeLimit", defaultLimit},
        {"chargePausedByUs", false},
    });
    enabled_ = d_.boolean("chargeLimitOn");
    limit_ = static_cast<int>(std::clamp<qint64>(d_.integer("chargeLimit"), lowestLimit, highestLimit));
    shared_ = std::make_shared<Shared>(std::move(tool), d_.boolean("chargePausedByUs"));
    queue_ = std::make_unique<SerialQueue>("telvin.charge", QoS::utility);
}

ChargeLimiter::~ChargeLimiter() = default;

bool ChargeLimiter::pausedByUs() const { return shared_->pausedByUs.load(); }

void ChargeLimiter::setEnabledValue(bool on) {
    d_.setBool("chargeLimitOn", on);
    if (enabled_ == on) return;
    enabled_ = on;
    emit enabledChanged(on);
}

void ChargeLimiter::setLimit(int percent) {
    d_.setInteger("chargeLimit", percent);
    if (limit_ == percent) return;
    limit_ = percent;
    emit limitChanged(percent);
}

void ChargeLimiter::setTopUp(bool on) {
    if (topUp_ == on) return;
    topUp_ = on;
    emit topUpChanged(on);
}

void ChargeLimiter::setMessage(const QString& text) {
    if (message_ == text) return;
    message_ = text;
    emit messageChanged(text);
}

void ChargeLimiter::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged(busy);
}

void ChargeLimiter::storePausedByUs() { d_.setBool("chargePausedByUs", pausedByUs()); }

std::optional<bool> ChargeLimiter::wantedAction(const BatteryInfo& battery) const {
    const bool inhibited = battery.chargeInhibited == 1;
    const double p = battery.percent;
    if (!enabled_ || topUp_ || limit_ > 99) {
        // Only this limiter's own pause is undone while the limit is off.
        if (inhibited && pausedByUs()) return false;
        return std::nullopt;
    }
    if (p >= limit_) {
        if (inhibited) return std::nullopt;
        return true;
    }
    // A pause made by something else is resumed here too.
    if (inhibited && p <= limit_ - resumeBelow) return false;
    return std::nullopt;
}

void ChargeLimiter::evaluate(const std::optional<BatteryInfo>& battery) {
    if (!battery) return;
    if (battery->chargeMethod < 1) {
        if (enabled_) setMessage(L10n::text("不支援充電控制"));
        return;
    }
    // Many batteries stop short of 99.5 % and only report that they are full.
    if (topUp_ && (battery->percent >= topUpFull || !battery->plugged || battery->full)) {
        setTopUp(false);
        setMessage(QString());
    }
    const std::optional<bool> pause = wantedAction(*battery);
    if (!pause || busy_) return;
    const double now = clock_.uptime();
    if (!(now - lastCommand_ > commandSpacing)) return;
    if (!shared_->tool.ready()) {
        // No prompt from a sample; the user switches the limit off and on to install.
        setMessage(QString::fromUtf8("需要重新授權：關掉再打開「充電上限」"));
        return;
    }
    setBusy(true);
    lastCommand_ = now;
    send(*pause);
}

void ChargeLimiter::send(bool pause) {
    QPointer<ChargeLimiter> self(this);
    queue_->async([self, shared = shared_, pause] {
        const auto [r, changed] = shared->run(pause);
        mainQueue().async([self, status = r.status, err = r.err.trimmed(), changed = changed] {
            if (self) self->finishSend(status, err, changed);
        });
    });
}

void ChargeLimiter::finishSend(int status, const QString& err, bool pausedChanged) {
    setBusy(false);
    // The value, not this run's action: a resume at quit may have come since.
    if (pausedChanged) storePausedByUs();
    setMessage(status == 0 ? QString() : failureText(status, err));
}

void ChargeLimiter::setEnabled(bool on) {
    if (!on) {
        setEnabledValue(false);
        setTopUp(false);
        setMessage(QString());
        return;
    }
    if (!shared_->tool.ready()) {
        if (std::optional<QString> problem = shared_->tool.install()) {
            setMessage(*problem);
            return;
        }
    }
    setEnabledValue(true);
    setMessage(QString());
}

void ChargeLimiter::resumeAtQuit() {
    bool resumed = false;
    // On the tool queue, so a command under way has finished and set `pausedByUs` first.
    queue_->runAndWait([&, shared = shared_] {
        if (!shared->pausedByUs.load()) return;
        resumed = shared->run(false).first.status == 0;
    });
    if (resumed) storePausedByUs();
}

void ChargeLimiter::waitForToolRuns() { queue_->drain(); }
