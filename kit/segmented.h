#pragma once
// A segmented control of text labels: equal segments on a track, the selected
// one behind a knob that slides with Motion::spring. The control never changes
// its selection itself: a click on another segment calls onSelect, and the
// caller sets the new selection.
#include <QList>
#include <QPair>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class Tween;

// Rectangles of n equal segments in a control of `size`: padding 2, spacing 2.
QList<QRectF> segmentRects(const QSizeF& size, int n);

class Segmented : public QWidget {
    Q_OBJECT
public:
    using Option = QPair<QString, QVariant>;
    static constexpr qreal minSegmentHeight = 22;

    explicit Segmented(QWidget* parent = nullptr);
    void setOptions(const QList<Option>& options);
    // Moves the knob to the matching option (none: no knob).
    void setSelection(const QVariant& selection);
    QVariant selection() const { return selection_; }
    // Disabled (QWidget::setDisabled), it paints at half opacity and takes no clicks.
    void setOnSelect(std::function<void(const QVariant&)> onSelect) { onSelect_ = std::move(onSelect); }
    // The position of the first option equal to the selection.
    std::optional<int> selectedIndex() const;
    // The knob's rectangle now, when there is one.
    std::optional<QRectF> knobRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<int> segmentAt(const QPointF& pos) const;

    QList<Option> options_;
    QVariant selection_;
    std::function<void(const QVariant&)> onSelect_;
    Tween* knob_;  // the knob's place in segments
    Tween* press_; // the pressed segment's scale
    std::optional<int> pressed_;
};
