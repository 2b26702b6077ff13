#pragma once
// One line of text drawn faded and blurred: the frames of a text that gives way
// to a new one (a title line's trailing text, a tile's status line).
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Draws `text` in `box` with Qt's `flags`, at `opacity`, blurred by `blur`
// points (none below 0.05); nothing at opacity 0.
void paintBlurredText(QPainter& p, const QRectF& box, int flags, const QString& text, const QFont& font,
                      const QColor& color, qreal opacity, qreal blur);
