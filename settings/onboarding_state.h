#pragma once
// What the onboarding cards show: the folder check, whether the fan and charge
// tool is ready, the last install error and whether an install is running.
// Each change signal is sent only when its value really changes, so the
// once-a-second poll redraws nothing while nothing changes. Main thread only.
#include <QObject>
#include <QString>

class QTimer;

class OnboardingState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool fda READ fda NOTIFY fdaChanged)
    Q_PROPERTY(bool helper READ helper NOTIFY helperChanged)
    Q_PROPERTY(QString helperNote READ helperNote NOTIFY helperNoteChanged)
    Q_PROPERTY(bool installing READ installing NOTIFY installingChanged)

public:
    static constexpr int pollIntervalMs = 1000;

    explicit OnboardingState(QObject* parent = nullptr);

    bool fda() const { return fda_; }
    bool helper() const { return helper_; }
    QString helperNote() const { return helperNote_; }
    bool installing() const { return installing_; }
    // Whether the poll timer runs.
    bool polling() const { return timer_ != nullptr; }

    // Reads both permissions again; the tool is left alone while an install runs.
    void refresh();
    // (Re)starts the 1-s poll.
    void startPolling();
    void stopPolling();
    // Shows the spinner at once and installs the tool on the next turn of the
    // event loop; the install waits for the administrator prompt.
    void install();

signals:
    void fdaChanged(bool);
    void helperChanged(bool);
    void helperNoteChanged(const QString&);
    void installingChanged(bool);
    // Any of the four changed (after its own signal).
    void changed();

private:
    void setFda(bool v);
    void setHelper(bool v);
    void setHelperNote(const QString& v);
    void setInstalling(bool v);
    void finishInstall();

    bool fda_;
    bool helper_;
    QString helperNote_;
    bool installing_ = false;
    QTimer* timer_ = nullptr;
};
