/*
 * Lays out and paints a titled card. Block stacks a BlockTitle, the content and a stretch, and
 * paints the card behind them; BlockTitle draws its own line, giving the trailing text its full
 * width and the title what remains. A change of trailing text keeps the old one in previous_, and
 * a Tween decides how much of each paintEvent shows.
 */
#include "kit/block.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/blur_text.h"
#include "kit/fonts.h"
#include "kit/motion.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/tween.h"

namespace {

// Between title and trailing text: the line's spacing, the spacer's minimum, the spacing.
constexpr qreal trailingGap = 5 + 6 + 5;

QFont titleFont() { return Fonts::ui(11.5, Fonts::semibold); }
QFont trailingFont() { return Fonts::ui(11, Fonts::medium, true); }

// Ease-out over 0.16 s: the title line's change of trailing text.
const Motion::Curve& swapCurve() {
    // Static because the Tween is handed its address, which has to stay valid after setTrailing
    // returns.
    static const Motion::Curve c{Motion::fade().easing, 160};
    return c;
}

}  // namespace

BlockTitle::BlockTitle(QWidget* parent) : QWidget(parent), swap_(new Tween(this, 1)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BlockTitle::setTitle(const QString& title) {
    title_ = title;
    updateGeometry();
    update();
}

void BlockTitle::setTrailing(const std::optional<QString>& trailing, bool swap) {
    if (trailing == trailing_) return;
    previous_ = trailing_;
    trailing_ = trailing;
    if (swap) {
        swap_->setTarget(0, nullptr);
        swap_->setTarget(1, &swapCurve());
    } else {
        // Ends a fade still running from an earlier swap, so the replaced text disappears at once.
        swap_->setTarget(1, nullptr);
    }
    updateGeometry();
    update();
}

void BlockTitle::setTrailingColor(const std::optional<QColor>& color) {
    trailingColor_ = color;
    update();
}

int BlockTitle::lineHeight() {
    // Both fonts count even when there is no trailing text, so the line does not change height
    // when one appears or goes.
    return qCeil(std::max(QFontMetricsF(titleFont()).height(), QFontMetricsF(trailingFont()).height()));
}

QSize BlockTitle::sizeHint() const {
    qreal w = QFontMetricsF(titleFont()).horizontalAdvance(title_);
    if (trailing_) w += trailingGap + QFontMetricsF(trailingFont()).horizontalAdvance(*trailing_);
    return QSize(qCeil(w), lineHeight());
}

// A zero minimum width lets a layout squeeze the line below its hint; paintTitle then shrinks and
// cuts the title.
QSize BlockTitle::minimumSizeHint() const { return QSize(0, lineHeight()); }

void BlockTitle::paintTrailing(QPainter& p, const QString& text, qreal opacity, qreal blur) {
    const QColor color = trailingColor_.value_or(Palette::color(Palette::ink2, this));
    paintBlurredText(p, QRectF(0, 0, width(), height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, text,
                     trailingFont(), color, opacity, blur);
}

void BlockTitle::paintTitle(QPainter& p, const QRectF& line, const QString& title, const QWidget* in) {
    // A title longer than its line (a long language beside a trailing text or
    // a pill) shrinks a little before it is cut.
    const QFont font = Fonts::shrunkToFit(titleFont(), title, line.width(), minTitleScale);
    p.setFont(font);
    p.setPen(Palette::color(Palette::ink2, in));
    const QString shown = QFontMetricsF(font).elidedText(title, Qt::ElideRight, line.width());
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void BlockTitle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF trailingMetrics(trailingFont());
    const qreal trailingWidth = trailing_ ? trailingMetrics.horizontalAdvance(*trailing_) : 0;
    // The title gives way to the trailing text.
    const qreal titleRoom = trailing_ ? std::max(0.0, width() - trailingWidth - trailingGap) : width();
    paintTitle(p, QRectF(0, 0, titleRoom, height()), title_, this);
    const qreal t = swap_->value();
    // The old text blurs as it fades while the new one sharpens: at t = 0.25 the old has opacity
    // 0.75 and blur 1, the new 0.25 and 3. An absent text on either side is skipped, leaving a
    // plain fade in or out.
    if (previous_ && t < 1) paintTrailing(p, *previous_, 1 - t, 4 * t);
    if (trailing_) paintTrailing(p, *trailing_, t, 4 * (1 - t));
}

Block::Block(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)), title_(new BlockTitle(this)) {
    layout_->setContentsMargins(padding, padding, padding, padding + 1);  // + the 1-pt lower edge
    layout_->setSpacing(spacing);
    layout_->addWidget(title_);
    // Content sits at the top; the card takes whatever height its parent gives.
    layout_->addStretch(1);
    title_->setTitle(title);
    setContent(content);
}

void Block::setContent(QWidget* content) {
    // Deleting the widget also takes it out of the layout, so index 1 is again the place between
    // title and stretch. The new content must be a different widget from the current one.
    if (content_) delete content_;
    content_ = content;
    if (content) layout_->insertWidget(1, content);
}

void Block::paintCard(QPainter& p, const QRectF& rect, const QWidget* in) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The card gives up its last point of height, and the shadow, moved down by 1, shows there: in
    // a rect 100 high the card spans 0 to 99 and the shadow 1 to 100.
    const QRectF card = rect.adjusted(0, 0, 0, -1);
    p.fillPath(PaintRules::roundedRect(card.translated(0, 1), radius), Palette::color(Palette::cardShadow, in));
    p.fillPath(PaintRules::roundedRect(card, radius), Palette::color(Palette::card, in));
    // Half a point inwards keeps the 1-pt stroke inside the card, and the radius shrinks by the
    // same amount so the corners stay parallel.
    p.strokePath(PaintRules::roundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5),
                 PaintRules::pen(Palette::color(Palette::cardLine, in), 1));
    p.restore();
}

void Block::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCard(p, rect(), this);
}
