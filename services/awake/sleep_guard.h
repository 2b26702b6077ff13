#pragma once
// The user's manual "Keep awake" switch: while on, the machine does not go to
// sleep on its own. Main thread only.
#include <QObject>

#include "platform/desktop/power_inhibitor.h"

class SleepGuard final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* assertionName = "Pelorin：防止睡眠";

    explicit SleepGuard(PowerInhibitor& inhibitor = PowerInhibitor::system());
    ~SleepGuard() override;

    bool on() const { return on_; }
    // true takes the assertion once (on only when granted); false releases it.
    void set(bool on);

signals:
    // Also after a refused request, so a switch that moved falls back to off.
    void onChanged(bool on);
    // The system would not hold off sleep (no logind, no desktop session answered):
    // the switch stays off and the application says why.
    void refused();

private:
    PowerInhibitor& inhibitor_;
    bool on_ = false;
    PowerInhibitor::Assertion assertion_ = 0;
};
