#pragma once
// Hides the hover card on a secondary press so that it does not cover the context
// menu, until the pointer moves on (see HoverModel::move).
#include <QObject>
#include <QPointer>

class HoverModel;
class QMouseEvent;

// On a right press, or a left or right press with Control held, remembers where
// the pointer was and hides the card. The event itself is left alone.
void handleRightClick(const QMouseEvent& event, HoverModel& hover);

// Runs handleRightClick for every press of the window whose QWindow it filters:
// there it sees each press once, before any widget does. It never consumes an event.
class RightClickMonitor final : public QObject {
public:
    explicit RightClickMonitor(HoverModel& hover) : hover_(&hover) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<HoverModel> hover_;
};
