#pragma once
// The map tab's side panel, top to bottom: breadcrumb with back button, heading,
// reclaimable sums, divider, the list of the folder's children, the lock notice
// and the selection bar. Each piece paints what MapTab::side() says.
#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class MapRowList;
class MapTab;
class QScrollArea;
class SymbolChipButton;

class MapSidePiece : public QWidget {
public:
    explicit MapSidePiece(MapTab& tab, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    MapTab& tab_;
};

class MapBreadcrumbView final : public MapSidePiece {
public:
    static constexpr qreal spacing = 6;
    static constexpr qreal paddingBelow = 8;

    explicit MapBreadcrumbView(MapTab& tab, QWidget* parent = nullptr);
    SymbolChipButton* backButton() const { return back_; }
    // Each crumb's text rectangle, in crumb order (the separators lie between them).
    std::vector<QRectF> crumbRects();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    qreal lineHeight() const;
    // The crumb at `point` that a click climbs to, or none.
    std::optional<size_t> clickableAt(QPointF point);

    SymbolChipButton* back_;
    std::optional<size_t> pressed_;
};

class MapHeadingView final : public MapSidePiece {
public:
    explicit MapHeadingView(MapTab& tab, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};

class MapSumsView final : public MapSidePiece {
public:
    static constexpr qreal padding = 10;
    static constexpr qreal spacing = 12;

    explicit MapSumsView(MapTab& tab, QWidget* parent = nullptr);
    // Each label's rectangle, in label order.
    std::vector<QRectF> labelRects() const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
};

class MapLockView final : public MapSidePiece {
public:
    static constexpr qreal paddingAbove = 6;

    explicit MapLockView(MapTab& tab, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
};

class MapSelectionView final : public MapSidePiece {
public:
    static constexpr qreal paddingAbove = 10;

    explicit MapSelectionView(MapTab& tab, QWidget* parent = nullptr);
    SymbolChipButton* trashButton() const { return trash_; }
    // Titles the button and puts it at the trailing end.
    void placeButton();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    SymbolChipButton* trash_;
};

class MapSidePanel final : public QWidget {
public:
    explicit MapSidePanel(MapTab& tab, QWidget* parent = nullptr);
    // Shows the pieces the side model has and lays them out again.
    void refresh();
    void scrollToTop();

    MapBreadcrumbView* breadcrumb() const { return breadcrumb_; }
    MapHeadingView* heading() const { return heading_; }
    MapSumsView* sums() const { return sums_; }
    MapRowList* list() const { return list_; }
    MapLockView* lock() const { return lock_; }
    MapSelectionView* selection() const { return selection_; }

private:
    MapTab& tab_;
    MapBreadcrumbView* breadcrumb_;
    MapHeadingView* heading_;
    MapSumsView* sums_;
    QWidget* divider_;
    MapRowList* list_;
    QScrollArea* scroll_;
    MapLockView* lock_;
    MapSelectionView* selection_;
};
