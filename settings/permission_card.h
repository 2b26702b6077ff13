#pragma once
// One permission card of the onboarding window: an icon tile, the title with
// its tag, the purpose, the detail and (while not done) the steps, and at the
// right either the done label or the control that grants the permission.
// Wrapping texts give the card its height for a width; the tag and the status
// part always keep their ideal size.
#include <QWidget>

#include <functional>

#include "kit/spinner.h"
#include "settings/permission_card_model.h"

class ChipButton;

class PermissionCard : public QWidget {
public:
    static constexpr qreal padding = 14;
    static constexpr qreal spacing = 14;
    static constexpr qreal iconSide = 38;
    static constexpr qreal radius = 14;

    explicit PermissionCard(QWidget* parent = nullptr);

    void setModel(const PermissionCardModel& model);
    const PermissionCardModel& model() const { return model_; }
    // Called when the grant control is pressed.
    std::function<void()> onAction;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The grant control now shown (none while done).
    ChipButton* actionButton() const;
    ArcSpinner* spinner() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Layout {
        QRectF icon;
        QRectF title;
        QRectF tag;
        QRectF purpose;
        QRectF detail;
        QRectF steps;   // empty when not shown
        QRectF status;  // the done label or the grant control
        qreal height = 0;
    };
    Layout layoutFor(qreal width) const;
    QSizeF statusSize() const;
    void placeStatus();

    PermissionCardModel model_;
    ChipButton* button_;
    ArcSpinner* spinner_;
};
