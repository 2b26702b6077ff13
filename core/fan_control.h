#pragma once
// Forces all fans to full speed or hands them back to automatic control, by
// running kestrel with "max" or "auto". Publishes the wanted mode, a status
// line and a busy flag for the panel's fan switch.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringView>

#include <cstdint>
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
    // The mode the fans are in, as last read back from the hardware: after each
    // command of this object (the tool's "status") and from every sample read
    // after it. Max while any fan is forced.
    Mode fansMode() const { return fansForced_.contains(true) ? Mode::max : Mode::automatic; }
    // A fan is forced, and no command of this app left it so.
    bool heldByOther() const { return fansForced_.contains(true) && !forcedByUs_; }
    // The `forced` flags of a sample's fans; `readNo` numbers the fan read they
    // come from (`Snapshot::fansRead`). A read from before the last command
    // finished, or one that comes while a command runs, says nothing new.
    void fansRead(const QList<bool>& forced, uint64_t readNo);
    // The tool's "status" output as `forced` flags, one per listed fan; none
    // when the text is not a whole status.
    static std::optional<QList<bool>> forcedFromStatus(const QString& out);
    // Exit status of the last finished command of set or applyStartup; none
    // before the first. Completions read it to learn whether their run worked.
    std::optional<int> lastStatus() const { return lastStatus_; }
    QString message() const { return message_; }
    bool busy() const { return busy_; }
    void setDesired(Mode mode);

    // Switches the fans. Interactive: the user asked in the panel; only then may
    // the password prompt appear and is the choice stored. A "max" that fails
    // leaves `desired` automatic (the tool hands back every fan it could not
    // force, so there is nothing to keep forcing) and stores no Max. A non-interactive
    // request that comes while a command runs is kept (the latest one) and run
    // after it; an interactive one is ignored then.
    // Returns whether a command was started or kept: only then is the
    // completion called.
    bool set(Mode mode, bool interactive, Completion completion = {});
    // For every sample: the `forced` flag of each fan. Repeats "max" at most
    // every 5 s while a fan reports automatic control, and never while the
    // previous repeat is still queued or running. A repeat that fails drops
    // the wanted mode to automatic and says why.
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
    // fansMode or heldByOther may have changed.
    void fansChanged();

private:
    struct Shared;
    struct Pending {
        Mode mode;
        Completion completion;
    };

    struct Outcome;

    void setMessage(const QString& text);
    void setBusy(bool busy);
    void setFans(const QList<bool>& forced, bool byUs);
    void readBack(Mode mode, const Outcome& o);
    void finishSet(Mode mode, bool interactive, const Outcome& o, Completion completion);
    void finishReassert(const Outcome& o);
    void runPending();

    Defaults& d_;
    Clock& clock_;
    Mode desired_ = Mode::automatic;
    QString message_;
    bool busy_ = false;
    QList<bool> fansForced_;
    bool forcedByUs_ = false;
    uint64_t readAfter_ = 0;  // fan reads numbered up to this one are older than the last command
    std::optional<int> lastStatus_;
    double lastReassert_;
    std::optional<Pending> pending_;
    std::shared_ptr<Shared> shared_;
    // Tool runs go one after another: an "auto" must never interleave with a "max".
    std::unique_ptr<SerialQueue> queue_;
};
