#include "platform/desktop/popover_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>

#include <algorithm>

#include "platform/desktop/compositor.h"

QRect popoverFrame(QRect anchor, std::optional<QRect> available, int w, int h) {
    enum class Edge { top, bottom, left, right };
    Edge edge = Edge::top;
    if (available) {
        // Distances from the anchor's centre to each edge of the free area
        // (negative when the anchor lies on a panel outside it). A side wins
        // only when clearly nearer, so an icon in a top corner still opens
        // the popover below it.
        const QPoint c = anchor.center();
        const int dTop = c.y() - available->top(), dBottom = available->bottom() - c.y();
        const int dLeft = c.x() - available->left(), dRight = available->right() - c.x();
        const int vertical = std::min(dTop, dBottom), side = std::min(dLeft, dRight);
        if (side + 16 < vertical) edge = dLeft <= dRight ? Edge::left : Edge::right;
        else edge = dTop <= dBottom ? Edge::top : Edge::bottom;
    }
    int x = 0, y = 0;
    if (edge == Edge::top || edge == Edge::bottom) {
        x = anchor.center().x() + 1 - w / 2;
        y = edge == Edge::top ? anchor.y() + anchor.height() + 4 : anchor.y() - 4 - h;
        if (available) {
            x = std::max(x, available->x() + 8);
            x = std::min(available->x() + available->width() - w - 8, x);
        }
        if (available && edge == Edge::bottom) y = std::max(y, available->y() + 8);
    } else {
        x = edge == Edge::left ? anchor.x() + anchor.width() + 4 : anchor.x() - 4 - w;
        y = anchor.center().y() + 1 - h / 2;
        y = std::min(available->y() + available->height() - h - 8, y);
        y = std::max(y, available->y() + 8);
    }
    return QRect(x, y, w, h);
}

PopoverWindow::PopoverWindow() {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("Pelorin panel"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFixedWidth(panelWidth);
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
    QScreen* screen = nullptr;
    if (anchor_) {
        a = QRect(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
        screen = anchor_->screen();
    } else if (anchorRect_) {
        a = *anchorRect_;
        screen = QGuiApplication::screenAt(a.center());
    } else {
        return;
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    std::optional<QRect> avail;
    if (screen) avail = screen->availableGeometry();
    move(popoverFrame(a, avail, panelWidth, height()).topLeft());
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
