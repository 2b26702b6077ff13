#include "settings/onboarding_window_controller.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "core/prefs.h"
#include "kit/page_scroller.h"
#include "kit/palette.h"
#include "platform/desktop/activation_policy.h"
#include "platform/desktop/window_placement.h"
#include "platform/runtime/defaults.h"
#include "settings/onboarding_state.h"
#include "settings/onboarding_view.h"

namespace {

// The window itself: the card colour behind the page, as high as the page.
class OnboardingWindow : public QWidget {
public:
    OnboardingWindow()
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
        // A transparent full-size title bar has no counterpart under server-side
        // decorations: an ordinary one with an empty title.
        setWindowTitle(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::color(Palette::cardNS, this)); }
};

// A visible window of ours that the window manager gives a title bar.
bool hasTitleBar(const QWidget* w) {
    if (!w->isVisible() || w->windowFlags().testFlag(Qt::FramelessWindowHint)) return false;
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

}  // namespace

OnboardingWindowController::OnboardingWindowController(Prefs& prefs, OnboardingState& state, QObject* parent)
    : QObject(parent), prefs_(prefs), state_(state) {}

OnboardingWindowController::~OnboardingWindowController() { delete window_; }

void OnboardingWindowController::build() {
    window_ = new OnboardingWindow;
    QPointer<OnboardingWindowController> self(this);
    view_ = new OnboardingView(
        state_, prefs_,
        [self] {
            if (self && self->window_) self->window_->close();
        },
        window_);
    scroller_ = new PageScroller(window_);
    fit();
    view_->installEventFilter(this);
    window_->installEventFilter(this);
    // Framing adds a title bar the first fit could not know of.
    WindowPlacement::onFrameChange(window_, [self] {
        if (self && WindowPlacement::chrome(self->window_) != self->chrome_) self->fit();
    });
    const QRect area = WindowPlacement::workArea(window_);
    if (!area.isEmpty()) window_->move(area.center() - QPoint(window_->width() / 2, window_->height() / 2));
}

void OnboardingWindowController::fit() {
    if (!window_ || !view_) return;
    chrome_ = WindowPlacement::chrome(window_);
    const QRect area = WindowPlacement::workArea(window_);
    const int height = view_->height();
    const int room = area.isEmpty() ? height : std::min(height, std::max(1, area.height() - chrome_));
    scroller_->place(view_, 0, height, room);
    window_->setFixedSize(view_->width(), room);
    WindowPlacement::keepInside(window_);
}

void OnboardingWindowController::show() {
    if (!window_) build();
    state_.refresh();
    state_.startPolling();
    ActivationPolicy::set(ActivationPolicy::Policy::regular);
    // Minimized or behind others, it comes back in front.
    WindowPlacement::bringToFront(window_);
}

void OnboardingWindowController::finish() {
    state_.stopPolling();
    prefs_.defaults().setBool(doneKey, true);
    // On the next turn the closed window is no longer visible.
    QTimer::singleShot(0, this, [] {
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (hasTitleBar(w)) return;
        ActivationPolicy::set(ActivationPolicy::Policy::accessory);
    });
}

bool OnboardingWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close) finish();
    // The page's height follows its content; the window follows the page.
    if (watched == view_ && event->type() == QEvent::Resize && window_) fit();
    // Framing adds a title bar the first fit could not know of.
    if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::Move) &&
        WindowPlacement::chrome(window_) != chrome_)
        fit();
    return QObject::eventFilter(watched, event);
}
