#pragma once
// A toast: a small rounded card with a symbol, a title and a wrapping detail.
// Built from its five values; AlertCenter shows it in a window of its own, and
// the snapshot mode renders it directly.
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>

struct ToastLayout {
    QSizeF size;       // the whole view, margins included
    QRectF card;       // the rounded card
    QRectF icon;       // the symbol's 20-pt frame
    QRectF title;
    QRectF detail;
};

class AlertToast final : public QWidget {
    Q_OBJECT
public:
    // Transparent room around the card for its shadow.
    static constexpr qreal marginSide = 14, marginTop = 4, marginBottom = 18;

    AlertToast(QString symbol, QString title, QString detail, bool warn, std::function<void()> onTap,
               QWidget* parent = nullptr);

    // Where everything goes; with `margins` false the view is the card alone
    // (windows without a compositing manager cannot show the clear margins).
    static ToastLayout layout(const QString& title, const QString& detail, bool margins = true);

    void setMargins(bool margins);
    bool margins() const { return margins_; }
    const QString& symbol() const { return symbol_; }
    const QString& title() const { return title_; }
    const QString& detail() const { return detail_; }
    bool warn() const { return warn_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString symbol_, title_, detail_;
    bool warn_;
    std::function<void()> onTap_;
    bool margins_ = true;
};
