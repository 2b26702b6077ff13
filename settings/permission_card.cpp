/*
 * Draws one permission card and places its two child controls. setModel stores what to show, picks
 * the visible control and asks for a new measurement. layoutFor is the single source of geometry:
 * the height for a width, the placing of the controls and the painting each compute it anew from
 * the model and a width, so they agree without a stored layout. Texts are measured with the same
 * fonts and wrap flags they are drawn with, and a change to one side has to be made to the other.
 */
#include "settings/permission_card.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "kit/buttons.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/symbols.h"

namespace {

constexpr qreal textSpacing = 4;
constexpr qreal titleTagSpacing = 7;
constexpr qreal tagPaddingX = 6;
constexpr qreal tagHeight = 16;
constexpr qreal stepsTopPadding = 2;
constexpr qreal labelIconSpacing = 4;
constexpr qreal unbounded = 1e6;
// Shared by measuring and drawing, so lines break at the same places in both.
constexpr int wrap = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;

QFont titleFont() { return Fonts::ui(13.5, Fonts::semibold); }
QFont tagFont() { return Fonts::ui(10); }
QFont purposeFont() { return Fonts::ui(12); }
QFont detailFont() { return Fonts::ui(11); }
QFont stepsFont() { return Fonts::ui(11, Fonts::medium); }
QFont doneFont() { return Fonts::ui(12, Fonts::medium); }

// Rounded up so that a fraction of a pixel does not cut the last line.
qreal wrappedHeight(const QFont& font, const QString& text, qreal width) {
    return std::ceil(QFontMetricsF(font).boundingRect(QRectF(0, 0, width, unbounded), wrap, text).height());
}

qreal lineWidth(const QFont& font, const QString& text) { return std::ceil(QFontMetricsF(font).horizontalAdvance(text)); }

// The widest line of `text` wrapped in `width`.
qreal wrappedWidth(const QFont& font, const QString& text, qreal width) {
    return std::ceil(QFontMetricsF(font).boundingRect(QRectF(0, 0, width, unbounded), wrap, text).width());
}

// A symbol before a text: the symbol in a square of the font's size.
qreal iconBox(qreal size) { return std::ceil(Symbols::em(size)); }

}  // namespace

PermissionCard::PermissionCard(QWidget* parent)
    : QWidget(parent), button_(new ChipButton(QString(), false, this)), spinner_(new ArcSpinner(this)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // onAction is read at the click, so it can be set or replaced after construction; while it is
    // empty a click does nothing.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (onAction) onAction();
    });
    // Applies the default model, so the children's visibility and place match model_ before a
    // caller sets one.
    setModel(model_);
}

// The button gets its text and the controls their visibility first, because the measuring that
// follows depends on the button's size hint. placeStatus is called here too, since a new model
// that leaves the card's size unchanged brings no resize event.
void PermissionCard::setModel(const PermissionCardModel& model) {
    model_ = model;
    const bool spinning = model_.action == PermissionCardModel::Action::spinner;
    button_->setText(model_.actionText);
    button_->setFilled(model_.actionFilled);
    // At most one of the two controls is shown. When done both are hidden, and paintEvent draws
    // the done label in their place.
    button_->setVisible(!model_.done && !spinning);
    spinner_->setVisible(!model_.done && spinning);
    updateGeometry();
    placeStatus();
    update();
}

// isVisibleTo ignores whether the window itself is shown, so the answer also holds before the card
// appears on screen.
ChipButton* PermissionCard::actionButton() const { return button_->isVisibleTo(this) ? button_ : nullptr; }
ArcSpinner* PermissionCard::spinner() const { return spinner_->isVisibleTo(this) ? spinner_ : nullptr; }

QSizeF PermissionCard::statusSize() const {
    // Done wins over the action: a finished card is measured for its label even if the action is
    // still the spinner.
    if (model_.done) {
        const QFontMetricsF fm(doneFont());
        return {iconBox(12) + labelIconSpacing + lineWidth(doneFont(), model_.doneText),
                std::max(iconBox(12), std::ceil(fm.height()))};
    }
    if (model_.action == PermissionCardModel::Action::spinner) return spinner_->sizeHint();
    return button_->sizeHint();
}

