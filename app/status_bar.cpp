/*
 * Works out where a title and a glyph sit beside each other, and renders the glyph as a tinted
 * image whose pixel size comes from statusImageSize.
 */
#include "app/status_bar.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr qreal imageGap = 4;
}

StatusBarLayout statusBarLayout(QSizeF title, QSizeF image, bool imageLeft) {
    // A default QSizeF is -1 by -1, which would shrink the total, so negative sides count as 0.
    title = title.expandedTo(QSizeF(0, 0));
    image = image.expandedTo(QSizeF(0, 0));
    StatusBarLayout l;
    const bool hasTitle = title.width() > 0, hasImage = image.width() > 0;
    const qreal gap = hasTitle && hasImage ? imageGap : 0;
    l.size = QSizeF(title.width() + gap + image.width(), std::max(title.height(), image.height()));
    // A 60 by 15 title and an 18 by 14 image give 82 by 15: the image on the right starts at (64,
    // 0.5), or the title at x 22 when the image is on the left.
    const qreal imageX = imageLeft ? 0 : title.width() + gap;
    const qreal titleX = imageLeft ? image.width() + gap : 0;
    if (hasTitle) l.title = QRectF(QPointF(titleX, (l.size.height() - title.height()) / 2), title);
    if (hasImage) l.image = QRectF(QPointF(imageX, (l.size.height() - image.height()) / 2), image);
    return l;
}

QSizeF statusImageSize(const StatusImage& image) {
    switch (image.kind) {
    case StatusImage::gauge: return gaugeGlyphSize;
    case StatusImage::battery: return batteryGlyphSize;
    case StatusImage::none: break;
    }
    return {};
}

QImage tintedStatusImage(const StatusImage& image, const QColor& color, qreal dpr) {
    const QSizeF size = statusImageSize(image);
    if (size.isEmpty()) return {};
    QImage img((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(dpr);
    // A new QImage is uninitialised, and the tint keeps whatever alpha it finds.
    img.fill(Qt::transparent);
    QPainter p(&img);
    if (image.kind == StatusImage::gauge) drawGaugeGlyph(p);
    else drawBatteryGlyph(p, image.charging, image.percent);
    // A template image keeps its alpha and takes the colour.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), size), color);
    return img;
}
