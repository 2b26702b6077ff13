#pragma once
// Draws a view into an image in a given scheme and language, as the pictures of
// the documentation and the tests need: one process can draw both schemes.
#include <QImage>

#include "kit/palette.h"

class QWidget;

namespace ViewRender {

// Gives `widget` the scheme, lays it out (at its size hint when it has no size
// yet) and renders it at `dpr` device pixels per point with the text lookup
// set to `language` (restored afterwards). The image is transparent where the
// view draws nothing.
QImage render(QWidget& widget, Palette::Scheme scheme, int language, qreal dpr = 1.0);

}  // namespace ViewRender
