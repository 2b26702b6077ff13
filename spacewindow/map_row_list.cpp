/*
 * Draws the rows of the current folder and turns mouse input on them into ticks, opened nodes and
 * context menus. The widget keeps no copy of the rows: painting, tooltips and clicks read the
 * tab's current side data, and rowRect and rowAt convert between index and position through one
 * shared row height. A left press stores the row and whether it hit a tick box, and the release
 * acts only if it ends on that same row. Ticks and opens are passed to the tab's model.
 */
#include "spacewindow/map_row_list.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/l10n.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/symbols.h"
#include "spacewindow/map_tab.h"
#include "spacewindow/node_menu.h"
#include "spacewindow/safe_tag.h"

namespace {

QFont rowFont() { return Fonts::ui(12.5); }
QFont rowSizeFont() { return Fonts::ui(12, Fonts::regular, true); }
constexpr qreal tickSymbolSize = 12;
constexpr qreal rowLine = 0.5;
constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

struct TickLook {
    std::string_view symbol;  // empty: nothing drawn
    Palette::Role color = Palette::ink3;
};

// An empty symbol is a valid result: painting skips it and the tooltip code gives it a 1 x 1 area.
// A verdict style without a colour of its own falls back to ink3.
TickLook tickLook(const MapRow& row) {
    switch (row.slot) {
    case MapTickSlot::ticked: return {"checkmark.square.fill", Palette::hot};
    case MapTickSlot::hotBox: return {"square", Palette::hot};
    case MapTickSlot::quietBox: return {"square", Palette::ink3};
    case MapTickSlot::icon: {
        const SafeIconStyle style = safeIconStyle(row.verdict);
        return {style.symbol, style.color.value_or(Palette::ink3)};
    }
    case MapTickSlot::empty: break;
    }
    return {};
}

// Decides both whether a press in the slot counts as a tick and whether the slot shows a verdict
// tooltip; the two exclude each other.
bool tickable(const MapRow& row) { return row.slot != MapTickSlot::icon && row.slot != MapTickSlot::empty; }

}  // namespace

MapRowList::MapRowList(MapTab& tab, QWidget* parent) : MapSidePiece(tab, parent) {
    // The fixed vertical policy makes the hinted height binding, so the scroll area scrolls the
    // full list and does not squeeze it into the viewport.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

qreal MapRowList::rowHeight() const {
    // Zero means not measured yet. The tallest of name, size and tick symbol sets the height: with
    // 15.3 points of content, 15.3 + 12 gives 27.3, rounded up to 28.
    if (rowHeight_ == 0) {
        const qreal content = std::max({QFontMetricsF(rowFont()).height(), QFontMetricsF(rowSizeFont()).height(),
                                        Symbols::size("square", tickSymbolSize).height()});
        rowHeight_ = std::ceil(content + 2 * padding);
    }
    return rowHeight_;
}

QSize MapRowList::sizeHint() const {
    // The row height is whole, so the int conversion cuts nothing off: 60 rows of 28 points need
    // 1680. No rows means height 0.
    return QSize(MapTab::sideWidth, int(rowHeight() * qreal(tab_.side().rows.size())));
}

QRectF MapRowList::rowRect(int row) const { return QRectF(0, row * rowHeight(), width(), rowHeight()); }

QRectF MapRowList::tickRect(int row) const {
    const QRectF r = rowRect(row).adjusted(padding, padding, -padding, -padding);
    return QRectF(r.left(), r.top(), tickWidth, r.height());
}

std::optional<int> MapRowList::rowAt(QPointF point) const {
    // The negative test must come before the division, because int() cuts toward zero and a y of
    // -5 would otherwise land on row 0.
    if (point.y() < 0 || point.x() < 0 || point.x() >= width()) return std::nullopt;
    // With rows of 28 points, y = 57 gives 2.03 and so row 2; a point exactly on a border belongs
    // to the lower row.
    const int row = int(point.y() / rowHeight());
    if (row >= int(tab_.side().rows.size())) return std::nullopt;
    return row;
}

bool MapRowList::event(QEvent* event) {
    // Only the cached height is dropped here; the event still goes on to the base class below.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) rowHeight_ = 0;
    if (event->type() != QEvent::ToolTip) return MapSidePiece::event(event);
    // A row's safety icon carries its verdict's words; the blank icon of maybe covers 1 x 1 point.
    auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<int> row = rowAt(help->pos());
    if (row) {
        const MapRow& r = tab_.side().rows[size_t(*row)];
        const TickLook look = tickLook(r);
        const QRectF slot = tickRect(*row);
        const QSizeF size = look.symbol.empty() ? QSizeF(1, 1) : Symbols::size(look.symbol, tickSymbolSize);
        const QRectF icon(slot.center() - QPointF(size.width() / 2, size.height() / 2), size);
        // The half point of slack on each side turns the blank icon's 1 x 1 area into 2 x 2, so
        // whole-numbered mouse positions can hit it. Rows with a tick box get no verdict tooltip.
        if (!tickable(r) && icon.adjusted(-0.5, -0.5, 0.5, 0.5).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), L10n::text(safeIconStyle(r.verdict).labelKey), this, icon.toAlignedRect());
            return true;
        }
    }
    QToolTip::hideText();
    // Ignoring the event lets Qt offer the tooltip request to the parent widget, although this
    // handler returns true.
    event->ignore();
    return true;
}

