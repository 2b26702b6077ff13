/*
 * Renders a widget into an image: language and scheme are set before layout and drawing so that
 * both steps see them. Only the language is put back; the widget keeps the scheme and any new
 * size.
 */
#include "kit/view_render.h"

#include <QLayout>
#include <QWidget>

#include "core/l10n.h"

namespace ViewRender {

QImage render(QWidget& widget, Palette::Scheme scheme, int language, qreal dpr) {
    const int previous = L10n::language.exchange(language);
    Palette::setScheme(&widget, scheme);
    widget.ensurePolished();
    if (widget.layout()) widget.layout()->activate();
    if (widget.size().isEmpty() || !widget.testAttribute(Qt::WA_Resized)) widget.resize(widget.sizeHint());
    // A 100 by 50 widget at a ratio of 2 gets 200 by 100 pixels.
    QImage image(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    L10n::language.store(previous);
    return image;
}

}  // namespace ViewRender
