#pragma once
// Hides the hover card on a secondary press so that it does not cover the context
// menu, until the pointer moves on (see HoverModel::move).
#include <QObject>
#include <QPointer>

class HoverModel;
class QMouseEvent;
class QWidget;

// On a right press, or a left or right press with Control held, remembers where
// the pointer was and hides the card. The event itself is left alone.
void handleRightClick(const QMouseEvent& event, HoverModel& hover);

// Runs handleRightClick for every mouse press inside `window` (any of its widgets)
// while it lives; installed on the application, it never consumes an event.
class RightClickMonitor final : public QObject {
public:
    RightClickMonitor(QWidget* window, HoverModel& hover, QObject* parent = nullptr);
    ~RightClickMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    QPointer<HoverModel> hover_;
    // A press travels up the widget chain; it is handled once.
    const QEvent* lastEvent_ = nullptr;
    quint64 lastTimestamp_ = 0;
};
