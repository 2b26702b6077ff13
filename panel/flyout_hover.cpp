/*
 * Turns a row's Enter and Leave events into the host's enter() and leave() calls, and only
 * observes: the filter returns false on every path, so the row still gets its events. over_
 * remembers an Enter without its Leave, so that a row destroyed under the pointer still withdraws
 * its key.
 */
#include "panel/flyout_hover.h"

#include <QEvent>
#include <QWidget>

FlyoutHover::FlyoutHover(QWidget* row, QString key, bool enabled, Flyout::Make make, Flyout* host)
    : QObject(row), row_(row), key_(std::move(key)), enabled_(enabled), make_(std::move(make)), host_(host ? host : &Flyout::shared()) {
    row->installEventFilter(this);
}

FlyoutHover::~FlyoutHover() {
    if (over_ && host_) host_->leave(key_);
}

QRectF FlyoutHover::panelRect(const QWidget* row) {
    const QWidget* space = row->window();
    // The search starts at the row itself and stops at the nearest match; mapTo() needs a parent
    // of the row, which both results are.
    for (const QWidget* w = row; w; w = w->parentWidget()) {
        if (w->inherits("PanelView")) {
            space = w;
            break;
        }
    }
    return QRectF(QPointF(row->mapTo(space, QPoint(0, 0))), QSizeF(row->size()));
}

bool FlyoutHover::eventFilter(QObject* watched, QEvent* event) {
    if (watched != row_ || !host_) return false;
    // A window that takes no input has no pointer over it, whatever Enter a platform sends.
    if (event->type() == QEvent::Enter && row_->window()->windowFlags().testFlag(Qt::WindowTransparentForInput))
        return false;
    if (event->type() == QEvent::Enter) {
        over_ = true;
        if (enabled_) {
            host_->enter(key_, panelRect(row_), make_);
        } else {
            host_->leave(key_);
        }
    } else if (event->type() == QEvent::Leave) {
        over_ = false;
        host_->leave(key_);
    }
    return false;
}
