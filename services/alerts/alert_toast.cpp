/*
 * Measures and paints a toast card. layout() derives every rectangle from the two texts and the
 * margin flag; sizeHint() and paintEvent() call it with the same members, so the widget's size and
 * its drawing agree. Painting runs from back to front: shadow, card, outline, symbol, texts.
 * Shadow images are shared between toasts through a cache keyed by card size.
 */
#include "services/alerts/alert_toast.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "services/alerts/alert_center.h"
#include "kit/box_blur.h"
#include "kit/fonts.h"
#include "kit/palette.h"
#include "kit/symbols.h"

namespace {

constexpr qreal padX = 12, padY = 10, iconW = 20, gap = 10, lineGap = 2, radius = 12;
constexpr qreal shadowBlur = 12, shadowOffsetY = 5, shadowAlpha = 0.25;

QFont titleFont() { return Fonts::ui(12.5, Fonts::semibold); }
QFont detailFont() { return Fonts::ui(11.5); }
QFont iconFont() { return Fonts::ui(15, Fonts::semibold); }

// The height of 1e6 is only spare room: the width makes the text wrap, and the returned rectangle
// is as tall as its lines need.
qreal wrappedHeight(const QFont& font, const QString& text, qreal width) {
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, text).height();
}

// The card's shadow, blurred once per card size and kept.
const QImage& shadowFor(QSize card) {
    static QHash<quint64, QImage> cache;
    // Width fills the upper 32 bits and height the lower, so 300 × 60 and 60 × 300 get different
    // keys.
    const quint64 key = (quint64(card.width()) << 32) | quint32(card.height());
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    const int pad = int(shadowBlur);
    QImage img(card + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, int(255 * shadowAlpha)));
        p.drawRoundedRect(QRectF(pad, pad, card.width(), card.height()), radius, radius);
    }
    boxBlur(img, shadowBlur / 2);
    // Bounds the cache. Clearing comes before the insert, so the returned reference points to a
    // live entry; it holds only until the cache next changes, so callers should draw at once and
    // not keep it.
    if (cache.size() > 16) cache.clear();
    return *cache.insert(key, img);
}

}  // namespace

AlertToast::AlertToast(QString symbol, QString title, QString detail, bool warn, std::function<void()> onTap,
                       QWidget* parent)
    : QWidget(parent),
      symbol_(std::move(symbol)),
      title_(std::move(title)),
      detail_(std::move(detail)),
      warn_(warn),
      onTap_(std::move(onTap)) {
    resize(sizeHint());
}

// Builds the view from its top left corner. With a text column of 200 the card is 12 + 20 + 10 +
// 200 + 12 = 254 wide, and the view with margins 254 + 2 × 14 = 282. The heights are measured with
// the fonts that paintEvent() sets, so the two must change together.
ToastLayout AlertToast::layout(const QString& title, const QString& detail, bool margins) {
    const qreal col = AlertCenter::toastWidth(title, detail);
    const qreal titleH = wrappedHeight(titleFont(), title, col);
    // A toast without a detail keeps no blank line for it.
    const qreal detailH = detail.isEmpty() ? 0 : wrappedHeight(detailFont(), detail, col);
    const qreal iconH = QFontMetricsF(iconFont()).height();
    // The taller of symbol and text sets the height: a title of 15 and a detail of 28 make 15 + 2
    // + 28 = 45.
    const qreal contentH = std::max(iconH, titleH + (detail.isEmpty() ? 0 : lineGap) + detailH);
    const qreal left = margins ? marginSide : 0, top = margins ? marginTop : 0;

    ToastLayout l;
    l.card = QRectF(left, top, padX + iconW + gap + col + padX, padY + contentH + padY);
    l.icon = QRectF(l.card.left() + padX, l.card.top() + padY, iconW, iconH);
    l.title = QRectF(l.icon.right() + gap, l.icon.top(), col, titleH);
    l.detail = QRectF(l.title.left(), l.title.bottom() + lineGap, col, detailH);
    l.size = margins ? QSizeF(l.card.width() + 2 * marginSide, l.card.height() + marginTop + marginBottom)
                     : l.card.size();
    return l;
}

void AlertToast::setMargins(bool margins) {
    // sizeHint() reads this flag, so it has to be set before the resize.
    margins_ = margins;
    resize(sizeHint());
    update();
}

QSize AlertToast::sizeHint() const {
    const QSizeF s = layout(title_, detail_, margins_).size;
    // Rounds up so that a fraction of a pixel is not cut off: 60.2 becomes 61.
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void AlertToast::paintEvent(QPaintEvent*) {
    const ToastLayout l = layout(title_, detail_, margins_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    if (margins_) {
        const QImage& shadow = shadowFor(l.card.size().toSize());
        // The image has 12 of blur room on each side, so it starts that much outside the card and
        // then moves 5 down.
        p.drawImage(QPointF(l.card.left() - shadowBlur, l.card.top() + shadowOffsetY - shadowBlur), shadow);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::color(Palette::card, this));
    p.drawRoundedRect(l.card, radius, radius);
    QPen outline(Palette::color(Palette::track, this), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    outline.setMiterLimit(10);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    // A pen 1 wide covers half a unit on both sides of its path; the inset of 0.5 keeps the line
    // inside the card, and the smaller radius keeps its corners parallel to the card's.
    p.drawRoundedRect(l.card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    Symbols::draw(p, symbol_.toStdString(), l.icon, 15, Fonts::semibold,
                  Palette::color(warn_ ? Palette::hot : Palette::ink, this));
    p.setFont(titleFont());
    p.setPen(Palette::color(Palette::ink, this));
    p.drawText(l.title, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, title_);
    p.setFont(detailFont());
    p.setPen(Palette::color(Palette::ink2, this));
    p.drawText(l.detail, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, detail_);
}

void AlertToast::mouseReleaseEvent(QMouseEvent* event) {
    // Dragging off the toast before letting go cancels the tap. The onTap_ test is needed because
    // calling an empty std::function throws.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}
