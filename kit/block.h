#pragma once
// The titled card around every item of the panel: a title line (title and an
// optional trailing text) above the content, on a Palette::card rounded
// rectangle with a hard 1-pt Palette::cardShadow lower edge and a
// Palette::cardLine outline.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;
class QVBoxLayout;
class Tween;

class BlockTitle : public QWidget {
public:
    explicit BlockTitle(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    // With `swap`, a new text cross-fades (blur and fade) over 0.16 s; otherwise it replaces the old at once.
    void setTrailing(const std::optional<QString>& trailing, bool swap);
    void setTrailingColor(const std::optional<QColor>& color);
    const QString& title() const { return title_; }
    const std::optional<QString>& trailing() const { return trailing_; }
    // The line's height: the taller of the two fonts, with or without trailing text.
    static int lineHeight();
    // The least a title shrinks to before it is cut.
    static constexpr qreal minTitleScale = 0.85;
    // The title alone (no trailing text) in `line`, shrunk and then elided
    // where it is longer, as the line draws it.
    static void paintTitle(QPainter& p, const QRectF& line, const QString& title, const QWidget* in);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintTrailing(QPainter& p, const QString& text, qreal opacity, qreal blur);

    QString title_;
    std::optional<QString> trailing_;
    std::optional<QString> previous_;
    std::optional<QColor> trailingColor_;
    Tween* swap_;  // 0: the previous text, 1: the current one
};

class Block : public QWidget {
public:
    static constexpr int padding = 9;
    static constexpr int spacing = 6;
    static constexpr qreal radius = 12;

    explicit Block(const QString& title = QString(), QWidget* content = nullptr, QWidget* parent = nullptr);
    void setTitle(const QString& title) { title_->setTitle(title); }
    void setTrailing(const std::optional<QString>& trailing) { title_->setTrailing(trailing, swap_); }
    void setTrailingColor(const std::optional<QColor>& color) { title_->setTrailingColor(color); }
    void setSwap(bool swap) { swap_ = swap; }
    // Replaces the content (the old one is deleted).
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    BlockTitle* titleLine() const { return title_; }

    // The card's painting, for views that draw a card themselves.
    static void paintCard(QPainter& p, const QRectF& rect, const QWidget* in);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QVBoxLayout* layout_;
    BlockTitle* title_;
    QWidget* content_ = nullptr;
    bool swap_ = false;
};
