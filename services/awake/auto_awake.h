#pragma once
// Keeps the machine awake on its own while an export or other heavy load, heavy
// disk writing or an upload runs. Fed one decision per sample. Main thread only.
#include <QObject>
#include <QString>

#include <optional>

#include "platform/runtime/clock.h"
#include "platform/desktop/power_inhibitor.h"

class AutoAwake final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* assertionName = "Pelorin：自動保持不睡（輸出／寫入／上傳中）";
    // An unbroken busy run this long takes the assertion; an idle run this long releases it.
    static constexpr double busySeconds = 10;
    static constexpr double idleSeconds = 180;
    // Rates above these (bytes per second) are busy.
    static constexpr double busyWriteRate = 30'000'000;
    static constexpr double busyUploadRate = 2'000'000;

    static AutoAwake& shared();

    AutoAwake(Clock& clock, PowerInhibitor& inhibitor);
    ~AutoAwake() override;

    // One sample: the "autoAwake" setting, the render watcher's app, disk write and upload rates.
    void update(bool enabled, const std::optional<QString>& exportingApp, double writeRate, double uploadRate);
    void activate();
    void release();

    bool active() const { return active_; }
    // The localised cause shown while active.
    const std::optional<QString>& reason() const { return reason_; }

signals:
    void activeChanged(bool active);
    void reasonChanged();

private:
    void setReason(std::optional<QString> reason);

    Clock& clock_;
    PowerInhibitor& inhibitor_;
    bool active_ = false;
    std::optional<QString> reason_;
    PowerInhibitor::Assertion assertion_ = 0;
    // Monotonic seconds: the first sample of the current busy run, and the first
    // idle sample since the assertion was taken.
    std::optional<double> busySince_;
    std::optional<double> idleSince_;
};
