#pragma once
// The single flyout host: one detail card beside the popover while the pointer
// rests on certain rows of the panel. It owns the card window, places it next
// to the popover, fades it in and out, keeps it up while the pointer travels
// from a row into its card, and carries the load card's two gestures (a left
// click steps the history range, a right click opens a menu of ranges).
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "panel/fly_host.h"

class QMenu;
class WorkItem;

// Where the card window goes, in Qt's top-left coordinates: `anchor` is the
// view hosting the panel (global), `row` the row's frame in that view, `visible`
// the available area of the anchor's screen. The window's right edge overlaps
// the popover's left edge by 6 (its left edge overlaps the right edge when that
// would pass the screen's left edge); its top lies 14 above the row's top, kept
// inside the visible area's top and, failing that, its bottom.
QRect flyoutPlacement(const QRect& anchor, const QRectF& row, int w, int h, const QRect& visible);

class Flyout final : public QObject {
    Q_OBJECT
public:
    using Make = std::function<QWidget*()>;

    struct Region {
        QString key;
        QRectF rect;  // the row's frame in the panel's coordinates
        Make make;
    };

    static constexpr double hideDelay = 0.28;
    static constexpr double closedHideDelay = 0.3;
    static constexpr int fadeInMs = 140;
    static constexpr int fadeOutMs = 120;

    // The process-wide host, made on first use and never released.
    static Flyout& shared();

    Flyout();
    ~Flyout() override;

    // Set by the shell at start-up.
    std::function<QWidget*()> hostView;
    std::function<void(bool)> onInside;
    std::function<void(const QString& volumeID)> openSpace;

    // Records the region as the newest and presents its card at once.
    void enter(const QString& key, const QRectF& rect, Make make);
    // Forgets the key's regions; shows the newest one left, or hides later.
    void leave(const QString& key);
    // Hides the card now (fade out) and forgets every region.
    void hide();
    // Hides the card 0.3 s from now, whatever the pointer does meanwhile.
    void popoverClosed();

    void present(const QString& key, QWidget* card, const QRectF& rect);
    // Gives the card window the popover's scheme again: a theme change while a
    // card is up recolours it with the popover.
    void followScheme();
    void scheduleHide();
    void hideIfIdle();
    // Sizes the window to its card on the next turn, keeping its top-left corner.
    void refit();
    // The pointer entered (true) or left the card window.
    void cardHover(bool hovering);
    // A left press on the card; true when it was taken (a load card steps its range).
    bool cardClicked();
    // A right press on a load card at `globalPos`: the range menu, until it closes.
    void showRangeMenu(const QPoint& globalPos);
    // The four ranges, the current one checked; each action's data is its tag.
    QMenu* makeRangeMenu(QWidget* parent) const;
    // Fades the window's alpha to `alpha` over `ms` (at once without a
    // compositing manager, or for 0 ms); `done` runs when it gets there.
    void animateAlpha(double alpha, int ms, std::function<void()> done = {});

    FlyHost* host() const { return host_; }
    const std::vector<Region>& hovered() const { return hovered_; }
    const std::optional<QString>& shownKey() const { return shownKey_; }
    bool inside() const { return inside_; }
    bool hidePending() const;

private:
    QPointer<FlyHost> host_;
    std::vector<Region> hovered_;
    std::optional<QString> shownKey_;
    std::shared_ptr<WorkItem> hideWork_;
    bool inside_ = false;
};

// The target of the range menu's actions.
namespace RangeTarget {
// Sets the load history's range to `tag` (0 to 3); other tags are ignored.
void pick(int tag);
}  // namespace RangeTarget
