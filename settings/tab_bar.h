#pragma once
// The settings window's tab bar: the four titles, 22 apart and centred, the
// selected one semibold in ink over a 2-pt hot underline that slides from tab
// to tab with Motion::spring. Every click, also on the selected tab, is reported.
#include <QRectF>
#include <QWidget>

#include <functional>

class Tween;

class TabBar : public QWidget {
public:
    static constexpr qreal spacing = 22;
    // Where the titles with 22 between them would come closer than this to
    // the bar's edges (a long language), the spacing narrows, never below minSpacing.
    static constexpr qreal sideRoom = 6;
    static constexpr qreal minSpacing = 10;
    static constexpr qreal topPadding = 12;
    static constexpr qreal underlineHeight = 2;
    static constexpr qreal titleUnderlineSpacing = 6;

    explicit TabBar(int tab, QWidget* parent = nullptr);

    int tab() const { return tab_; }
    void setTab(int tab);
    void setOnClick(std::function<void(int)> onClick) { onClick_ = std::move(onClick); }

    // The space between two titles at the bar's width.
    qreal titleSpacing() const;
    // Each tab's label rectangle (title and underline slot), for the current selection.
    QList<QRectF> tabRects() const;
    // The underline where it is drawn now (none when no tab is selected).
    std::optional<QRectF> underlineRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qreal titleHeight() const;

    int tab_;
    std::function<void(int)> onClick_;
    Tween* slide_;  // the underline's place in tabs (fractions between two tabs)
};
