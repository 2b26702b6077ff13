/*
 * Draws text directly when it is sharp, otherwise into a transparent image that is blurred and
 * then placed over the box. The requested opacity multiplies the painter's own, which is put back
 * afterwards; font and pen stay changed.
 */
#include "kit/blur_text.h"

#include <QImage>
#include <QPainter>

#include "kit/box_blur.h"
#include "kit/paint_rules.h"

void paintBlurredText(QPainter& p, const QRectF& box, int flags, const QString& text, const QFont& font,
                      const QColor& color, qreal opacity, qreal blur) {
    if (opacity <= 0) return;
    const qreal old = p.opacity();
    p.setFont(font);
    p.setPen(color);
    if (blur <= 0.05) {
        p.setOpacity(old * opacity);
        p.drawText(box, flags, text);
        p.setOpacity(old);
        return;
    }
    // The blur spreads beyond the box: the layer has room for it.
    const qreal margin = std::ceil(2 * blur);
    const QRectF area = box.adjusted(-margin, -margin, margin, margin);
    const qreal dpr = PaintRules::deviceRatio(p);
    // Sized in device pixels: a 100 by 14 box with blur 4 has margin 8, so at ratio 2 the layer is
    // 232 by 60.
    QImage layer((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(dpr);
    layer.fill(Qt::transparent);
    {
        // The enclosing braces end this painter before boxBlur writes to the pixels directly.
        QPainter lp(&layer);
        lp.setRenderHints(p.renderHints());
        lp.setFont(font);
        lp.setPen(color);
        lp.drawText(QRectF(QPointF(margin, margin), box.size()), flags, text);
    }
    boxBlur(layer, blur * dpr);
    p.setOpacity(old * opacity);
    p.drawImage(area.topLeft(), layer);
    p.setOpacity(old);
}
