#pragma once
// Children side by side in reading order, a new row when the next one would
// not fit. Every child keeps its ideal size; rows are packed to the left and
// children sit at the top of their row.
#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <limits>

inline constexpr qreal flowNoLimit = std::numeric_limits<qreal>::infinity();

// The size the children take within `limit` (flowNoLimit: one row). A child
// that alone is wider than the limit stays first on its row and reaches beyond.
QSizeF flowMeasure(const QList<QSizeF>& sizes, qreal limit, qreal spacing);
// Each child's rectangle in `bounds`, breaking rows against its right edge by
// the same rule, so granting the measured width reproduces the measured rows.
QList<QRectF> flowPlace(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing);

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(qreal spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    qreal flowSpacing() const { return spacing_; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    // The height of the rows at a width: what a column must give it.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSizeF> idealSizes() const;

    qreal spacing_;
    QList<QLayoutItem*> items_;
    int placedWidth_ = -1;  // the width of the last placement; -1 before the first
};