// Works from the outside in: the icon at the left and the status at the right take their sizes,
// and the text column gets the rest. At width 488 the inner area runs from 14 to 474, the icon
// ends at 52 and the text starts at 66; a status 80 wide starts at 394 and leaves 394 - 14 - 66 =
// 314 for the text.
PermissionCard::Layout PermissionCard::layoutFor(qreal width) const {
    Layout l;
    const QRectF inner = QRectF(0, 0, width, unbounded).adjusted(padding, padding, -padding, 0);
    l.icon = QRectF(inner.left(), inner.top(), iconSide, iconSide);
    const QSizeF status = statusSize();
    l.status = QRectF(inner.right() - status.width(), inner.top(), status.width(), status.height());
    const qreal textLeft = l.icon.right() + spacing;
    // The floor keeps the width positive on a very narrow card, where the text then runs into the
    // status part instead of wrapping in nothing.
    const qreal textWidth = std::max<qreal>(40, l.status.left() - spacing - textLeft);

    // Title and tag: the tag keeps its ideal width; the title wraps in what is left.
    const qreal tagWidth = lineWidth(tagFont(), model_.tag) + 2 * tagPaddingX;
    // In a text width of 314 a tag 60 wide leaves the title 314 - 7 - 60 = 247.
    const qreal titleWidth = std::max<qreal>(20, textWidth - titleTagSpacing - tagWidth);
    const qreal titleHeight = wrappedHeight(titleFont(), model_.title, titleWidth);
    // The taller of the two sets the row, and the other is centred in it: beside a title 36 high
    // the tag sits (36 - 16) / 2 = 10 lower than the row's top.
    const qreal rowHeight = std::max(titleHeight, tagHeight);
    qreal y = inner.top();
    l.title = QRectF(textLeft, y + (rowHeight - titleHeight) / 2, titleWidth, titleHeight);
    // A wrapped title ends where its widest line does, not at the edge of its room.
    const qreal titleInk = std::min(titleWidth, wrappedWidth(titleFont(), model_.title, titleWidth));
    l.tag = QRectF(textLeft + titleInk + titleTagSpacing, y + (rowHeight - tagHeight) / 2, tagWidth, tagHeight);
    y += rowHeight + textSpacing;
    l.purpose = QRectF(textLeft, y, textWidth, wrappedHeight(purposeFont(), model_.purpose, textWidth));
    y = l.purpose.bottom() + textSpacing;
    l.detail = QRectF(textLeft, y, textWidth, wrappedHeight(detailFont(), model_.detail, textWidth));
    y = l.detail.bottom();
    if (model_.showsSteps()) {
        y += textSpacing + stepsTopPadding;
        // The steps wrap in the room right of their symbol, while the rectangle spans the whole
        // column. paintEvent shifts the text by the same two amounts, so both must change
        // together.
        const qreal stepsTextWidth = textWidth - iconBox(11) - labelIconSpacing;
        l.steps = QRectF(textLeft, y, textWidth, wrappedHeight(stepsFont(), *model_.steps, stepsTextWidth));
        y = l.steps.bottom();
    }
    // The icon sets the least height: 38 plus twice the padding gives 66 even with short texts.
    const qreal content = std::max({iconSide, y - inner.top(), status.height()});
    // A whole number, so the cast to int in heightForWidth loses nothing.
    l.height = std::ceil(content + 2 * padding);
    return l;
}

int PermissionCard::heightForWidth(int width) const { return static_cast<int>(layoutFor(width).height); }

QSize PermissionCard::sizeHint() const {
    const int w = 488;
    return QSize(w, heightForWidth(w));
}

void PermissionCard::resizeEvent(QResizeEvent*) { placeStatus(); }

void PermissionCard::placeStatus() {
    // Rounds outward, so the button does not get less than the size it asked for. The spinner
    // keeps its own size and takes only the corner.
    const QRect r = layoutFor(width()).status.toAlignedRect();
    button_->setGeometry(r);
    spinner_->setGeometry(QRect(r.topLeft(), spinner_->size()));
}

void PermissionCard::paintEvent(QPaintEvent*) {
    const Palette::Scheme scheme = Palette::scheme(this);
    auto color = [&](Palette::Role role) { return Palette::color(role, scheme); };
    const Layout l = layoutFor(width());
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Half a pixel inward, so the line of width 1 lies wholly inside the widget instead of being
    // cut in half at its edge.
    const QPainterPath card = PaintRules::roundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius);
    p.fillPath(card, color(Palette::card));
    p.strokePath(card, PaintRules::pen(color(Palette::cardLine), 1));

    const QColor hot = color(Palette::hot);
    p.fillPath(PaintRules::roundedRect(l.icon, 10),
               model_.done ? PaintRules::withOpacity(color(Palette::accent), 0.16) : color(Palette::track));
    Symbols::draw(p, model_.symbol, l.icon, 17, Fonts::medium, model_.done ? hot : color(Palette::ink2));

    p.setFont(titleFont());
    p.setPen(color(Palette::ink));
    p.drawText(l.title, wrap, model_.title);

    const QColor tagColor = model_.strong ? hot : color(Palette::ink3);
    const QColor tagLine = model_.strong ? hot : PaintRules::withOpacity(color(Palette::ink3), 0.6);
    p.strokePath(PaintRules::capsule(l.tag.adjusted(0.5, 0.5, -0.5, -0.5)), PaintRules::pen(tagLine, 1));
    p.setFont(tagFont());
    p.setPen(tagColor);
    p.drawText(l.tag, Qt::AlignCenter | Qt::TextSingleLine, model_.tag);

    p.setFont(purposeFont());
    p.setPen(color(Palette::ink2));
    p.drawText(l.purpose, wrap, model_.purpose);
    p.setFont(detailFont());
    p.setPen(color(Palette::ink3));
    p.drawText(l.detail, wrap, model_.detail);

    // layoutFor fills this rectangle only when showsSteps is true, so the optional text is read
    // only when it has a value.
    if (!l.steps.isEmpty()) {
        const qreal box = iconBox(11);
        const qreal lineHeight = QFontMetricsF(stepsFont()).height();
        // Centred on the first line of the steps, not on the whole wrapped block.
        Symbols::draw(p, "arrow.turn.down.right", QRectF(l.steps.left(), l.steps.top() + (lineHeight - box) / 2, box, box),
                      11, Fonts::medium, hot);
        p.setFont(stepsFont());
        p.setPen(hot);
        p.drawText(l.steps.adjusted(box + labelIconSpacing, 0, 0, 0), wrap, *model_.steps);
    }

    if (model_.done) {
        const qreal box = iconBox(12);
        const QRectF s = l.status;
        Symbols::draw(p, "checkmark.circle.fill", QRectF(s.left(), s.top() + (s.height() - box) / 2, box, box), 12,
                      Fonts::medium, hot);
        p.setFont(doneFont());
        p.setPen(hot);
        p.drawText(s.adjusted(box + labelIconSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   model_.doneText);
    }
}
