#pragma once
// What the panel reads about updates: the display version waiting to be installed
// and the action that starts a user-initiated check. One process-wide instance;
// main thread only.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class UpdateState final : public QObject {
    Q_OBJECT
public:
    // Created on first use.
    static UpdateState& shared();

    const std::optional<QString>& pending() const { return pending_; }
    void setPending(std::optional<QString> pending);

    // Starts a user-initiated check; none while no update service runs.
    std::function<void()> open;

signals:
    void pendingChanged();

private:
    UpdateState() = default;
    std::optional<QString> pending_;
};
