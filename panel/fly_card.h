#pragma once
// The frame every flyout card is drawn in, and its small parts: a card of a
// fixed width (height from its rows) on Palette::bg with a Palette::track
// outline and a soft shadow, inside a clear margin of 14 on every side that
// leaves the shadow room in the card window; CardText, a line or a wrapping
// paragraph in a colour role; KV, one key/value line.
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

#include "kit/palette.h"

class QVBoxLayout;

class FlyCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int margin = 14;
    static constexpr int padX = 11, padY = 10;
    static constexpr int spacing = 4;
    static constexpr qreal radius = 12;
    static constexpr qreal fontSize = 11.5;

    // `width` is the visible card's; the view is `width` + 28 wide.
    explicit FlyCard(int width, QWidget* parent = nullptr);

    // The visible card inside the margin.
    QRect cardRect() const { return rect().adjusted(margin, margin, -margin, -margin); }
    // Rows go top to bottom, leading-aligned, 4 apart; each is given the card's
    // inner width (`width` − 22).
    void addRow(QWidget* row, int spaceAbove = 0);
    QVBoxLayout* rows() const { return rows_; }
    // Without clear window pixels the margin and the shadow are not drawn and
    // the card is square-cornered (the window is cut to it).
    void setShadowed(bool shadowed);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int width_;
    QVBoxLayout* rows_;
    bool shadowed_ = true;
};

// Text in a colour role: one line (cut with an ellipsis) or, wrapping, as many
// lines as its width needs. Drawn as plain text.
class CardText final : public QWidget {
    Q_OBJECT
public:
    CardText(const QString& text, Palette::Role role, bool wrap, std::optional<QFont> font = std::nullopt,
             QWidget* parent = nullptr);
    void setText(const QString& text);
    void setRole(Palette::Role role);
    const QString& text() const { return text_; }
    Palette::Role role() const { return role_; }
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    Palette::Role role_;
    bool wrap_;
};

// Where a key/value line's parts go in a line `width` wide: the key at the
// leading edge, the value at the trailing edge, at least 8 apart; a value that
// does not fit is cut at its end with an ellipsis.
struct KVLayout {
    QRectF key;
    QRectF value;
    QString shownValue;
};
KVLayout kvLayout(const QString& k, const QString& v, qreal width, const QFont& keyFont, const QFont& valueFont);

class KV final : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal minGap = 8;

    KV(const QString& k, const QString& v, QWidget* parent = nullptr);
    void set(const QString& k, const QString& v);
    const QString& key() const { return k_; }
    const QString& value() const { return v_; }
    // The value's font: 11.5, regular, digits of one width.
    static QFont valueFont();
    KVLayout layout() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString k_, v_;
};
