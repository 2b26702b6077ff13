#include "platform/desktop/popover_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPropertyAnimation>
#include <QScreen>

#include <algorithm>

#include "platform/desktop/compositor.h"

QRect popoverFrame(QRect anchor, std::optional<QRect> available, int w, int h) {
    int x = anchor.center().x() + 1 - w / 2;
    const int top = anchor.y() + anchor.height() + 4;
    if (available) {
        x = std::max(x, available->x() + 8);
        x = std::min(available->x() + available->width() - w - 8, x);
    }
    return QRect(x, top, w, h);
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
    if (!anchor_) return;
    const QRect a(anchor_->mapToGlobal(QPoint(0, 0)), anchor_->size());
    QScreen* screen = anchor_->screen() ? anchor_->screen() : QGuiApplication::primaryScreen();
    std::optional<QRect> avail;
    if (screen) avail = screen->availableGeometry();
    move(popoverFrame(a, avail, panelWidth, height()).topLeft());
}

void PopoverWindow::showRelativeTo(QWidget* anchor) {
    if (shown_) return;
    anchor_ = anchor;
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
