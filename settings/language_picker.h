#pragma once
// The General page's language picker: a pop-up button drawn in the settings'
// own colours like the segmented controls beside it, whose list opens in the
// same scheme. The platform's style would keep its light colours on the dark card.
#include <QComboBox>
#include <QPalette>

#include "kit/palette.h"

class LanguagePicker : public QComboBox {
public:
    static constexpr int pickerHeight = 26;  // as high as a segmented control
    static constexpr qreal radius = 9;

    explicit LanguagePicker(QWidget* parent = nullptr);

    // The colours of the open list in `scheme`: the card behind the items, ink
    // for their text, the accent behind the one under the pointer.
    static QPalette listPalette(Palette::Scheme scheme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Colours the list for the scheme the picker draws in now, then opens it.
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent*) override;
};
