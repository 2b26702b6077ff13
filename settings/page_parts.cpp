/*
 * Measures and draws a text supplied by a function, so size and paint both use the string of that
 * moment. Nothing here watches that string: after it changes, the owner has to update the
 * geometry. The button takes its size and label from Chip and narrows its clickable area to a
 * capsule.
 */
#include "settings/page_parts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVariant>

#include <cmath>

#include "core/prefs.h"
#include "kit/chip.h"
#include "kit/paint_rules.h"

PageText::PageText(Source text, QFont font, Palette::Role role, bool wrap, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), role_(role), wrap_(wrap) {
    // A wrapping text is not fixed: its height comes from the width it is given.
    QSizePolicy policy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed, wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
}

void PageText::setRole(Palette::Role role) {
    role_ = role;
    update();
}

void PageText::setLineIdeal(bool lineIdeal) {
    lineIdeal_ = lineIdeal;
    updateGeometry();
}

int PageText::heightForWidth(int width) const {
    const QFontMetricsF m(font_);
    if (!wrap_) return int(std::ceil(m.height()));
    // A height of 1e6 leaves only the width to limit the text, and a width of zero or less is
    // measured as 1.
    const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1, width), 1e6), Qt::TextWordWrap, text());
    // An empty text still takes the height of one line.
    return int(std::ceil(std::max(r.height(), m.height())));
}

QSize PageText::sizeHint() const {
    const QFontMetricsF m(font_);
    if (!wrap_) return QSize(int(std::ceil(m.horizontalAdvance(text()))), int(std::ceil(m.height())));
    // With the line ideal, a text 120 wide asks for 120 and one 400 wide for 284; without it both
    // ask for 284.
    const int w = lineIdeal_ ? std::min(284, int(std::ceil(m.horizontalAdvance(text())))) : 284;
    return QSize(w, heightForWidth(w));
}

// A wrapping text takes its height from the width it is given (heightForWidth).
QSize PageText::minimumSizeHint() const {
    if (!wrap_) return sizeHint();
    return QSize(40, int(std::ceil(QFontMetricsF(font_).height())));
}

void PageText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font_);
    p.setPen(Palette::color(role_, this));
    if (wrap_) p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
    else p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

ChipLookButton::ChipLookButton(const QString& text, QWidget* parent) : PressButton(parent) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize ChipLookButton::sizeHint() const { return Chip::size(text()).toSize(); }

bool ChipLookButton::hitButton(const QPoint& pos) const {
    return PaintRules::capsule(QRectF(rect())).contains(QPointF(pos));
}

void ChipLookButton::paintLabel(QPainter& p, const QRectF& rect) {
    const Palette::Scheme scheme = Palette::scheme(this);
    Chip::paint(p, rect, text(), Palette::color(Palette::ink, scheme), scheme);
}

Binding<bool> prefsFlag(Prefs& prefs, const char* name) {
    // Both functions keep the reference and the bare pointer, so `prefs` and the characters of
    // `name` must outlive the binding, as a string literal does.
    return {[&prefs, name] { return prefs.property(name).toBool(); },
            [&prefs, name](bool on) { prefs.setProperty(name, on); }};
}
