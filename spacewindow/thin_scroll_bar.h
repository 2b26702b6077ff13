#pragma once
// A scroll indicator: a thin rounded thumb in Palette::ink3, dragged or paged by clicks.
#include <QRectF>
#include <QScrollBar>

#include <optional>

class ThinScrollBar final : public QScrollBar {
public:
    explicit ThinScrollBar(QWidget* parent = nullptr);
    QRectF thumbRect() const;
    QSize sizeHint() const override { return QSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<qreal> grab_;  // where in the thumb it was grabbed
};
