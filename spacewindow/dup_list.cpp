/*
 * Lays out, paints and hit-tests a column of cards, each with a header and one line per file.
 * setState hands in the data and relayout records the top of each card in tops_; painting and
 * mouse handling both derive their rectangles from those tops, so what is drawn is also what can
 * be clicked. A press stores its Hit in pressed_, and the release calls the toggle or reveal
 * action if it lands on the same target. The state is read through a pointer, not copied.
 */
#include "spacewindow/dup_list.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/symbols.h"

namespace {

constexpr qreal rowFontSize = 12;
constexpr qreal pressedOpacity = 0.55;  // a plain button while held

QFont titleFont() { return Fonts::ui(12.5, Fonts::semibold); }
QFont detailFont() { return Fonts::ui(11.5, Fonts::regular, true); }
QFont rowFont() { return Fonts::ui(rowFontSize); }
QFont badgeFont() { return Fonts::ui(10); }
QFont revealFont() { return Fonts::ui(10.5); }

qreal advance(const QFont& font, const QString& s) { return std::ceil(QFontMetricsF(font).horizontalAdvance(s)); }

qreal tickSide() { return std::ceil(Symbols::em(rowFontSize)); }

std::string_view tickSymbol(bool ticked) { return ticked ? "checkmark.square.fill" : "square"; }

}  // namespace

DupList::DupList(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }

qreal DupList::headerHeight() const {
    // Zero means not measured yet. The value is kept until changeEvent clears it, so painting and
    // hit tests do not measure the fonts again.
    if (headerHeight_ == 0)
        headerHeight_ = std::ceil(std::max(QFontMetricsF(titleFont()).height(), QFontMetricsF(detailFont()).height()));
    return headerHeight_;
}

qreal DupList::rowHeight() const {
    if (rowHeight_ == 0) rowHeight_ = std::ceil(std::max({badgeHeight, QFontMetricsF(rowFont()).height(), tickSide()}));
    return rowHeight_;
}

void DupList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) {
        // Cleared before relayout, which would otherwise place the cards with the old heights.
        headerHeight_ = rowHeight_ = 0;
        relayout();
        update();
    }
    QWidget::changeEvent(event);
}

// The state must stay alive while it is set here. If its cards or file counts change, this has to
// be called again: tops_ holds one entry per card, and the functions below index both alike. A
// held press is dropped because its indices belong to the old state.
void DupList::setState(const DupTabState* state) {
    state_ = state;
    pressed_.reset();
    relayout();
    update();
}

void DupList::relayout() {
    tops_.clear();
    qreal y = 0;
    const size_t n = state_ ? state_->cards.size() : 0;
    tops_.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) y += cardSpacing;
        tops_.push_back(y);
        // Each file brings the gap above it. With padding 10, header 16, gap 6 and row 18, a card
        // of two files is 20 + 16 + 2 * 24 = 84 high. cardRect repeats this sum, so the two must
        // change together.
        y += 2 * paddingY + headerHeight() + state_->cards[i].files.size() * (lineSpacing + rowHeight());
    }
    height_ = y;
    setMinimumHeight(int(std::ceil(height_)));
}

// The reveal target moves with the width, so a press is forgotten. The tops do not depend on the
// width and stay valid.
void DupList::resizeEvent(QResizeEvent*) { pressed_.reset(); }

QRectF DupList::cardRect(size_t card) const {
    const size_t files = state_->cards[card].files.size();
    return QRectF(0, tops_[card], width(), 2 * paddingY + headerHeight() + files * (lineSpacing + rowHeight()));
}

QRectF DupList::rowRect(size_t card, size_t file) const {
    const QRectF c = cardRect(card);
    // Steps by the same gap plus row height that relayout adds per file, so the last row ends just
    // above the bottom padding.
    const qreal top = c.top() + paddingY + headerHeight() + lineSpacing + file * (lineSpacing + rowHeight());
    return QRectF(c.left() + paddingX, top, c.width() - 2 * paddingX, rowHeight());
}

