#pragma once
// The small indeterminate progress spinner: an arc turning over a faint ring,
// 16 points across. It turns only while shown.
#include <QWidget>

class QTimer;

class ArcSpinner : public QWidget {
public:
    static constexpr int side = 16;
    explicit ArcSpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(side, side); }
    qreal angle() const { return angle_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer* timer_;
    qreal angle_ = 0;
};
