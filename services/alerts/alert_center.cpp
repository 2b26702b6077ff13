/*
 * Shows one toast at a time, under an anchor widget or at the top right of the screen, and slides
 * it away after a delay or a tap. show() drops a toast still up, places a new AlertToast with
 * toastFrame, starts the slide-in and schedules hide(). hide() lets go of the toast at once and
 * leaves its deletion to the end of the slide-out. panel_ holds the current toast and hideWork_
 * its timed hide.
 */
#include "services/alerts/alert_center.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "services/alerts/alert_toast.h"
#include "kit/fonts.h"
#include "platform/desktop/compositor.h"
#include "platform/desktop/task_lists.h"
#include "platform/runtime/dispatch.h"

namespace {

constexpr int slideInMs = 280, slideOutMs = 200;
constexpr qreal slideIn = 10, slideOut = 8;

QEasingCurve slideInCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// No start values are set, so the window moves and fades from its current position and opacity;
// callers set those first. Without `opacity` only the position is animated.
void animate(QWidget* window, QPoint to, std::optional<qreal> opacity, int ms, const QEasingCurve& curve,
             std::function<void()> done = {}) {
    auto* group = new QParallelAnimationGroup(window);
    auto* move = new QPropertyAnimation(window, "pos", group);
    move->setEndValue(to);
    move->setDuration(ms);
    move->setEasingCurve(curve);
    if (opacity) {
        auto* fade = new QPropertyAnimation(window, "windowOpacity", group);
        fade->setEndValue(*opacity);
        fade->setDuration(ms);
        fade->setEasingCurve(curve);
    }
    // With the window as context object, `done` is not called once the window is destroyed.
    if (done) QObject::connect(group, &QAbstractAnimation::finished, window, std::move(done));
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

QRectF toastFrame(std::optional<QRectF> anchor, std::optional<QRectF> available, qreal w, qreal h) {
    // Without a screen the toast is put just above the origin.
    if (!available) return QRectF(0, -h, w, h);
    const qreal left = available->left(), right = available->left() + available->width();
    if (!anchor) return QRectF(right - w - 12, available->top() - 3, w, h);
    qreal x = anchor->center().x() - w / 2;
    x = std::max(x, left + 8);
    // The right edge is applied last and wins when both limits cannot hold. On an area from 0 to
    // 1920 with w 270, an anchor centred at 1900 gives x 1765, pulled back to 1642.
    x = std::min(right - w - 8, x);
    // Our status item lies inside the available area: the card (4 px of clear
    // margin down) starts 1 px under it.
    return QRectF(x, anchor->top() + anchor->height() - 3, w, h);
}

AlertCenter::AlertCenter(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

AlertCenter::~AlertCenter() {
    if (hideWork_) hideWork_->cancel();
    // Covers only the current toast; one already sliding out has left panel_ and is deleted by the
    // callback from hide().
    delete panel_.data();
}

double AlertCenter::toastWidth(const QString& title, const QString& detail) {
    const qreal t = QFontMetricsF(Fonts::ui(12.5, Fonts::semibold)).horizontalAdvance(title);
    const qreal d = QFontMetricsF(Fonts::ui(11.5)).horizontalAdvance(detail);
    // Rounded up with 2 px to spare: a text 120.3 px wide gives 123. Longer texts stop at 250.
    return std::min(250.0, std::ceil(std::max(t, d)) + 2);
}

void AlertCenter::show(const QString& symbol, const QString& title, const QString& detail, bool warn,
                       double duration, std::function<void()> onTap) {
    // The old timer must go first, or it would hide the new toast before its time.
    if (hideWork_) hideWork_->cancel();
    hideWork_.reset();
    if (panel_) {
        QWidget* old = panel_;
        // A replaced toast goes without animation and without toastHidden; listeners just get
        // another toastShown.
        panel_ = nullptr;
        old->hide();
        old->deleteLater();
    }

    QPointer<AlertCenter> self(this);
    auto* toast = new AlertToast(symbol, title, detail, warn, [self, onTap = std::move(onTap)] {
        // Hidden before onTap runs, so a toast that onTap shows is not the one taken down. The
        // QPointer covers the center being destroyed first.
        if (self) self->hide();
        if (onTap) onTap();
    });
    toast->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus);
    toast->setAttribute(Qt::WA_ShowWithoutActivating);
    keepOutOfTaskLists(toast);
    toast->setWindowTitle(title);
    const bool translucent = Compositor::translucentWindows();
    // hide() reads this attribute back to decide whether to fade.
    toast->setAttribute(Qt::WA_TranslucentBackground, translucent);

    const QSize full = toast->sizeHint();
    std::optional<QRectF> anchorRect, available;
    QScreen* screen = nullptr;
    if (QWidget* a = anchor.data()) {
        anchorRect = QRectF(a->mapToGlobal(QPoint(0, 0)), a->size());
        screen = a->screen();
    }
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) available = QRectF(screen->availableGeometry());
    QRect frame = toastFrame(anchorRect, available, full.width(), full.height()).toRect();

    if (!translucent) {
        // Without a compositor the clear margins would show black: the window is
        // the card alone, in the card's place, cut to its rounded shape.
        toast->setMargins(false);
        const ToastLayout card = AlertToast::layout(title, detail, false);
        // The size hint is asked for again because the margins were switched off after `full` was
        // taken.
        frame = QRect(frame.topLeft() + QPoint(int(AlertToast::marginSide), int(AlertToast::marginTop)),
                      toast->sizeHint());
        QPainterPath shape;
        shape.addRoundedRect(card.card, 12, 12);
        toast->setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }

    // Starts 10 px above its final place, which the animation then slides it down to.
    toast->setGeometry(frame.translated(0, -int(slideIn)));
    if (translucent) toast->setWindowOpacity(0);
    toast->show();
    animate(toast, frame.topLeft(), translucent ? std::optional<qreal>(1.0) : std::nullopt, slideInMs,
            slideInCurve());

    panel_ = toast;
    shown_ = Shown{symbol, title, detail, warn, duration};
    hideWork_ = after(duration, mainQueue(), [self] { if (self) self->hide(); }, clock_);
    emit toastShown();
}

void AlertCenter::hide() {
    // After a tap the timed hide is still pending; when it fires with no newer toast up, it ends
    // here.
    if (!panel_) return;
    QPointer<QWidget> toast = panel_;
    // The members are cleared before the signal, so a slot may call show() right away: the new
    // toast's state is not wiped, and the local pointer still names the old one.
    panel_ = nullptr;
    shown_.reset();
    emit toastHidden();
    const bool translucent = toast->testAttribute(Qt::WA_TranslucentBackground);
    animate(toast, toast->pos() - QPoint(0, int(slideOut)), translucent ? std::optional<qreal>(0.0) : std::nullopt,
            slideOutMs, QEasingCurve(QEasingCurve::InOutQuad), [toast] {
                if (toast) {
                    toast->hide();
                    toast->deleteLater();
                }
            });
}
