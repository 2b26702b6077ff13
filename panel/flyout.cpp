/*
 * Keeps a newest-last list of hovered rows and one card window that shows a card for them. enter()
 * builds a row's card and hands it to present(), which places the window and fades it in. When the
 * last row is left, or the pointer leaves the card, a delayed hide starts; entering a row or the
 * card cancels it. shownKey_ names the card on show and decides whether clicks act on the load
 * history's range. Deferred work reaches the flyout through a QPointer, since it can outlive it.
 */
#include "panel/flyout.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPropertyAnimation>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "services/history/load_history.h"
#include "core/l10n.h"
#include "kit/palette.h"
#include "panel/load_card.h"
#include "platform/runtime/dispatch.h"

// With w 328 and an anchor at x 1000 that is 400 wide, x is 1000 − 328 + 6 = 678; if the visible
// area starts at 700, x becomes 1400 − 6 = 1394 instead. The bottom limit is applied last and so
// wins: a card taller than the visible area ends at its bottom edge and starts above its top.
QRect flyoutPlacement(const QRect& anchor, const QRectF& row, int w, int h, const QRect& visible) {
    const int anchorRight = anchor.left() + anchor.width();
    int x = anchor.left() - w + 6;
    if (visible.left() > x) x = anchorRight - 6;
    int top = anchor.top() + int(std::lround(row.top())) - 14;
    top = std::max(top, visible.top());
    const int visibleBottom = visible.top() + visible.height();
    if (top + h > visibleBottom) top = visibleBottom - h;
    return QRect(x, top, w, h);
}

namespace {

bool isLoadKey(const std::optional<QString>& key) { return key && key->startsWith(QLatin1String("load")); }

}  // namespace

Flyout& Flyout::shared() {
    // Allocated and kept, so no destructor runs at exit: the card window's destructor uses qApp,
    // which may be gone by then.
    static Flyout* instance = new Flyout;
    return *instance;
}

Flyout::Flyout() = default;

Flyout::~Flyout() {
    if (hideWork_) hideWork_->cancel();
    delete host_.data();
}

bool Flyout::hidePending() const { return hideWork_ && !hideWork_->isCancelled(); }

void Flyout::enter(const QString& key, const QRectF& rect, Make make) {
    // A key entered again moves to the end, so the list holds one region per key and back() is the
    // newest.
    std::erase_if(hovered_, [&](const Region& r) { return r.key == key; });
    hovered_.push_back({key, rect, make});
    if (hideWork_) hideWork_->cancel();
    present(key, make ? make() : nullptr, rect);
}

void Flyout::leave(const QString& key) {
    std::erase_if(hovered_, [&](const Region& r) { return r.key == key; });
    if (hovered_.empty()) {
        scheduleHide();
        return;
    }
    // A copy, so it stays valid if making or presenting the card changes hovered_.
    const Region last = hovered_.back();
    if (shownKey_ == last.key) return;
    present(last.key, last.make ? last.make() : nullptr, last.rect);
}

void Flyout::present(const QString& key, QWidget* card, const QRectF& rect) {
    QWidget* view = hostView ? hostView() : nullptr;
    // present() owns the card from the call on: one that cannot be shown is deleted here, and the
    // window and shownKey_ stay as they were.
    if (!card || !view || !view->window()->isVisible()) {
        delete card;
        return;
    }
    if (!host_) {
        host_ = new FlyHost;
        QPointer<Flyout> self(this);
        host_->onHover = [self](bool hovering) {
            if (self) self->cardHover(hovering);
        };
        host_->onRightClick = [self](const QPoint& at) {
            if (self) self->showRangeMenu(at);
        };
        host_->onLeftClick = [self] { return self && self->cardClicked(); };
    }
    // The palette's colours then resolve as in the popover.
    Palette::setScheme(host_, Palette::scheme(view->window()));
    host_->setCard(card);
    shownKey_ = key;

    // Read after setCard(), which sizes the new card; the placement below depends on it.
    const QSize size = host_->sizeHint();
    const QRect anchor(view->mapToGlobal(QPoint(0, 0)), view->size());
    QScreen* screen = view->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect visible = screen ? screen->availableGeometry() : anchor;
    const QRect frame = flyoutPlacement(anchor, rect, size.width(), size.height(), visible);

    // Taken before the window is touched. A window still more than half opaque, even one fading
    // out, is moved and set to full opacity at once; otherwise the card fades in from 0.
    const bool up = host_->isVisible() && host_->alpha() > 0.5;
    host_->setGeometry(frame);
    if (up) {
        animateAlpha(1, 0);
        host_->show();
        host_->raise();
        return;
    }
    animateAlpha(0, 0);
    host_->show();
    host_->raise();
    animateAlpha(1, fadeInMs);
}

void Flyout::followScheme() {
    QWidget* view = hostView ? hostView() : nullptr;
    if (!host_ || !view) return;
    Palette::setScheme(host_, Palette::scheme(view->window()));
}

