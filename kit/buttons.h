#pragma once
// The application's buttons. PressButton shrinks its label about the centre
// while held (Motion::press); ChipButton is a capsule text button, filled with
// the accent or plain, at half opacity while disabled; DSSwitch is the on/off switch.
#include <QAbstractButton>
#include <QFont>

#include <functional>

class Tween;

class PressButton : public QAbstractButton {
    Q_OBJECT
public:
    // Draws the label into the button's rectangle, before the press scale.
    using LabelPainter = std::function<void(QPainter&, const QRectF&)>;

    explicit PressButton(QWidget* parent = nullptr, qreal pressedScale = 0.95);
    void setLabelPainter(LabelPainter painter);
    // The scale the label is drawn at now.
    qreal scale() const;
    // Ends a press that gets no release (a menu it opened took the pointer):
    // the button is up again and its label grows back to full size.
    void cancelPress();

protected:
    void paintEvent(QPaintEvent*) override;
    virtual void paintLabel(QPainter& p, const QRectF& rect);

private:
    qreal pressedScale_;
    Tween* scale_;
    LabelPainter labelPainter_;
};

class ChipButton : public PressButton {
    Q_OBJECT
public:
    explicit ChipButton(const QString& text = QString(), bool filled = false, QWidget* parent = nullptr);
    bool filled() const { return filled_; }
    // A symbol before the text (or alone without text), 2 pt apart.
    void setSymbol(const QString& name, qreal size, QFont::Weight weight);
    const QString& symbol() const { return symbol_; }
    // Added to the padding on each side (negative: tighter in its pill).
    void setInset(qreal inset);
    // The opacity the chip is drawn at while disabled (0.5 unless set), on top
    // of whatever fades its surroundings.
    void setDisabledOpacity(qreal opacity);
    // A change fades the colours with Motion::fade.
    void setFilled(bool filled);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The size of a chip with `text` after an optional symbol, at its ideal size.
    static QSizeF idealSize(const QString& text, const QString& symbol = QString(), qreal symbolSize = 0,
                            QFont::Weight symbolWeight = QFont::Normal, qreal inset = 0);
    // Only the capsule takes clicks.
    bool hitButton(const QPoint& pos) const override;

protected:
    void paintLabel(QPainter& p, const QRectF& rect) override;
    void changeEvent(QEvent* event) override;

private:
    bool filled_;
    Tween* fill_;
    QString symbol_;
    qreal symbolSize_ = 0;
    QFont::Weight symbolWeight_ = QFont::Normal;
    qreal inset_ = 0;
    qreal disabledOpacity_ = 0.5;
};

class DSSwitch : public PressButton {
    Q_OBJECT
public:
    static constexpr int switchWidth = 32;
    static constexpr int switchHeight = 18;

    explicit DSSwitch(QWidget* parent = nullptr);
    // The knob's place: 0 at the leading end, 1 at the trailing end.
    qreal knobPosition() const;
    QSize sizeHint() const override { return QSize(switchWidth, switchHeight); }

protected:
    void paintLabel(QPainter& p, const QRectF& rect) override;

private:
    Tween* knob_;
};
