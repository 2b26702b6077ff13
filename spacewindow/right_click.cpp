/*
 * Watches presses through an event filter and, on a secondary one, marks the hover card hidden in
 * the hover model.
 */
#include "spacewindow/right_click.h"

#include <QMouseEvent>

#include "spacewindow/hover_model.h"

void handleRightClick(const QMouseEvent& event, HoverModel& hover) {
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick) return;
    const bool right = event.button() == Qt::RightButton;
    const bool controlled =
        (event.button() == Qt::LeftButton || right) && event.modifiers().testFlag(Qt::ControlModifier);
    if (!right && !controlled) return;
    // Set even when the card is already hidden, so the latest press is the one remembered.
    hover.hiddenAt = hover.point();
    if (!hover.tipHidden()) hover.setTipHidden(true);
}

bool RightClickMonitor::eventFilter(QObject* watched, QEvent* event) {
    // The guarded pointer turns null once the model is destroyed; presses are then ignored.
    if (event->type() == QEvent::MouseButtonPress && hover_)
        handleRightClick(*static_cast<QMouseEvent*>(event), *hover_);
    return QObject::eventFilter(watched, event);
}
