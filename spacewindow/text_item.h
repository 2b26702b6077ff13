#pragma once
// One painted text of the space window, looked up each time it is read so that
// it follows the language: an optional symbol before it, an empty inset before
// both, one line at its ideal width, wrapped (lines centred) only when the
// layout gives it less.
#include <QFont>
#include <QWidget>

#include <functional>
#include <string>
#include <string_view>

#include "kit/palette.h"

class TextItem : public QWidget {
public:
    TextItem(std::function<QString()> text, QFont font, Palette::Role role, QWidget* parent = nullptr);

    QString text() const { return text_(); }
    void setFont(const QFont& font);
    // A symbol of `size` points drawn `spacing` before the text.
    void setSymbol(std::string_view name, qreal size, QFont::Weight weight, qreal spacing);
    // Empty space before the symbol or text.
    void setInset(qreal inset);
    // Reads the text again: a new size relays the layout, any text repaints.
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal lead() const;
    QSizeF symbolSize() const;

    std::function<QString()> text_;
    QFont font_;
    Palette::Role role_;
    std::string symbol_;
    qreal symbolPoints_ = 0;
    QFont::Weight symbolWeight_ = QFont::Normal;
    qreal symbolSpacing_ = 0;
    qreal inset_ = 0;
    QString shown_;
};
