#pragma once
// Paints the treemap's cells into one image, the layer the outline is drawn over.
#include "kit/palette.h"
#include "spacewindow/treemap_cells.h"

#include <QImage>
#include <QSizeF>

#include <vector>

class QPainter;

// Draws `cells` (cells not drawn are skipped) in the colours of `scheme`.
void paintTreemapCells(QPainter& painter, const std::vector<TreemapCell>& cells, Palette::Scheme scheme);
// Paints `image` anew as a premultiplied image of `size` points at `dpr` pixels
// per point, transparent around the cells; its memory is reused when the size holds.
void paintTreemapCellLayer(QImage& image, const std::vector<TreemapCell>& cells, QSizeF size, qreal dpr,
                           Palette::Scheme scheme);
