#pragma once
// The flyout's card window: a frameless tool window above the popover that
// never takes the focus and never grabs the pointer (a pop-up would, and the
// panel's rows would get no hover). It holds one card and reports the pointer
// entering and leaving it, left presses before the card's own widgets see them
// (a taken press goes no further) and right presses, which never reach the card.
#include <QPointer>
#include <QWidget>

#include <functional>

class FlyHost final : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double alpha READ alpha WRITE setAlpha)
public:
    FlyHost();
    ~FlyHost() override;

    // Replaces the card (the previous one is deleted); the window takes its size.
    void setCard(QWidget* card);
    QWidget* card() const { return card_; }

    // 0 to 1: the window's opacity where a compositing manager shows it.
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    // Whether clear pixels and opacity show (else the window is cut to the card).
    bool translucent() const { return translucent_; }

    // While set, enter and leave reports are dropped (an open menu's grab sends a leave).
    void setHoverIgnored(bool ignored) { hoverIgnored_ = ignored; }

    std::function<void(bool)> onHover;
    std::function<void(const QPoint& globalPos)> onRightClick;
    std::function<bool()> onLeftClick;

    QSize sizeHint() const override;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateMask();

    QPointer<QWidget> card_;
    double alpha_ = 1;
    bool translucent_;
    bool hoverIgnored_ = false;
};
