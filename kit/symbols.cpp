/*
 * Turns a symbol name into a filled outline and paints it. A name is looked up among the
 * hand-drawn shapes first and then among the font's code points; either way gridPath() yields an
 * outline in a 24-unit square, kept per name and weight. path() scales and centres that outline
 * for a text size, and size() and draw() both build on path(). The font is loaded by the first
 * request for a glyph symbol or by an explicit load(). An outline that cannot be had comes back
 * empty, and draw() then paints nothing.
 */
#include "kit/symbols.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRawFont>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace Symbols {
namespace {

constexpr const char* iconFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// Symbols are designed in a 24-unit square whose drawing covers about 20
// units; a text font of size s gets a square of 1.2 s, so the drawing is about
// as tall as the font's capitals and ascenders.
constexpr qreal grid = 24.0;
constexpr qreal emPerSize = 1.2;

// Glyphs of the icon font, by code point.
const std::map<std::string_view, char32_t>& glyphs() {
    // The keys are views of string literals, which live as long as the program, so this table and
    // the list in names() can hold them without copies.
    static const std::map<std::string_view, char32_t> table{
        {"arrow.down", 0xe5db},             // arrow_downward
        {"arrow.down.circle.fill", 0xf181}, // arrow_circle_down
        {"arrow.turn.down.right", 0xe5da},  // subdirectory_arrow_right
        {"arrow.up", 0xe5d8},               // arrow_upward
        {"arrow.up.forward.app", 0xe89e},   // open_in_new
        {"checkmark.circle", 0xe92d},       // check_circle_outline
        {"checkmark.circle.fill", 0xe86c},  // check_circle
        {"checkmark.square.fill", 0xe834},  // check_box
        {"chevron.down", 0xe5cf},           // expand_more
        {"chevron.left", 0xe5cb},           // chevron_left
        {"clock", 0xe8b5},                  // schedule
        {"clock.arrow.circlepath", 0xe889}, // history
        {"cpu", 0xe322},                    // memory (a processor chip)
        {"display", 0xe30c},                // desktop_windows
        {"doc.on.doc", 0xe14d},             // content_copy
        {"eject.fill", 0xe8fb},             // eject
        {"gearshape", 0xe8b8},              // settings
        {"hourglass", 0xe88b},              // hourglass_empty
        {"info.circle", 0xe88f},            // info_outline
        {"laptopcomputer", 0xe31e},         // laptop
        {"lock", 0xe899},                   // lock_outline
        {"lock.fill", 0xe897},              // lock
        {"lock.shield", 0xe32a},            // security
        {"minus.circle.fill", 0xe15c},      // remove_circle
        {"moon", 0xe51c},                   // dark_mode
        {"plus.circle.fill", 0xe147},       // add_circle
        {"power", 0xe8ac},                  // power_settings_new
        {"sdcard", 0xe623},                 // sd_card
        {"square", 0xe835},                 // check_box_outline_blank
        {"sun.max", 0xe518},                // light_mode
        {"thermometer", 0xf076},            // thermostat
        {"trash", 0xe92e},                  // delete_outline
        {"wifi", 0xe63e},                   // wifi
        // The toasts' symbols.
        {"checkmark.seal.fill", 0xef76},          // verified
        {"exclamationmark.octagon.fill", 0xe160}, // report
        {"exclamationmark.triangle.fill", 0xe002},// warning
        {"flame.fill", 0xef55},                   // local_fire_department
        {"memorychip.fill", 0xe322},              // memory
        {"sdcard.fill", 0xe623},                  // sd_card
        {"thermometer.sun.fill", 0xe1ff},         // device_thermostat
        {"wifi.slash", 0xe648},                   // wifi_off
    };
    return table;
}

// Line width in grid units for a weight: 1.8 at regular, thicker when bolder.
qreal lineWidth(QFont::Weight weight) { return std::clamp(1.8 + 0.8 * (weight - 400) / 300.0, 1.4, 2.8); }

// Turns a line into the outline of its stroke, because draw() only fills. The width is in the
// path's own units, so it scales along with the symbol.
QPainterPath stroked(const QPainterPath& path, qreal width) {
    QPainterPathStroker s;
    s.setWidth(width);
    s.setCapStyle(Qt::RoundCap);
    s.setJoinStyle(Qt::RoundJoin);
    return s.createStroke(path);
}

QPainterPath line(QPointF a, QPointF b) {
    QPainterPath p(a);
    p.lineTo(b);
    return p;
}

QPainterPath circle(QPointF c, qreal r) {
    QPainterPath p;
    p.addEllipse(c, r, r);
    return p;
}

QPainterPath roundedRect(const QRectF& r, qreal radius) {
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

// Three blades around a hub, centred on (12, 12).
QPainterPath blades() {
    // The blade starts and closes at the centre, so the hub's circle overlaps its root and the
    // union is one piece.
    QPainterPath blade(QPointF(12, 12));
    blade.cubicTo(9.2, 9.4, 8.6, 3.6, 12.4, 2.3);
    blade.cubicTo(16.4, 1.6, 16.6, 7.4, 13.6, 11.2);
    blade.closeSubpath();
    QPainterPath all = circle({12, 12}, 2.4);
    for (int i = 0; i < 3; ++i) {
        QTransform t;
        // The call written last acts on the points first: the blade moves to the origin, turns by
        // 0, 120 or 240 degrees and moves back.
        t.translate(12, 12).rotate(120.0 * i).translate(-12, -12);
        all = all.united(t.map(blade));
    }
    // The hole is cut after the union, since each blade covers the centre and would fill it again.
    return all.subtracted(circle({12, 12}, 0.9));
}

QPainterPath fan(qreal w) {
    QTransform small;
    // Moves the blades' centre from (12, 12) to the ring's centre and shrinks them: tips about 9.7
    // units out end about 6 out, inside the ring of radius 8.6.
    small.translate(12, 10.5).scale(0.62, 0.62).translate(-12, -12);
    QPainterPath p = stroked(circle({12, 10.5}, 8.6), w);
    p = p.united(small.map(blades()));
    p = p.united(stroked(line({12, 19.1}, {12, 21.6}), w));
    return p.united(stroked(line({8, 21.6}, {16, 21.6}), w));
}

QPainterPath menubarRectangle(qreal w) {
    const QRectF frame(2.5, 4.5, 19, 15);
    QPainterPath bar;
    bar.addRect(QRectF(frame.left(), frame.top(), frame.width(), 4.6));
    // The bar is a plain rectangle; intersecting it with the frame's shape gives it the frame's
    // rounded top corners.
    return stroked(roundedRect(frame, 2.6), w).united(roundedRect(frame, 2.6).intersected(bar));
}

QPainterPath cup(qreal w, bool filled) {
    QPainterPath body(QPointF(4.5, 6.5));
    body.lineTo(16.5, 6.5);
    body.lineTo(16.5, 11.5);
    body.cubicTo(16.5, 14.9, 14.1, 17, 10.5, 17);
    body.cubicTo(6.9, 17, 4.5, 14.9, 4.5, 11.5);
    body.closeSubpath();
    QPainterPath handle;
    // Without this move the arc would be joined to (0, 0) by a line. The sweep of -180 from the
    // top runs clockwise, bulging right, away from the cup.
    handle.arcMoveTo(QRectF(14.6, 7.6, 5.6, 5.6), 90);
    handle.arcTo(QRectF(14.6, 7.6, 5.6, 5.6), 90, -180);
    QPainterPath p = stroked(body, w);
    // The stroke covers only a band along the outline, so the filled form adds the inside as well.
    if (filled) p = p.united(body);
    p = p.united(stroked(handle, w));
    return p.united(stroked(line({3, 20.3}, {19.5, 20.3}), w));
}

QPainterPath battery75(qreal w) {
    const qreal outline = w * 0.8;
    const QRectF body(1.5, 7, 19, 10);
    QPainterPath p = stroked(roundedRect(body, 2.8), outline);
    p = p.united(roundedRect(QRectF(21.2, 10.2, 1.8, 3.6), 0.9));
    // Half the outline plus 1.1 leaves the same gap around the charge at every weight. At w = 1.8
    // the outline is 1.44 and the inset 1.82, so the inner width is 15.36 and the charge 11.52 of
    // it.
    const qreal inset = outline / 2 + 1.1;
    const QRectF inner = body.adjusted(inset, inset, -inset, -inset);
    return p.united(roundedRect(QRectF(inner.left(), inner.top(), inner.width() * 0.75, inner.height()), 1.2));
}

QPainterPath internalDrive(qreal w) {
    const QRectF body(2, 5.5, 20, 13);
    QPainterPath p = stroked(roundedRect(body, 2.4), w);
    p = p.united(stroked(line({2.5, 12.6}, {21.5, 12.6}), w * 0.75));
    return p.united(circle({18, 15.6}, 1.15));
}

QPainterPath externalDrive(qreal w) {
    const QRectF body(2, 5, 20, 14);
    QPainterPath p = stroked(roundedRect(body, 4.2), w);
    p = p.united(stroked(line({2.5, 12.2}, {21.5, 12.2}), w * 0.75));
    return p.united(circle({6.6, 15.6}, 1.15)).united(circle({17.4, 15.6}, 1.15));
}

QPainterPath externalDriveChecked(qreal w) {
    QTransform t;
    t.translate(0.5, 1).scale(0.8, 0.8);
    const QPointF c(18.2, 17.6);
    // The drive is shrunk to 0.8, so its line is drawn at w / 0.8 to end up w wide. Cutting a
    // circle of 6.6 around a badge of 5.2 leaves a clear gap of 1.4 between the two.
    QPainterPath p = t.map(externalDrive(w / 0.8)).subtracted(circle(c, 6.6));
    QPainterPath check(QPointF(15.6, 17.7));
    check.lineTo(17.4, 19.5);
    check.lineTo(20.7, 15.9);
    // The tick is cut out of the badge, so the background shows through it. simplified() first
    // merges the stroke's overlapping parts into one outline.
    return p.united(circle(c, 5.2).subtracted(stroked(check, w * 0.85).simplified()));
}

QPainterPath memoryChip(qreal w) {
    const QRectF body(2, 5.5, 20, 9.5);
    QPainterPath p = stroked(roundedRect(body, 1.4), w);
    p = p.united(roundedRect(QRectF(5, 8.2, 5.2, 4.1), 0.6)).united(roundedRect(QRectF(13.8, 8.2, 5.2, 4.1), 0.6));
    // The pins start just below the body's lower edge at y = 15, where their round caps run into
    // the body's stroke.
    for (qreal x : {5.0, 8.5, 12.0, 15.5, 19.0}) p = p.united(stroked(line({x, 15.5}, {x, 18.6}), w * 0.75));
    return p;
}

// Symbols drawn as paths, in grid units, by line width.
const std::map<std::string_view, std::function<QPainterPath(qreal)>>& drawn() {
    // Each function takes the line width and returns a shape to be filled; "fanblades" ignores the
    // width and so looks the same at every weight.
    static const std::map<std::string_view, std::function<QPainterPath(qreal)>> table{
        {"battery.75", battery75},
        {"cup.and.saucer", [](qreal w) { return cup(w, false); }},
        {"cup.and.saucer.fill", [](qreal w) { return cup(w, true); }},
        {"externaldrive", externalDrive},
        {"externaldrive.badge.checkmark", externalDriveChecked},
        {"fan", fan},
        {"fanblades", [](qreal) { return blades(); }},
        {"internaldrive", internalDrive},
        {"memorychip", memoryChip},
        {"menubar.rectangle", menubarRectangle},
    };
    return table;
}

// The one font object that load() fills and gridPath() reads; it is not valid until load() has
// succeeded.
QRawFont& iconFont() {
    // Left alive at exit: a font engine freed after Qt's thread data is gone crashes.
    static QRawFont* font = new QRawFont;
    return *font;
}

// The symbol in grid units with a weight, before centring; cached per name and weight.
QPainterPath gridPath(std::string_view name, QFont::Weight weight) {
    static QHash<QString, QPainterPath> cache;
    // The weight is part of the key because it changes the outline, as in "fan/400"; the size is
    // not, since path() scales afterwards.
    const QString key = QString::fromUtf8(name.data(), qsizetype(name.size())) + QLatin1Char('/') + QString::number(weight);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QPainterPath path;
    // Drawn shapes come first, and load() is reached only for a name in the glyph table, so drawn
    // symbols work without the font file.
    if (auto d = drawn().find(name); d != drawn().end()) {
        path = d->second(lineWidth(weight));
    } else if (auto g = glyphs().find(name); g != glyphs().end() && load()) {
        const char32_t cp = g->second;
        const QList<quint32> indexes = iconFont().glyphIndexesForString(QString::fromUcs4(&cp, 1));
        // Index 0 is a font's "missing glyph", so it is left out rather than drawn as a
        // placeholder box.
        if (!indexes.isEmpty() && indexes.first() != 0) {
            // Glyphs sit on the baseline; move the glyph's em square onto the grid.
            const QRawFont& font = iconFont();
            // The advance centres the glyph across the square: an advance of 24 needs no shift,
            // one of 20 moves it right by 2. Down the square, the middle between ascent and
            // descent lands on 12.
            const QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
            const qreal advance = advances.isEmpty() ? grid : advances.first().x();
            path = font.pathForGlyph(indexes.first())
                       .translated(grid / 2 - advance / 2, grid / 2 + (font.ascent() - font.descent()) / 2);
            // Glyph outlines are filled by winding; the boolean results below keep their own rule.
            path.setFillRule(Qt::WindingFill);
        }
        // The font has one weight: bolder symbols get an outline around the glyph.
        const qreal extra = (weight - 400) / 300.0 * 0.8;
        // The added stroke straddles the edge, so half of it shows outside: weight 700 gives 0.8,
        // which is 0.4 on each side. At 400 or lighter the glyph stays as it is.
        if (!path.isEmpty() && extra > 0) path = path.united(stroked(path, extra));
    }
    // Empty results are kept too, so an unknown name or a missing font costs the lookup only once
    // per weight.
    cache.insert(key, path);
    return path;
}

}  // namespace

bool load() {
    static const bool loaded = [] {
        // Loaded at a pixel size of 24, the font gives outlines and advances directly in grid
        // units. Hinting would fit them to that one size, while they are later scaled to others.
        iconFont().loadFromFile(QString::fromUtf8(iconFontFile), grid, QFont::PreferNoHinting);
        return iconFont().isValid();
    }();
    return loaded;
}

const std::vector<std::string_view>& names() {
    static const std::vector<std::string_view> all = [] {
        std::vector<std::string_view> v;
        for (const auto& [name, cp] : glyphs()) v.push_back(name);
        for (const auto& [name, make] : drawn()) v.push_back(name);
        // Each map is in order by itself, but the two lists are simply joined, so the whole has to
        // be sorted.
        std::sort(v.begin(), v.end());
        return v;
    }();
    return all;
}

// Tells only whether a table has the name: a glyph symbol counts even when the font did not load
// and its path is empty.
bool has(std::string_view name) { return glyphs().count(name) > 0 || drawn().count(name) > 0; }

qreal em(qreal size) { return size * emPerSize; }

QPainterPath path(std::string_view name, qreal size, QFont::Weight weight) {
    const QPainterPath unit = gridPath(name, weight);
    if (unit.isEmpty()) return unit;
    const qreal scale = em(size) / grid;
    // Centred on the designed square, so that symbols in a row share one centre line.
    QTransform t;
    // The translation acts first and puts the square's centre at the origin, then the scale
    // applies. At size 10 the square is 12 and the scale 0.5, so (24, 12) becomes (6, 0).
    t.scale(scale, scale);
    t.translate(-grid / 2, -grid / 2);
    return t.map(unit);
}

// Measures the drawing itself, not the square from em(), so it varies with the symbol and the
// weight and is zero for an empty path.
QSizeF size(std::string_view name, qreal size, QFont::Weight weight) { return path(name, size, weight).boundingRect().size(); }

void draw(QPainter& painter, std::string_view name, const QRectF& box, qreal size, QFont::Weight weight,
          const QColor& color) {
    const QPainterPath p = path(name, size, weight);
    if (p.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The path is centred on (0, 0), so moving the origin is enough to place it. The box does not
    // clip or scale it: a symbol larger than the box runs over its edges.
    painter.translate(box.center());
    painter.fillPath(p, color);
    painter.restore();
}

}  // namespace Symbols