QRectF DupList::targetRect(size_t card, size_t file, Target target) const {
    const QRectF row = rowRect(card, file);
    if (target == Target::reveal) {
        const qreal w = advance(revealFont(), state_->revealText);
        return QRectF(row.right() - w, row.top(), w, row.height());
    }
    // An empty rectangle contains no point, so hitAt never reports a tick here. paintCard chooses
    // the badge by row.position instead, so the file at index 0 has to be the one with position 0.
    if (file == 0) return {};  // the kept copy has a badge, not a tick box
    const qreal side = tickSide();
    return QRectF(row.left(), row.center().y() - side / 2, side, side);
}

std::optional<DupList::Hit> DupList::hitAt(QPointF pos) const {
    if (!state_ || tops_.empty()) return std::nullopt;
    // The last card whose top is at or above the point.
    const auto it = std::upper_bound(tops_.begin(), tops_.end(), pos.y());
    // Above the first card there is nothing to hit. With tops 0, 92 and 184, y = 100 finds the
    // third top and so gives card 1. A point in the gap below a card still selects that card, but
    // lies in none of its rows.
    if (it == tops_.begin()) return std::nullopt;
    const size_t card = size_t(it - tops_.begin()) - 1;
    for (size_t file = 0; file < state_->cards[card].files.size(); ++file) {
        for (Target target : {Target::tick, Target::reveal}) {
            if (targetRect(card, file, target).contains(pos)) return Hit{card, file, target};
        }
    }
    return std::nullopt;
}

