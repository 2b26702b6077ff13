#pragma once
// A blur of our own for the fade-and-blur transitions: three box passes in each
// direction approximate a Gaussian of the given radius.
#include <QImage>

// Blurs `image` (converted to premultiplied ARGB) in place; `radius` in pixels.
void boxBlur(QImage& image, qreal radius);
