/*
 * Turns a stream of samples into one held or released sleep assertion. update() picks a cause,
 * then tracks either a busy run or an idle run by uptime; activate() and release() do the
 * switching and announce it.
 */
#include "services/awake/auto_awake.h"

#include "core/l10n.h"

AutoAwake& AutoAwake::shared() {
    static AutoAwake* instance = new AutoAwake(Clock::system(), PowerInhibitor::system());
    return *instance;
}

AutoAwake::AutoAwake(Clock& clock, PowerInhibitor& inhibitor) : clock_(clock), inhibitor_(inhibitor) {}

AutoAwake::~AutoAwake() {
    // Gives the assertion back without signals, unlike release().
    if (active_) inhibitor_.release(assertion_);
}

void AutoAwake::update(bool enabled, const std::optional<QString>& exportingApp, double writeRate,
                       double uploadRate) {
    if (!enabled) {
        release();
        busySince_.reset();
        return;
    }
    std::optional<QString> busy;
    // The first match wins: an export hides heavy writing, and writing hides an upload.
    if (exportingApp) busy = L10n::format(L10n::text("不睡原因輸出"), *exportingApp);
    else if (writeRate > busyWriteRate) busy = L10n::text("不睡原因寫入");
    else if (uploadRate > busyUploadRate) busy = L10n::text("不睡原因上傳");

    const double now = clock_.uptime();
    if (busy) {
        // Any busy sample restarts the idle count, so 180 s must pass without one before the
        // release.
        idleSince_.reset();
        if (!busySince_) busySince_ = now;
        if (!active_ && now - *busySince_ >= busySeconds) activate();
        if (active_) setReason(std::move(busy));
        return;
    }
    busySince_.reset();
    if (!active_) return;
    if (!idleSince_) idleSince_ = now;
    if (now - *idleSince_ >= idleSeconds) release();
}

void AutoAwake::activate() {
    if (active_) return;
    const auto granted = inhibitor_.create(QString::fromUtf8(assertionName));
    // After a refusal busySince_ stays set, so the next busy sample asks again.
    if (!granted) return;
    assertion_ = *granted;
    active_ = true;
    emit activeChanged(true);
}

void AutoAwake::release() {
    if (!active_) return;
    inhibitor_.release(assertion_);
    assertion_ = 0;
    active_ = false;
    idleSince_.reset();
    setReason(std::nullopt);
    emit activeChanged(false);
}

void AutoAwake::setReason(std::optional<QString> reason) {
    if (reason == reason_) return;
    reason_ = std::move(reason);
    emit reasonChanged();
}
