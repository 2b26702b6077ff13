#pragma once
// Forces all fans to full speed or hands them back to automatic control, by
// running kestrel with "max" or "auto". Publishes the wanted mode, a status
// line and a busy flag for the panel's fan switch.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class Defaults;
class SerialQueue;

class FanControl : public QObject {
    Q_OBJECT
public:
    // The raw values ("auto", "max") are the tool's words and the stored "fanMode".
    enum class Mode { automatic, max };
    Q_ENUM(Mode)

private:
    Q_PROPERTY(Mode desired READ desired WRITE setDesired NOTIFY desiredChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    using Completion = std::function<void()>;

    static QString rawValue(Mode mode);
    static std::optional<Mode> modeFromRawValue(QStringView raw);

    // `d` holds "fanMode" (the standard user defaults in the app); `clock`
    // spaces the re-assertions. Both must outlive this object.
    explicit FanControl(Defaults& d, Clock& clock, QObject* parent = nullptr);
    // Waits for a tool run that is under way.
    ~FanControl() override;

    Mode desired() const { return desired_; }
    // What the fan switch shows: the wanted mode, except that a "max" the tool
    // did not carry out shows as automatic (the fans are not at full speed).
    Mode shownMode() const { return maxFailed_ ? Mode::automatic : desired_; }
    // Exit status of the last finished command of set or applyStartup; none
    // before the first. Completions read it to learn whether their run worked.
    std::optional<int> lastStatus() const { return lastStatus_; }
    QString message() const { return message_; }
    bool busy() const { return busy_; }
    void setDesired(Mode mode);

    // Switches the fans. Interactive: the user asked in the panel; only then may
    // the password prompt appear and is the choice stored. A non-interactive
    // request that comes while a command runs is kept (the latest one) and run
    // after it; an interactive one is ignored then.
    // Returns whether a command was started or kept: only then is the
    // completion called.
    bool set(Mode mode, bool interactive, Completion completion = {});
    // For every sample: the `forced` flag of each fan. Repeats "max" at most
    // every 5 s while a fan reports automatic control, and never while the
    // previous repeat is still queued or running.
    void reassert(const QList<bool>& fansForced);
    // Once after launch, with the "rememberFan" setting.
    void applyStartup(bool remember, Completion completion = {});
    // At quit, on the main thread: "auto" when the fans are wanted at maximum,
    // or when this app's last finished fan command left them forced.
    void restoreAuto();

    // Waits until every tool run that was started has finished.
    void waitForToolRuns();

signals:
    void desiredChanged(FanControl::Mode);
    void messageChanged(const QString&);
    void busyChanged(bool);

private:
    struct Shared;
    struct Pending {
        Mode mode;
        Completion completion;
    };

    void setMessage(const QString& text);
    void setBusy(bool busy);
    void finishSet(Mode mode, int status, const QString& err, Completion completion);
    void runPending();

    Defaults& d_;
    Clock& clock_;
    Mode desired_ = Mode::automatic;
    QString message_;
    bool busy_ = false;
    bool maxFailed_ = false;
    std::optional<int> lastStatus_;
    double lastReassert_;
    std::optional<Pending> pending_;
    std::shared_ptr<Shared> shared_;
    // Tool runs go one after another: an "auto" must never interleave with a "max".
    std::unique_ptr<SerialQueue> queue_;
};
