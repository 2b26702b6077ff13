#pragma once
// A large figure and its unit on one baseline: the value in 21 semibold with
// digits of one advance, the unit in 11 Palette::ink2. While animateNumbers is
// on, a new value cross-fades with Motion::value (digits do not roll).
#include <QColor>
#include <QString>
#include <QWidget>

class Tween;

class BigNumber : public QWidget {
public:
    explicit BigNumber(QWidget* parent = nullptr);
    void setValue(const QString& value);
    void setUnit(const QString& unit);
    void setColor(const QColor& color);
    const QString& value() const { return value_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString value_;
    QString previous_;
    QString unit_;
    QColor color_;
    Tween* fade_;  // 0: the previous value, 1: the current one
};
