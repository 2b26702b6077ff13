/*
 * Scrolls a page by moving it inside its parent window, with the scroll bar's value as the record
 * of the position. place sets the bar's range from the height that does not fit. The wheel,
 * keyboard focus and reveal only change the bar's value; its valueChanged signal then runs follow,
 * which moves the page.
 */
#include "kit/page_scroller.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

PageScroller::PageScroller(QWidget* window) : QObject(window), window_(window), bar_(new QScrollBar(Qt::Vertical, window)) {
    bar_->hide();
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->setSingleStep(24);
    connect(bar_, &QScrollBar::valueChanged, this, [this] { follow(); });
    window_->installEventFilter(this);
    // Tabbing to a control below the view brings it into sight.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || !page_ || !bar_->isVisible() || !page_->isAncestorOf(now)) return;
        const int y = now->mapTo(page_, QPoint(0, 0)).y();
        reveal(y, y + now->height());
    });
}

void PageScroller::place(QWidget* page, int top, int height, int room) {
    // Another page starts at its top.
    if (page != page_) bar_->setValue(0);
    page_ = page;
    top_ = top;
    // A page 500 high in a room of 300 gives a range of 0 to 200. When the range shrinks, the bar
    // itself pulls its value back inside.
    const int hidden = std::max(0, height - std::max(0, room));
    bar_->setRange(0, hidden);
    bar_->setPageStep(std::max(1, room));
    if (hidden > 0) {
        bar_->setGeometry(page->width() - barWidth, top, barWidth, room);
        bar_->show();
        bar_->raise();
    } else {
        bar_->hide();
    }
    // Needed even when the value stayed the same: valueChanged is then silent, but the page, its
    // top or the bar's visibility may be new.
    follow();
}

int PageScroller::offset() const { return bar_->isVisible() ? bar_->value() : 0; }

void PageScroller::reveal(int areaTop, int areaBottom) {
    const int view = bar_->pageStep();
    int value = bar_->value();
    if (areaBottom > value + view) value = areaBottom - view;
    // Tested last, so an area taller than the view shows its top. In a view of 300 at value 0, an
    // area from 350 to 380 scrolls to 80.
    if (areaTop < value) value = areaTop;
    bar_->setValue(value);
}

void PageScroller::follow() {
    if (!page_) return;
    page_->move(page_->x(), top_ - offset());
    // What sits above the page (the strip) stays over it as the page moves under.
    for (QObject* o : window_->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w != page_ && w != bar_ && w->isVisible() && w->y() < top_) w->raise();
    bar_->raise();
}

bool PageScroller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Wheel && bar_->isVisible()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pixels = wheel->pixelDelta();
        // Pixel deltas are used as they are. An ordinary wheel notch is 120 angle units, so it
        // moves the page 3 * 24 = 72 pixels.
        const int dy = !pixels.isNull() ? pixels.y() : wheel->angleDelta().y() * 3 * bar_->singleStep() / 120;
        bar_->setValue(bar_->value() - dy);
        return true;
    }
    return QObject::eventFilter(watched, event);
}
