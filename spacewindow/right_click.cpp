#include "spacewindow/right_click.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "spacewindow/hover_model.h"

void handleRightClick(const QMouseEvent& event, HoverModel& hover) {
    if (event.type() != QEvent::MouseButtonPress && event.type() != QEvent::MouseButtonDblClick) return;
    const bool right = event.button() == Qt::RightButton;
    const bool controlled =
        (event.button() == Qt::LeftButton || right) && event.modifiers().testFlag(Qt::ControlModifier);
    if (!right && !controlled) return;
    hover.hiddenAt = hover.point();
    if (!hover.tipHidden()) hover.setTipHidden(true);
}

RightClickMonitor::RightClickMonitor(QWidget* window, HoverModel& hover, QObject* parent)
    : QObject(parent), window_(window), hover_(&hover) {
    qApp->installEventFilter(this);
}

RightClickMonitor::~RightClickMonitor() {
    if (qApp) qApp->removeEventFilter(this);
}

bool RightClickMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !window_ || !hover_ || widget->window() != window_) return false;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (event == lastEvent_ && mouse->timestamp() == lastTimestamp_) return false;
    lastEvent_ = event;
    lastTimestamp_ = mouse->timestamp();
    handleRightClick(*mouse, *hover_);
    return false;
}
