#pragma once
// The status item's glyph as a symbolic icon for status notifier hosts: an
// SVG of filled shapes only (no strokes), so that a host recolours it for its
// own panel, dark or light, as it does its other symbolic icons.
#include <QByteArray>
#include <QString>

#include "app/status_bar.h"

// The icon's name, one per look of the glyph (hosts keep icons by name); the
// gauge, shown when there is no other image, is the app's installed symbolic icon.
QString symbolicStatusIconName(const StatusImage& image);
// A square SVG with the glyph centred in it, in the current colour (black
// unless a host sets it) at the glyph's alphas.
QByteArray symbolicStatusIcon(const StatusImage& image);
