/*
 * Draws prepared treemap cells with a QPainter, either onto a caller's painter or into a cached
 * image. The image path fixes the pixel size and ratio, clears the pixels, then hands its painter
 * to the cell loop. That loop resolves the scheme's colours once and takes the cells in vector
 * order, putting down the fill, then the icon, then the label, so later steps lie on top. Label
 * fonts live in a cache shared by the cells of one call.
 */
#include "spacewindow/treemap_paint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <array>
#include <cmath>
#include <map>

#include "core/formatters.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "kit/symbols.h"

namespace {

QColor inkOf(TreemapCell::Ink ink, Palette::Scheme scheme) {
    switch (ink) {
    case TreemapCell::Ink::rankHigh: return Treemap::rankLabelHigh(scheme);
    case TreemapCell::Ink::rankLow: return Treemap::rankLabelLow(scheme);
    case TreemapCell::Ink::ink: break;
    }
    return Palette::color(Palette::ink, scheme);
}

// Fonts of the few label sizes, made once per layer.
class LabelFonts {
public:
    const QFont& name(qreal size) { return get(names_, size, Fonts::semibold, false); }
    const QFont& bytes(qreal size) { return get(bytes_, size, Fonts::regular, true); }

private:
    // The map is keyed by size alone, so one map must be used with one weight and one mono
    // setting. The returned references stay valid while more sizes are added, because inserting
    // into a std::map does not move its elements; paintLabel relies on this when it holds two at
    // once.
    static const QFont& get(std::map<qreal, QFont>& fonts, qreal size, QFont::Weight weight, bool mono) {
        auto it = fonts.find(size);
        if (it == fonts.end()) it = fonts.emplace(size, Fonts::ui(size, weight, mono)).first;
        return it->second;
    }
    std::map<qreal, QFont> names_, bytes_;
};

void paintLabel(QPainter& p, const TreemapCell& c, LabelFonts& fonts, Palette::Scheme scheme) {
    const QFont& nameFont = fonts.name(c.nameSize);
    const QFont& sizeFont = fonts.bytes(c.sizeSize);
    const QFontMetricsF nameMetrics(nameFont), sizeMetrics(sizeFont);
    // An inset narrower than its two paddings would give a negative width, so it stops at zero.
    const qreal width = std::max(0.0, c.inset.width() - 2 * treemapLabelPadding);
    const QString name = nameMetrics.elidedText(QString::fromUtf8(c.box.node->name()), Qt::ElideRight, width);
    const qreal height = nameMetrics.height() + treemapLabelSpacing + sizeMetrics.height();
    const qreal top = c.inset.center().y() - height / 2;
    const QColor ink = inkOf(c.ink, scheme);
    p.setFont(nameFont);
    p.setPen(ink);
    p.drawText(QRectF(c.inset.left() + treemapLabelPadding, top, width, nameMetrics.height()),
               Qt::AlignCenter | Qt::TextSingleLine, name);
    p.setFont(sizeFont);
    p.setPen(PaintRules::withOpacity(ink, treemapSizeOpacity));
    p.drawText(QRectF(c.inset.left() + treemapLabelPadding, top + nameMetrics.height() + treemapLabelSpacing, width,
                      sizeMetrics.height()),
               Qt::AlignCenter | Qt::TextSingleLine, formatBytes(c.box.node->size));
}

}  // namespace

void paintTreemapCells(QPainter& p, const std::vector<TreemapCell>& cells, Palette::Scheme scheme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor ink2 = Palette::color(Palette::ink2, scheme);
    const QColor hot = Palette::color(Palette::hot, scheme);
    // Indexed below by paletteEntry without a range check, so a rank-filled cell must carry an
    // entry from 0 to paletteSize - 1.
    std::array<QColor, Treemap::paletteSize> fills;
    for (int i = 0; i < Treemap::paletteSize; ++i) fills[size_t(i)] = Treemap::palette(i, scheme);
    const QColor muted = Treemap::mutedFill(scheme);
    LabelFonts fonts;

    for (const TreemapCell& c : cells) {
        if (!c.drawn) continue;
        const QPainterPath shape = PaintRules::roundedRect(c.inset, c.radius);
        switch (c.fill) {
        case TreemapCell::Fill::hatch: {
            const QColor line = PaintRules::withOpacity(ink2, 0.4);
            p.save();
            // The clip holds the hatch inside the rounded shape and has to be undone before the
            // outline: a clipped stroke would lose its outer half, and later cells would be cut to
            // this one.
            p.setClipPath(shape, Qt::IntersectClip);
            p.strokePath(Treemap::Hatch(c.inset), PaintRules::pen(line, 1.4));
            p.restore();
            p.strokePath(shape, PaintRules::pen(line, 1));
            break;
        }
        case TreemapCell::Fill::dashed:
            p.strokePath(shape, PaintRules::dashedPen(PaintRules::withOpacity(ink2, 0.45), 1.2, 5, 4));
            break;
        case TreemapCell::Fill::muted: p.fillPath(shape, muted); break;
        case TreemapCell::Fill::rank: p.fillPath(shape, fills[size_t(c.paletteEntry)]); break;
        }
        if (!c.icon.empty()) {
            const QSizeF size = Symbols::size(c.icon, treemapIconSize, Fonts::semibold);
            const QRectF box(c.inset.topLeft() + QPointF(treemapIconPadding, treemapIconPadding), size);
            Symbols::draw(p, c.icon, box, treemapIconSize, Fonts::semibold, hot);
        }
        if (c.label) paintLabel(p, c, fonts, scheme);
    }
    p.restore();
}

void paintTreemapCellLayer(QImage& image, const std::vector<TreemapCell>& cells, QSizeF size, qreal dpr,
                           Palette::Scheme scheme) {
    // Rounds up so that a fractional last pixel is still covered: 333 points at a ratio of 1.25
    // make 416.25, hence 417 pixels.
    const QSize pixels(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr)));
    if (image.size() != pixels || image.format() != QImage::Format_ARGB32_Premultiplied)
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set on reused images too, as 400 points at ratio 1 and 200 at ratio 2 share a pixel size. It
    // must come before the painter opens, which then works in points.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    // An empty size or a failed allocation leaves a null image, on which no painter can begin.
    if (image.isNull()) return;
    QPainter p(&image);
    paintTreemapCells(p, cells, scheme);
}
