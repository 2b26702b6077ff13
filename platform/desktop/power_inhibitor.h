#pragma once
// Holding off idle system sleep, the stand-in for power assertions. The system
// one takes logind's "idle" inhibitor in "block" mode on the system bus and, where
// the desktop session offers one, the session's suspend inhibitor. Neither keeps
// the display on. Main thread only.
#include <QDBusConnection>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

class PowerInhibitor {
public:
    using Assertion = uint32_t;  // never 0
    virtual ~PowerInhibitor();
    // None when no inhibitor could be taken.
    virtual std::optional<Assertion> create(const QString& name) = 0;
    virtual void release(Assertion assertion) = 0;

    // The process-wide one over the system and session buses.
    static PowerInhibitor& system();
};

class BusPowerInhibitor final : public PowerInhibitor {
public:
    BusPowerInhibitor(QDBusConnection systemBus, QDBusConnection sessionBus);
    ~BusPowerInhibitor() override;
    BusPowerInhibitor(const BusPowerInhibitor&) = delete;
    BusPowerInhibitor& operator=(const BusPowerInhibitor&) = delete;

    std::optional<Assertion> create(const QString& name) override;
    void release(Assertion assertion) override;

private:
    struct SessionInhibitor;
    struct Held {
        int fd = -1;  // logind's inhibitor: closing it releases
        const SessionInhibitor* session = nullptr;
        uint32_t cookie = 0;
    };
    int logindInhibit(const QString& name);
    const SessionInhibitor* sessionInhibit(const QString& name, uint32_t& cookie);

    QDBusConnection system_;
    QDBusConnection session_;
    std::map<Assertion, Held> held_;
    Assertion next_ = 1;
};
