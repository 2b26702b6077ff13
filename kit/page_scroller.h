#pragma once
// A page taller than the room its window has scrolls inside the window: the page
// keeps its width and moves up under whatever sits above it (a tab strip), a thin
// bar over its right edge shows where it is, and the wheel, the bar and keyboard
// focus move it.
#include <QObject>
#include <QPointer>

class QScrollBar;
class QWidget;

class PageScroller final : public QObject {
public:
    static constexpr int barWidth = 8;

    // `window` is the page's parent; the scroller follows wheel events that reach it.
    explicit PageScroller(QWidget* window);

    // Shows `page` (`height` high) below `top` in a view `room` high: scrolled as
    // before, within what the page now allows; no bar when it fits.
    void place(QWidget* page, int top, int height, int room);
    int offset() const;
    // Scrolls so that `area` (in page coordinates) is in view.
    void reveal(int areaTop, int areaBottom);
    QScrollBar* bar() const { return bar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();

    QWidget* window_;
    QScrollBar* bar_;
    QPointer<QWidget> page_;
    int top_ = 0;
};
