/*
 * Draws the card's frame and lays out and paints the text rows inside it. FlyCard stacks its rows
 * in a vertical layout and derives its height from them at a fixed width; the frame comes from a
 * cache of images shared by all cards. CardText and KV measure and paint with the same fonts, so a
 * text that fits by its size hint is not cut. Their setters ask for a new layout only when the
 * size may change, and otherwise just repaint.
 */
#include "panel/fly_card.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "kit/box_blur.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"

namespace {

constexpr qreal shadowOpacity = 0.32, shadowRadius = 12, shadowOffsetY = 5;

// Holds what the pixels depend on; a new input to the drawing belongs here, in the comparison and
// in the hash, or a stale image is shown.
struct FrameKey {
    QSize size;
    Palette::Scheme scheme;
    qreal dpr;
    bool shadowed;
    bool operator==(const FrameKey&) const = default;
};

size_t qHash(const FrameKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.size.width(), k.size.height(), int(k.scheme), k.dpr, k.shadowed);
}

// The card's background, outline and shadow for one size and scheme, drawn once
// and kept: the shadow is a blurred alpha mask, too slow to redo on every paint.
const QImage& frameImage(const FrameKey& key, const QRect& card) {
    static QHash<FrameKey, QImage> cache;
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QImage img(key.size * key.dpr, QImage::Format_ARGB32_Premultiplied);
    // From here on painters use logical coordinates: a 240 by 100 card at ratio 1.5 has 360 by 150
    // pixels but is still drawn as 240 by 100.
    img.setDevicePixelRatio(key.dpr);
    img.fill(Qt::transparent);
    // Without a shadow the window is cut to the card: a rectangle, since a cut
    // window has no soft edges and rounded corners would come out stepped.
    QPainterPath shape;
    if (key.shadowed) shape = PaintRules::roundedRect(QRectF(card), FlyCard::radius);
    else shape.addRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5));
    if (key.shadowed) {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape.translated(0, shadowOffsetY), QColor::fromRgbF(0, 0, 0, shadowOpacity));
        p.end();
        // The blur works on pixels, so its radius grows with the ratio: 12 / 2 * 1 = 6, or 12 at
        // ratio 2. The painter has to end before this.
        boxBlur(img, shadowRadius / 2 * key.dpr);
        img.setDevicePixelRatio(key.dpr);
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The card itself covers its shadow.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (key.shadowed) p.fillPath(shape, Palette::color(Palette::bg, key.scheme));
    else p.fillRect(card, Palette::color(Palette::bg, key.scheme));
    // Back to blending, so the outline's soft edge mixes with the card and shadow instead of
    // replacing them.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.strokePath(shape, PaintRules::pen(Palette::color(Palette::track, key.scheme), 1));
    p.end();
    // Emptied before the insert, so the returned reference is to a live entry. A later call may
    // clear or move entries: use the image at once and don't keep the reference.
    if (cache.size() > 32) cache.clear();
    return *cache.insert(key, img);
}

QFont cardFont() { return Fonts::ui(FlyCard::fontSize); }

}  // namespace

FlyCard::FlyCard(int width, QWidget* parent) : QWidget(parent), width_(width) {
    // Rows without a font of their own inherit this one.
    setFont(cardFont());
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(margin + padX, margin + padY, margin + padX, margin + padY);
    rows_->setSpacing(spacing);
    rows_->setSizeConstraint(QLayout::SetNoConstraint);
    // `width` is the visible card; the margin on each side is room for the shadow.
    setFixedWidth(width + 2 * margin);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FlyCard::addRow(QWidget* row, int spaceAbove) {
    if (spaceAbove > 0) rows_->addSpacing(spaceAbove);
    rows_->addWidget(row);
}

void FlyCard::setShadowed(bool shadowed) {
    if (shadowed_ == shadowed) return;
    shadowed_ = shadowed;
    update();
}

QSize FlyCard::sizeHint() const {
    const int w = width_ + 2 * margin;
    // Wrapped text makes the height depend on the width. The layout's answer includes its margins,
    // so it is asked with the full widget width.
    const int h = rows_->hasHeightForWidth() ? rows_->heightForWidth(w) : rows_->sizeHint().height();
    return QSize(w, h);
}

void FlyCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const qreal dpr = PaintRules::deviceRatio(p);
    p.drawImage(QPointF(0, 0), frameImage({size(), Palette::scheme(this), dpr, shadowed_}, cardRect()));
}