void Flyout::scheduleHide() {
    if (hideWork_) hideWork_->cancel();
    QPointer<Flyout> self(this);
    // The delay gives the pointer time to cross from a row into the card. Cancelling the earlier
    // item first leaves one pending hide at most, counted from the latest leave.
    hideWork_ = after(hideDelay, mainQueue(), [self] {
        if (self) self->hideIfIdle();
    });
}

void Flyout::hideIfIdle() {
    if (!inside_ && hovered_.empty()) hide();
}

void Flyout::hide() {
    if (hideWork_) hideWork_->cancel();
    hovered_.clear();
    // Cleared before the fade starts, because the fade's end callback takes an empty key as the
    // sign that no newer card was presented.
    shownKey_.reset();
    if (inside_) {
        inside_ = false;
        if (onInside) onInside(false);
    }
    if (!host_) return;
    QPointer<Flyout> self(this);
    animateAlpha(0, fadeOutMs, [self] {
        // A card presented during the fade keeps the window.
        if (self && !self->shownKey_ && self->host_) self->host_->hide();
    });
}

void Flyout::popoverClosed() {
    QPointer<Flyout> self(this);
    // This item is not stored in hideWork_, so entering a row or the card does not cancel it.
    after(closedHideDelay, mainQueue(), [self] {
        if (self) self->hide();
    });
}

void Flyout::refit() {
    QPointer<Flyout> self(this);
    mainQueue().async([self] {
        if (!self || !self->host_) return;
        FlyHost* host = self->host_;
        if (QWidget* card = host->card()) card->adjustSize();
        const QSize size = host->sizeHint();
        host->setGeometry(QRect(host->geometry().topLeft(), size));
    });
}

void Flyout::cardHover(bool hovering) {
    inside_ = hovering;
    if (onInside) onInside(hovering);
    if (!hovering) {
        scheduleHide();
    } else if (hideWork_) {
        hideWork_->cancel();
    }
}

bool Flyout::cardClicked() {
    if (!isLoadKey(shownKey_)) return false;
    LoadHistory& history = LoadHistory::shared();
    // The last range wraps to the first: (3 + 1) % 4 = 0.
    const int raw = (int(history.range()) + 1) % 4;
    history.setRange(LoadHistory::Range(raw));
    refit();
    return true;
}

QMenu* Flyout::makeRangeMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    const int current = int(LoadHistory::shared().range());
    for (int tag = 0; tag < 4; ++tag) {
        QAction* a = menu->addAction(L10n::text(loadRangeTitleKey(LoadHistory::Range(tag))));
        a->setCheckable(true);
        a->setChecked(tag == current);
        a->setData(tag);
        QObject::connect(a, &QAction::triggered, menu, [tag] { RangeTarget::pick(tag); });
    }
    return menu;
}

void Flyout::showRangeMenu(const QPoint& globalPos) {
    if (!isLoadKey(shownKey_) || !host_) return;
    QMenu* menu = makeRangeMenu(host_);
    // No delayed hide while the menu is open; its grab's leave report is dropped.
    inside_ = true;
    host_->setHoverIgnored(true);
    QPointer<Flyout> self(this);
    // exec() runs its own event loop until the menu closes, and other events are handled
    // meanwhile; hence the checks of self and host_ before the state is used again.
    menu->exec(globalPos);
    delete menu;
    if (!self) return;
    if (host_) host_->setHoverIgnored(false);
    refit();
    // Leave reports were dropped while the menu was open, so inside_ is worked out afresh from the
    // cursor's position.
    inside_ = host_ && host_->isVisible() && host_->frameGeometry().contains(QCursor::pos());
    if (onInside) onInside(inside_);
    if (!inside_) scheduleHide();
}

void Flyout::animateAlpha(double alpha, int ms, std::function<void()> done) {
    if (!host_) return;
    // Any running fade stops first, so a fade-in never races a fade-out.
    for (auto* running : host_->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A fade stopped midway does not emit finished, so the callback of an interrupted hide
        // never runs and cannot hide a card shown since.
        running->stop();
        running->deleteLater();
    }
    // Here `done` runs before this call returns, so without a compositing manager hide() hides the
    // window immediately.
    if (ms <= 0 || !host_->translucent()) {
        host_->setAlpha(alpha);
        if (done) done();
        return;
    }
    // Being the window's direct child lets the loop above find it on the next call. It starts from
    // the current alpha, so a reversed fade does not jump.
    auto* fade = new QPropertyAnimation(host_, "alpha", host_);
    fade->setDuration(ms);
    fade->setStartValue(host_->alpha());
    fade->setEndValue(alpha);
    if (done) QObject::connect(fade, &QPropertyAnimation::finished, host_, std::move(done));
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void RangeTarget::pick(int tag) {
    const auto range = LoadHistory::rangeFromRaw(tag);
    if (!range) return;
    LoadHistory::shared().setRange(*range);
}
