#pragma once
// The chip of a hidden panel item on the Panel page: a plus sign, the item's
// symbol and title on a track-coloured capsule; a click adds the item back to
// the panel, at its end.
#include "core/panel_item.h"
#include "kit/buttons.h"

class Prefs;

class HiddenChip : public PressButton {
public:
    static constexpr qreal height = 26;

    HiddenChip(Prefs& prefs, PanelItem item, QWidget* parent = nullptr);
    PanelItem item() const { return item_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hitButton(const QPoint& pos) const override;

protected:
    bool event(QEvent* event) override;
    void paintLabel(QPainter& p, const QRectF& rect) override;

private:
    Prefs& prefs_;
    PanelItem item_;
};
