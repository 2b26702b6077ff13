#pragma once
// What the status bar shows: the title's runs and at most one glyph, placed
// left of the title in compact mode and right of it otherwise.
#include <QColor>
#include <QImage>
#include <QRectF>

#include "app/status_title.h"

struct StatusImage {
    enum Kind { none, gauge, battery };
    Kind kind = none;
    Charging charging = Charging::no;
    double percent = 0;
};

struct StatusBarLayout {
    QSizeF size;   // the content, without the bar's padding
    QRectF title;  // empty when there is no title
    QRectF image;  // empty when there is no image
};

// 4 px between image and title.
StatusBarLayout statusBarLayout(QSizeF title, QSizeF image, bool imageLeft);

QSizeF statusImageSize(const StatusImage& image);
// The glyph drawn in `color` (a template image tinted) at `dpr` device pixels per point.
QImage tintedStatusImage(const StatusImage& image, const QColor& color, qreal dpr);
