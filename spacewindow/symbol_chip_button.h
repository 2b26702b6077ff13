#pragma once
// A chip button whose label is a symbol, optionally followed by a text: the
// space window's back button and its move-to-Trash buttons.
#include "kit/buttons.h"

#include <QFont>
#include <QSizeF>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

class SymbolChipButton final : public ChipButton {
public:
    static constexpr qreal labelSpacing = 4;

    explicit SymbolChipButton(std::string_view symbol, const QString& label = QString(), QWidget* parent = nullptr);
    const QString& label() const { return label_; }
    void setLabel(const QString& label);
    // The symbol's font; the chip's own font when never set.
    void setSymbolFont(qreal size, QFont::Weight weight);
    // A fixed frame for the content inside the chip's padding.
    void setContentFrame(QSizeF frame);
    QSize sizeHint() const override;

protected:
    void paintLabel(QPainter& p, const QRectF& rect) override;

private:
    QSizeF contentSize() const;
    qreal symbolSize() const;

    std::string symbol_;
    QString label_;
    std::optional<qreal> symbolSize_;
    QFont::Weight symbolWeight_ = QFont::Normal;
    std::optional<QSizeF> frame_;
};
