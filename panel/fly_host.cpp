#include "panel/fly_host.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRegion>

#include "panel/fly_card.h"
#include "platform/desktop/compositor.h"
#include "platform/desktop/task_lists.h"

FlyHost::FlyHost() : QWidget(nullptr), translucent_(Compositor::translucentWindows()) {
    // Placed exactly and above the popover; bypassing the window manager also
    // keeps it from taking the focus or a title bar.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                   Qt::X11BypassWindowManagerHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    keepOutOfTaskLists(this);
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    setWindowTitle(QStringLiteral("Pelorin"));
    // Presses inside the card reach its widgets first; the application's filter sees them before.
    qApp->installEventFilter(this);
}

FlyHost::~FlyHost() { qApp->removeEventFilter(this); }

void FlyHost::setCard(QWidget* card) {
    if (card_ == card) return;
    delete card_.data();
    card_ = card;
    if (!card) return;
    card->setParent(this);
    if (auto* fly = dynamic_cast<FlyCard*>(card)) fly->setShadowed(translucent_);
    card->adjustSize();
    card->move(0, 0);
    card->show();
    resize(sizeHint());
}

QSize FlyHost::sizeHint() const {
    if (!card_) return QSize(1, 1);
    return card_->sizeHint().expandedTo(QSize(1, 1));
}

void FlyHost::setAlpha(double alpha) {
    alpha_ = alpha;
    if (translucent_) setWindowOpacity(alpha);
}

void FlyHost::enterEvent(QEnterEvent*) {
    if (!hoverIgnored_ && onHover) onHover(true);
}

void FlyHost::leaveEvent(QEvent*) {
    if (!hoverIgnored_ && onHover) onHover(false);
}

void FlyHost::resizeEvent(QResizeEvent*) {
    if (card_) card_->resize(size());
    updateMask();
}

void FlyHost::updateMask() {
    if (translucent_) return;
    // Clear pixels would show black: the window is cut to the visible card,
    // which is square-cornered here (a cut has no soft edges).
    auto* fly = dynamic_cast<FlyCard*>(card_.data());
    setMask(QRegion(fly ? fly->cardRect() : rect()));
}

bool FlyHost::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::LayoutRequest && watched == card_) {
        // A card whose content changed size (a note became a chart) keeps its top-left corner.
        QMetaObject::invokeMethod(this, [this] { resize(sizeHint()); }, Qt::QueuedConnection);
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this) return false;
    auto* e = static_cast<QMouseEvent*>(event);
    if (e->button() == Qt::RightButton) {
        if (type == QEvent::MouseButtonPress && onRightClick) onRightClick(e->globalPosition().toPoint());
        return true;
    }
    // The second press of a double click is a click too (two steps of the range).
    if (e->button() == Qt::LeftButton) return onLeftClick && onLeftClick();
    return false;
}
