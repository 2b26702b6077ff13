#include "platform/desktop/popover_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>

#include <algorithm>
#include <limits>

#include "platform/desktop/compositor.h"
#include "platform/desktop/task_lists.h"

namespace {

// `v` kept within [lo, hi]; the low end wins when the range is empty (a
// popover taller than the area starts at its top).
qint64 within(qint64 v, qint64 lo, qint64 hi) { return std::max(lo, std::min(v, hi)); }

// An origin whose rectangle of `extent` still ends within the int range.
int toInt(qint64 v, int extent) {
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), qint64(std::numeric_limits<int>::max()) - extent));
}

}  // namespace

QRect popoverFrame(QRect anchor, std::optional<QRect> available, int w, int h) {
    // 64-bit throughout: a host may report any point, the extremes included.
    const qint64 ax = anchor.x(), ay = anchor.y(), aw = anchor.width(), ah = anchor.height();
    const qint64 cx = (2 * ax + aw - 1) / 2, cy = (2 * ay + ah - 1) / 2;
    enum class Edge { top, bottom, left, right };
    Edge edge = Edge::top;
    qint64 left = 0, top = 0, right = 0, bottom = 0;  // the area, right and bottom exclusive
    if (available) {
        left = available->x();
        top = available->y();
        right = left + available->width();
        bottom = top + available->height();
        // Distances from the anchor's centre to each edge of the free area
        // (negative when the anchor lies on a panel outside it). A side wins
        // only when clearly nearer, so an icon in a top corner still opens
        // the popover below it.
        const qint64 dTop = cy - top, dBottom = bottom - 1 - cy;
        const qint64 dLeft = cx - left, dRight = right - 1 - cx;
        const qint64 vertical = std::min(dTop, dBottom), side = std::min(dLeft, dRight);
        if (side + 16 < vertical) edge = dLeft <= dRight ? Edge::left : Edge::right;
        else edge = dTop <= dBottom ? Edge::top : Edge::bottom;
    }
    qint64 x = 0, y = 0;
    if (edge == Edge::top || edge == Edge::bottom) {
        x = cx + 1 - w / 2;
        y = edge == Edge::top ? ay + ah + 4 : ay - 4 - h;
        // Never over the panel the anchor is on: 4 px off the area's edge at
        // least, 8 px off its sides.
        if (available) {
            x = within(x, left + 8, right - w - 8);
            y = within(y, top + 4, bottom - h - 4);
        }
    } else {
        x = edge == Edge::left ? ax + aw + 4 : ax - 4 - w;
        y = cy + 1 - h / 2;
        x = within(x, left + 4, right - w - 4);
        y = within(y, top + 8, bottom - h - 8);
    }
    return QRect(toInt(x, w), toInt(y, h), w, h);
}

std::optional<QRect> popoverArea(QRect anchor, const std::vector<ScreenArea>& screens) {
    const qint64 cx = (2 * qint64(anchor.x()) + anchor.width() - 1) / 2;
    const qint64 cy = (2 * qint64(anchor.y()) + anchor.height() - 1) / 2;
    std::optional<QRect> best;
    qint64 bestDistance = 0;
    for (const ScreenArea& s : screens) {
        const QRect g = s.geometry;
        const qint64 dx = std::max<qint64>({0, g.left() - cx, cx - g.right()});
        const qint64 dy = std::max<qint64>({0, g.top() - cy, cy - g.bottom()});
        if (!best || dx + dy < bestDistance) {
            best = s.available;
            bestDistance = dx + dy;
        }
    }
    return best;
}

PopoverWindow::PopoverWindow() {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Pelorin panel"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFixedWidth(panelWidth);
    keepOutOfTaskLists(this);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && shown_ && behaviour_ == Behaviour::transient) performClose();
    });
}

void PopoverWindow::setContent(QWidget* content) {
    content_ = content;
    content->setParent(this);
    content->move(0, 0);
    content->show();
}

void PopoverWindow::setContentSize(QSize size) {
    setFixedSize(panelWidth, std::max(1, size.height()));
    if (content_) content_->setGeometry(0, 0, panelWidth, size.height());
    if (shown_) place();
}

void PopoverWindow::place() {
    QRect a;
    if (anchor_) a = QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    else if (anchorRect_) a = *anchorRect_;
    else return;
    // On the screen the anchor is on, or the nearest one: a click place a host
    // reported off every screen still opens the popover where it can be seen.
    std::vector<ScreenArea> screens;
    for (QScreen* s : QGuiApplication::screens()) screens.push_back({s->geometry(), s->availableGeometry()});
    move(popoverFrame(a, popoverArea(a, screens), panelWidth, height()).topLeft());
}

void PopoverWindow::showRelativeTo(QWidget* anchor) {
    if (shown_) return;
    anchor_ = anchor;
    anchorRect_.reset();
    open();
}

void PopoverWindow::showAt(QRect anchor) {
    if (shown_) return;
    anchor_ = nullptr;
    anchorRect_ = anchor;
    open();
}

void PopoverWindow::open() {
    emit willShow();
    setWindowOpacity(1);
    place();
    show();
    raise();
    activateWindow();
    shown_ = true;
    emit didShow();
}

void PopoverWindow::performClose() {
    if (!shown_ || closing_) return;
    if (animates_ && QGuiApplication::platformName() == QLatin1String("xcb") && Compositor::running()) {
        closing_ = true;
        auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
        fade->setDuration(150);
        fade->setEndValue(0.0);
        connect(fade, &QAbstractAnimation::finished, this, [this] { finishClose(); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    finishClose();
}

void PopoverWindow::finishClose() {
    closing_ = false;
    if (!shown_) return;
    shown_ = false;
    hide();
    emit didClose();
}

void PopoverWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && behaviour_ == Behaviour::transient) {
        performClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PopoverWindow::closeEvent(QCloseEvent* event) {
    // A window manager's close: the popover is only ever hidden.
    event->ignore();
    performClose();
}