void MapRowList::paintEvent(QPaintEvent* event) {
    const std::vector<MapRow>& rows = tab_.side().rows;
    if (rows.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = rowHeight();
    // Only rows touching the exposed area are painted: with 28-point rows, an area from y 56 to
    // 111 gives rows 2 to 3. Both ends are clamped to existing rows.
    const int first = std::max(0, int(event->rect().top() / h));
    const int last = std::min(int(rows.size()) - 1, int(event->rect().bottom() / h));
    const QColor track = Palette::color(Palette::track, this);
    const QColor selected = PaintRules::withOpacity(Palette::color(Palette::hot, this), selectedOpacity);
    const QColor ink = Palette::color(Palette::ink, this), ink2 = Palette::color(Palette::ink2, this);
    const QFont nameFont = rowFont(), sizeFont = rowSizeFont();
    const QFontMetricsF nameMetrics(nameFont);

    for (int i = first; i <= last; ++i) {
        const MapRow& row = rows[size_t(i)];
        const QRectF r = rowRect(i);
        if (row.selected) p.fillPath(PaintRules::roundedRect(r, radius), selected);
        // Drawn after the selection fill, so the line stays visible along the bottom of a selected
        // row.
        p.fillRect(QRectF(r.left(), r.bottom() - rowLine, r.width(), rowLine), track);

        const QRectF content = r.adjusted(padding, padding, -padding, -padding);
        const TickLook look = tickLook(row);
        if (!look.symbol.empty())
            Symbols::draw(p, look.symbol, tickRect(i), tickSymbolSize, Fonts::regular, Palette::color(look.color, this));

        // The size is measured first and keeps its full width; the name has to manage with the
        // rest. Starting the rectangle at the right edge minus this width right-aligns the text
        // despite the left-align flag.
        const qreal sizeWidth = std::ceil(QFontMetricsF(sizeFont).horizontalAdvance(row.sizeText));
        p.setFont(sizeFont);
        p.setPen(ink2);
        p.drawText(QRectF(content.right() - sizeWidth, content.top(), sizeWidth, content.height()), textFlags, row.sizeText);

        const qreal nameLeft = content.left() + tickWidth + spacing;
        // In a row 300 wide with a size of 50, the name starts at 6 + 16 + 7 = 29 and gets 294 -
        // 50 - 20 - 29 = 195. A very narrow row gives 0, not a negative width.
        const qreal room = std::max(0.0, content.right() - sizeWidth - spacing - minGap - spacing - nameLeft);
        p.setFont(nameFont);
        p.setPen(ink);
        p.drawText(QRectF(nameLeft, content.top(), room, content.height()), textFlags,
                   nameMetrics.elidedText(row.name, Qt::ElideMiddle, room));
    }
}

void MapRowList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return MapSidePiece::mousePressEvent(event);
    pressedRow_ = rowAt(event->position());
    // A press on the slot of a row that cannot be ticked counts as a press on the row itself, so
    // its release opens the node.
    pressedTick_ = pressedRow_ && tickable(tab_.side().rows[size_t(*pressedRow_)]) &&
                   tickRect(*pressedRow_).contains(event->position());
}

void MapRowList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return MapSidePiece::mouseReleaseEvent(event);
    // The stored press is cleared before any check, so a release that does nothing cannot leave it
    // behind for a later one.
    const std::optional<int> pressed = std::exchange(pressedRow_, std::nullopt);
    const std::optional<int> row = rowAt(event->position());
    if (!pressed || row != pressed) return;
    // Copied, not referenced: the tab rebuilds its rows when ticks or the folder change, which may
    // happen during the calls below.
    const SpaceNodePtr node = tab_.side().rows[size_t(*row)].node;
    if (pressedTick_) {
        // A press that began in the box and ends elsewhere on the row does nothing at all; it
        // neither ticks nor opens.
        if (tickRect(*row).contains(event->position())) mapToggleTick(tab_.model(), node);
        return;
    }
    MapTab::open(tab_.model(), node);
}

void MapRowList::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<int> row = rowAt(event->pos());
    if (!row) return event->ignore();
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    NodeMenu::fill(*menu, tab_.model(), tab_.side().rows[size_t(*row)].node);
    if (menu->isEmpty()) {
        // An empty menu is never shown and so never closes, which means the delete-on-close
        // attribute would not remove it.
        delete menu;
        return event->ignore();
    }
    menu->popup(event->globalPos());
    event->accept();
}
