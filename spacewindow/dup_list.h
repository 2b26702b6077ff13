#pragma once
// The duplicates tab's group cards, painted: a card per group (the first file's
// name, the copies and the extra space, then one row per file). Only the cards
// in the exposed rectangle are drawn, so hundreds of groups scroll smoothly. A
// row's tick box and reveal button act on release over the press's target.
#include "spacewindow/dup_tab_state.h"

#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class DupList final : public QWidget {
public:
    static constexpr qreal cardSpacing = 8;
    static constexpr qreal paddingX = 12;
    static constexpr qreal paddingY = 9;
    static constexpr qreal lineSpacing = 4;   // header and rows in a card
    static constexpr qreal itemSpacing = 8;   // within a header or a row
    static constexpr qreal radius = 10;
    static constexpr qreal badgeHeight = 16;
    static constexpr qreal badgePadding = 6;

    enum class Target { tick, reveal };
    struct Hit {
        size_t card = 0;
        size_t file = 0;
        Target target = Target::tick;
        bool operator==(const Hit&) const = default;
    };
    using Action = std::function<void(const DupFileRow&)>;

    explicit DupList(QWidget* parent = nullptr);

    // The cards to draw; `state` must stay alive until the next call.
    void setState(const DupTabState* state);
    void setOnToggle(Action action) { onToggle_ = std::move(action); }
    void setOnReveal(Action action) { onReveal_ = std::move(action); }

    // Geometry in the list's coordinates.
    QRectF cardRect(size_t card) const;
    QRectF rowRect(size_t card, size_t file) const;
    QRectF targetRect(size_t card, size_t file, Target target) const;
    std::optional<Hit> hitAt(QPointF pos) const;
    qreal contentHeight() const { return height_; }

    // Kept until the fonts or the language change.
    qreal headerHeight() const;
    qreal rowHeight() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void paintCard(QPainter& p, size_t card);
    void relayout();

    const DupTabState* state_ = nullptr;
    mutable qreal headerHeight_ = 0, rowHeight_ = 0;
    std::vector<qreal> tops_;  // each card's top
    qreal height_ = 0;
    Action onToggle_, onReveal_;
    std::optional<Hit> pressed_;
};