void DupList::paintEvent(QPaintEvent* event) {
    if (!state_ || tops_.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // QRect's bottom() is the last row inside the rectangle, one less than top plus height; the
    // extra 1 makes it an exclusive end.
    const qreal top = event->rect().top(), bottom = event->rect().bottom() + 1;
    auto it = std::upper_bound(tops_.begin(), tops_.end(), top);
    // Starts one card before the first top below the exposed area, since that card may reach into
    // it. Cards from `bottom` on are skipped.
    for (size_t card = it == tops_.begin() ? 0 : size_t(it - tops_.begin()) - 1;
         card < tops_.size() && tops_[card] < bottom; ++card)
        paintCard(p, card);
}

void DupList::paintCard(QPainter& p, size_t index) {
    const DupCard& card = state_->cards[index];
    const QRectF frame = cardRect(index);
    p.fillPath(PaintRules::roundedRect(frame, radius), Palette::color(Palette::card, this));
    const QColor ink = Palette::color(Palette::ink, this), ink2 = Palette::color(Palette::ink2, this);

    // Header: the name and the figures on one baseline; the figures are never cut.
    const qreal inner = frame.width() - 2 * paddingX;
    const QFontMetricsF titleMetrics(titleFont()), detailMetrics(detailFont());
    // The figures claim their width first and the title gets the rest: of 300 inside, figures of
    // 120 and a gap of 8 leave 172. Only figures wider than the whole card are limited to it.
    const qreal detailWidth = std::min(inner, advance(detailFont(), card.detail));
    const qreal titleRoom = std::max<qreal>(0, inner - detailWidth - itemSpacing);
    const QString title = titleMetrics.elidedText(card.title, Qt::ElideRight, titleRoom);
    const qreal baseline = frame.top() + paddingY + std::max(titleMetrics.ascent(), detailMetrics.ascent());
    qreal x = frame.left() + paddingX;
    p.setPen(ink);
    p.setFont(titleFont());
    p.drawText(QPointF(x, baseline), title);
    // With no room for even a shortened title, the figures start at the left padding without a
    // gap.
    if (!title.isEmpty()) x += titleMetrics.horizontalAdvance(title) + itemSpacing;
    p.setPen(ink2);
    p.setFont(detailFont());
    p.drawText(QPointF(x, baseline), detailMetrics.elidedText(card.detail, Qt::ElideRight, frame.right() - paddingX - x));

    const qreal revealWidth = advance(revealFont(), state_->revealText);
    for (size_t i = 0; i < card.files.size(); ++i) {
        const DupFileRow& row = card.files[i];
        const QRectF r = rowRect(index, i);
        // True only for the exact card, file and button under the press, so a single button is
        // dimmed.
        const auto held = [&](Target t) { return pressed_ && *pressed_ == Hit{index, i, t}; };
        qreal left = r.left();
        if (row.position == 0) {
            const qreal w = advance(badgeFont(), state_->keepText) + 2 * badgePadding;
            const QRectF badge(left, r.center().y() - badgeHeight / 2, w, badgeHeight);
            p.fillPath(PaintRules::capsule(badge), Palette::color(Palette::track, this));
            p.setPen(ink);
            p.setFont(badgeFont());
            p.drawText(badge, Qt::AlignCenter | Qt::TextSingleLine, state_->keepText);
            left = badge.right();
        } else {
            const QRectF box = targetRect(index, i, Target::tick);
            p.setOpacity(held(Target::tick) ? pressedOpacity : 1);
            Symbols::draw(p, tickSymbol(row.ticked), box, rowFontSize, Fonts::regular,
                          Palette::color(row.ticked ? Palette::hot : Palette::ink2, this));
            // The painter keeps its opacity between calls; without the reset the text after a held
            // tick box would be dimmed as well.
            p.setOpacity(1);
            left = box.right();
        }
        left += itemSpacing;

        // The reveal button keeps its place at the trailing end; the location gives way first.
        p.setFont(rowFont());
        const QFontMetricsF metrics(rowFont());
        const qreal ageWidth = std::ceil(metrics.horizontalAdvance(row.age));
        const qreal room = r.right() - revealWidth - itemSpacing - left;
        // The age's width and its gap are set aside before the location is cut: with a room of 200
        // and an age of 40 plus a gap of 8, the location gets 152. An empty age takes no gap.
        const qreal locationRoom = std::max<qreal>(0, room - (ageWidth > 0 ? ageWidth + itemSpacing : 0));
        const QString location = metrics.elidedText(row.location, Qt::ElideMiddle, locationRoom);
        const qreal locationWidth = std::ceil(metrics.horizontalAdvance(location));
        p.setPen(ink);
        p.drawText(QRectF(left, r.top(), locationWidth, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   location);
        if (ageWidth > 0) {
            // The age follows the shortened location directly rather than lining up at the right.
            // It is cut itself only when the row is too narrow for it even with no location.
            const qreal ageLeft = left + locationWidth + itemSpacing;
            p.setPen(ink2);
            p.drawText(QRectF(ageLeft, r.top(), std::max<qreal>(0, r.right() - revealWidth - itemSpacing - ageLeft), r.height()),
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       metrics.elidedText(row.age, Qt::ElideRight, r.right() - revealWidth - itemSpacing - ageLeft));
        }

        p.setOpacity(held(Target::reveal) ? pressedOpacity : 1);
        p.setPen(Palette::color(Palette::ink3, this));
        p.setFont(revealFont());
        p.drawText(targetRect(index, i, Target::reveal), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                   state_->revealText);
        p.setOpacity(1);
    }
}

void DupList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = hitAt(event->position());
    // Only the pressed card is repainted. toAlignedRect rounds outwards, so that pixels partly
    // covered by fractional edges are included.
    if (pressed_) update(cardRect(pressed_->card).toAlignedRect());
}

void DupList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return;
    const Hit pressed = *pressed_;
    // Cleared before the comparison, so that a release elsewhere also ends the press and the
    // repaint shows the button at full strength.
    pressed_.reset();
    update(cardRect(pressed.card).toAlignedRect());
    // Dragging off the button before letting go cancels the click. Coming back to the same button
    // still counts, as only the points of press and release are compared.
    if (hitAt(event->position()) != pressed) return;
    // The action may replace the state (and this list's rows) at once: act on a copy.
    const DupFileRow row = state_->cards[pressed.card].files[pressed.file];
    const Action act = pressed.target == Target::tick ? onToggle_ : onReveal_;
    if (act) act(row);
}
