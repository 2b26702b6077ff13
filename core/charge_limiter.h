#pragma once
// Holds the battery at a charge limit: with every sample it decides whether
// charging should pause (the charge reached the limit) or resume (three points
// below it, or the limit is no longer wanted) and runs kestrel with
// "charge-pause" or "charge-resume". Can also top the battery up to full once.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/snapshot.h"
#include "core/tool_client.h"

class Clock;
class Defaults;
class SerialQueue;

// The tool as the limiter uses it: the installed kestrel through the tool
// client, unless a test hands in its own.
struct ChargeTool {
    std::function<bool()> ready;
    // Runs one command word and waits for it; called off the main thread.
    std::function<ToolResult(const QString& word)> run;
    // With the administrator prompt; none on success, else the text to show.
    std::function<std::optional<QString>()> install;

    static ChargeTool installed();
};

class ChargeLimiter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabledValue NOTIFY enabledChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(bool topUp READ topUp WRITE setTopUp NOTIFY topUpChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)

public:
    // `d` holds "chargeLimitOn", "chargeLimit" and "chargePausedByUs" (the
    // standard user defaults in the app); `clock` spaces the commands. Both
    // must outlive this object.
    ChargeLimiter(Defaults& d, Clock& clock, ChargeTool tool = ChargeTool::installed(), QObject* parent = nullptr);
    // Waits for a tool run that is under way.
    ~ChargeLimiter() override;

    bool enabled() const { return enabled_; }
    int limit() const { return limit_; }
    bool topUp() const { return topUp_; }
    QString message() const { return message_; }
    // Charging is currently held off by this limiter (kept across launches).
    bool pausedByUs() const;
    bool busy() const { return busy_; }

    // Plain setters: `enabled` stores "chargeLimitOn", `limit` stores
    // "chargeLimit" as given; `topUp` and `message` only publish.
    void setEnabledValue(bool on);
    void setLimit(int percent);
    void setTopUp(bool on);
    void setMessage(const QString& text);

    // One step of the limiter for every sample, on the main thread.
    void evaluate(const std::optional<BatteryInfo>& battery);
    // The panel's switch: switching on without a ready tool installs it first.
    void setEnabled(bool on);
    // At quit, on the main thread: once any command under way has finished,
    // "charge-resume" when this limiter holds charging off.
    void resumeAtQuit();

    // Waits until every tool run that was started has finished.
    void waitForToolRuns();

signals:
    void enabledChanged(bool);
    void limitChanged(int);
    void topUpChanged(bool);
    void messageChanged(const QString&);
    void busyChanged(bool);

private:
    struct Shared;

    // true: pause, false: resume, none: leave charging as it is.
    std::optional<bool> wantedAction(const BatteryInfo& battery) const;
    void send(bool pause);
    void finishSend(int status, const QString& err, bool pausedChanged);
    void setBusy(bool busy);
    void storePausedByUs();

    Defaults& d_;
    Clock& clock_;
    bool enabled_ = false;
    int limit_ = 80;
    bool topUp_ = false;
    QString message_;
    bool busy_ = false;
    double lastCommand_;
    std::shared_ptr<Shared> shared_;
    // Charge commands never overlap, and quit can wait for the one under way.
    std::unique_ptr<SerialQueue> queue_;
};