CardText::CardText(const QString& text, Palette::Role role, bool wrap, std::optional<QFont> font, QWidget* parent)
    : QWidget(parent), text_(text), role_(role), wrap_(wrap) {
    if (font) setFont(*font);
    QSizePolicy policy(QSizePolicy::Preferred, wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // Without this flag the layout would not call heightForWidth(), and wrapped lines could be cut
    // off.
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
}

void CardText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void CardText::setRole(Palette::Role role) {
    if (role == role_) return;
    role_ = role;
    update();
}

int CardText::heightForWidth(int width) const {
    const QFontMetricsF m(font());
    if (!wrap_) return int(std::ceil(m.height()));
    // Measured in a box of practically endless height, so no line is left out; rounding up keeps
    // the last one whole.
    return int(std::ceil(m.boundingRect(QRectF(0, 0, std::max(width, 1), 1e6), Qt::TextWordWrap, text_).height()));
}

QSize CardText::sizeHint() const {
    const QFontMetricsF m(font());
    const int w = int(std::ceil(m.horizontalAdvance(text_)));
    if (!wrap_) return QSize(w, int(std::ceil(m.height())));
    // A text 500 wide asks for 200 and the height of its lines at that width; one 120 wide asks
    // for 120.
    return QSize(std::min(w, 200), heightForWidth(200));
}

QSize CardText::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // A single line may shrink to 40 wide, since painting cuts it, but keeps its full height.
    return QSize(wrap_ ? 40 : std::min(hint.width(), 40), wrap_ ? 0 : hint.height());
}

void CardText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(Palette::color(role_, this));
    if (wrap_) {
        p.drawText(QRectF(rect()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
        return;
    }
    const QFontMetricsF m(font());
    p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, m.elidedText(text_, Qt::ElideRight, width()));
}

KVLayout kvLayout(const QString& k, const QString& v, qreal width, const QFont& keyFont, const QFont& valueFont) {
    const QFontMetricsF km(keyFont), vm(valueFont);
    const qreal h = std::max(km.height(), vm.height());
    const qreal keyW = std::min(km.horizontalAdvance(k), width);
    // The key is served first and the value gets the rest: at width 200 a key of 60 leaves 140
    // less minGap. A key that fills the row leaves 0.
    const qreal room = std::max<qreal>(0, width - keyW - KV::minGap);
    KVLayout l;
    l.key = QRectF(0, (h - km.height()) / 2, keyW, km.height());
    l.shownValue = vm.horizontalAdvance(v) <= room ? v : vm.elidedText(v, Qt::ElideRight, room);
    // Even a cut text can be wider than a tiny room, so the cap keeps the value from running into
    // the key.
    const qreal valueW = std::min(vm.horizontalAdvance(l.shownValue), room);
    l.value = QRectF(width - valueW, (h - vm.height()) / 2, valueW, vm.height());
    return l;
}

KV::KV(const QString& k, const QString& v, QWidget* parent) : QWidget(parent), k_(k), v_(v) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void KV::set(const QString& k, const QString& v) {
    if (k == k_ && v == v_) return;
    k_ = k;
    v_ = v;
    updateGeometry();
    update();
}

QFont KV::valueFont() { return Fonts::ui(FlyCard::fontSize, Fonts::regular, true); }

KVLayout KV::layout() const { return kvLayout(k_, v_, width(), font(), valueFont()); }

QSize KV::sizeHint() const {
    const QFontMetricsF km(font()), vm(valueFont());
    return QSize(int(std::ceil(km.horizontalAdvance(k_) + minGap + vm.horizontalAdvance(v_))),
                 int(std::ceil(std::max(km.height(), vm.height()))));
}

// No minimum width, so a long value is cut rather than forcing the row wider than the card.
QSize KV::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void KV::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const KVLayout l = layout();
    p.setFont(font());
    p.setPen(Palette::color(Palette::ink2, this));
    p.drawText(l.key, Qt::AlignLeft | Qt::AlignVCenter, k_);
    p.setFont(valueFont());
    p.setPen(Palette::color(Palette::ink, this));
    p.drawText(l.value, Qt::AlignRight | Qt::AlignVCenter, l.shownValue);
}

