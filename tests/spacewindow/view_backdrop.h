#pragma once
// A view as it looks in its window: drawn over an opaque Palette::bg.
#include <QPainter>

#include "tests/support/view_pictures.h"

namespace spacetest {

inline QImage renderOverBackground(QWidget& view, testsupport::Look look, qreal dpr = 1.0) {
    const QImage top = ViewRender::render(view, look.scheme, look.language, dpr);
    QImage out(top.size(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Palette::color(Palette::bg, look.scheme));
    QPainter(&out).drawImage(QPointF(0, 0), top);
    return out;
}

}  // namespace spacetest
