/*
 * Builds and paints the map tab's side column as a stack of small widgets, each showing one part
 * of the tab's side data. The pieces hold a reference to the tab and read that data whenever they
 * measure, paint or handle input, so they store hardly any state beyond a pending press. Size
 * hints and painting must use the same fonts and gaps, or text would be cut off or misplaced.
 * After the data changes, refresh has to run: it sets which pieces are visible, asks for new sizes
 * and repaints. Clicks go back through the tab or its model.
 */
#include "spacewindow/map_side_panel.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "core/l10n.h"
#include "kit/divider.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/symbols.h"
#include "spacewindow/map_row_list.h"
#include "spacewindow/map_tab.h"
#include "spacewindow/list_scroll.h"
#include "spacewindow/space_model.h"
#include "spacewindow/symbol_chip_button.h"

namespace {

// Fonts of the side panel, by the design's sizes.
QFont crumbFont(bool last) { return Fonts::ui(12.5, last ? Fonts::semibold : Fonts::regular); }
// The size depends on what the heading shows, so measuring and painting must pass the same flag.
QFont figureFont(bool volume) { return Fonts::ui(volume ? 46 : 40, Fonts::light, true); }
QFont unitFont() { return Fonts::ui(16); }
QFont captionFont() { return Fonts::ui(11.5); }
QFont sumFont() { return Fonts::ui(12.5, Fonts::semibold, true); }
QFont emptySumFont() { return Fonts::ui(4); }
QFont lockFont() { return Fonts::ui(10.5); }
QFont selectionFont() { return Fonts::ui(12, Fonts::semibold, true); }

constexpr qreal sumSymbolSize = 12.5;
constexpr qreal lockSymbolSize = 10.5;
constexpr qreal captionGap = 2;
constexpr qreal unitGap = 4;
constexpr qreal labelGap = 4;  // between a label's symbol and its text

constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

// Rounded up so that a text given exactly this width is not elided because of a fraction of a
// point.
qreal advance(const QFont& font, const QString& text) { return std::ceil(QFontMetricsF(font).horizontalAdvance(text)); }

// A symbol followed by a text in one colour, vertically centred in `rect`; returns the width used.
qreal paintLabel(QPainter& p, const QRectF& rect, std::string_view symbol, qreal symbolSize, QFont::Weight weight,
                 const QFont& font, const QString& text, const QColor& color) {
    const QSizeF s = Symbols::size(symbol, symbolSize, weight);
    Symbols::draw(p, symbol, QRectF(rect.left(), rect.top(), s.width(), rect.height()), symbolSize, weight, color);
    // The text starts after the symbol and its gap and may use what remains of the rectangle; both
    // width uses below are clamped at 0 for a rectangle narrower than the symbol.
    const qreal x = rect.left() + s.width() + labelGap;
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(x, rect.top(), std::max(0.0, rect.right() - x), rect.height()), textFlags,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, rect.right() - x)));
    return s.width() + labelGap + advance(font, text);
}

// Adds up the same terms as paintLabel, whose text would be elided if the rectangle made from this
// width were smaller.
qreal labelWidth(std::string_view symbol, qreal symbolSize, QFont::Weight weight, const QFont& font, const QString& text) {
    return Symbols::size(symbol, symbolSize, weight).width() + labelGap + advance(font, text);
}

// Widths for texts that share `room`: each keeps its own width when it fits its
// fair share, and the longer ones split what is left.
std::vector<qreal> shareWidths(const std::vector<qreal>& wanted, qreal room) {
    std::vector<qreal> out = wanted;
    // When the texts fit together, they keep their own widths and the spare room stays unused.
    if (std::accumulate(wanted.begin(), wanted.end(), 0.0) <= room) return out;
    std::vector<size_t> order(wanted.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted, not the widths, so the result stays in the order of the input.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return wanted[a] < wanted[b]; });
    // Fixed parts wider than the widget make the room negative; clamping gives zero shares, not
    // negative widths.
    room = std::max(0.0, room);
    for (size_t k = 0; k < order.size(); ++k) {
        // For widths 40, 100 and 150 in a room of 200, the first share is 66.7, so 40 fits and
        // leaves 160. The next share is 80, which 100 exceeds, so the last two get 80 each and the
        // total is 200.
        const qreal share = room / qreal(order.size() - k);
        if (wanted[order[k]] <= share) {
            room -= wanted[order[k]];
            continue;
        }
        // The order is ascending, so once one text exceeds the share, the ones after it do too and
        // the loop can end.
        for (size_t rest = k; rest < order.size(); ++rest) out[order[rest]] = share;
        break;
    }
    return out;
}

}  // namespace

// The fixed vertical policy makes the layout take each piece's hinted height as it is. The tab is
// held by reference and must outlive the piece.
MapSidePiece::MapSidePiece(MapTab& tab, QWidget* parent) : QWidget(parent), tab_(tab) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Breadcrumb ------------------------------------------------------------------------------

MapBreadcrumbView::MapBreadcrumbView(MapTab& tab, QWidget* parent)
    : MapSidePiece(tab, parent), back_(new SymbolChipButton("chevron.left", QString(), this)) {
    back_->setSymbolFont(11, Fonts::semibold);
    back_->setContentFrame(QSizeF(22, 22));
    connect(back_, &QAbstractButton::clicked, this, [this] { tab_.model().back(); });
}

qreal MapBreadcrumbView::lineHeight() const {
    // Measured with the semibold font of the last crumb, so the height stays the same however many
    // crumbs there are.
    return std::max<qreal>(back_->sizeHint().height(), QFontMetricsF(crumbFont(true)).height());
}

QSize MapBreadcrumbView::sizeHint() const {
    return QSize(MapTab::sideWidth, int(std::ceil(lineHeight() + paddingBelow)));
}

void MapBreadcrumbView::resizeEvent(QResizeEvent*) {
    const QSize b = back_->sizeHint();
    // Centred within the line, not the whole widget, because the hint adds padding below the line.
    back_->setGeometry(0, int((lineHeight() - b.height()) / 2), b.width(), b.height());
}

// Painting and hit testing both call this, so a click meets the crumb where it was drawn. The
// result has one rectangle per crumb, in the same order.
std::vector<QRectF> MapBreadcrumbView::crumbRects() {
    const std::vector<MapCrumb>& crumbs = tab_.side().crumbs;
    std::vector<QRectF> rects;
    // Must come before the separator count below: size() - 1 on an empty vector would wrap around
    // to a huge number.
    if (crumbs.empty()) return rects;
    const qreal separator = advance(crumbFont(false), QStringLiteral("›"));
    std::vector<qreal> wanted;
    // A crumb without a target is the last one and is measured in semibold, matching how it is
    // painted.
    for (const MapCrumb& c : crumbs) wanted.push_back(advance(crumbFont(!c.goTo), c.text));
    const qreal start = back_->sizeHint().width() + spacing;
    // Everything that cannot shrink: the back button with its gap, and one separator with spacing
    // on both sides between neighbours. Three crumbs have two separators.
    const qreal fixed = start + qreal(crumbs.size() - 1) * (separator + 2 * spacing);
    const std::vector<qreal> widths = shareWidths(wanted, width() - fixed);
    const qreal h = QFontMetricsF(crumbFont(true)).height();
    qreal x = start;
    for (qreal w : widths) {
        rects.emplace_back(x, (lineHeight() - h) / 2, w, h);
        x += w + spacing + separator + spacing;
    }
    return rects;
}

void MapBreadcrumbView::paintEvent(QPaintEvent*) {
    const std::vector<MapCrumb>& crumbs = tab_.side().crumbs;
    const std::vector<QRectF> rects = crumbRects();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (size_t i = 0; i < crumbs.size(); ++i) {
        const QRectF& r = rects[i];
        if (i > 0) {
            p.setFont(crumbFont(false));
            p.setPen(Palette::color(Palette::ink3, this));
            // Taking the spacing off both ends of the gap between two crumbs leaves exactly the
            // separator's width.
            const QRectF sep(rects[i - 1].right() + spacing, r.top(), r.left() - spacing - rects[i - 1].right() - spacing,
                             r.height());
            p.drawText(sep, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("›"));
        }
        const bool last = !crumbs[i].goTo;
        p.setFont(crumbFont(last));
        p.setPen(Palette::color(last ? Palette::ink : Palette::ink2, this));
        // The rectangle may be narrower than the text after the sharing of widths, so the end is
        // elided to fit.
        p.drawText(r, textFlags, QFontMetricsF(crumbFont(last)).elidedText(crumbs[i].text, Qt::ElideRight, r.width()));
    }
}

std::optional<size_t> MapBreadcrumbView::clickableAt(QPointF point) {
    const std::vector<QRectF> rects = crumbRects();
    const std::vector<MapCrumb>& crumbs = tab_.side().crumbs;
    for (size_t i = 0; i < rects.size(); ++i)
        if (crumbs[i].goTo && rects[i].contains(point)) return i;
    return std::nullopt;
}

void MapBreadcrumbView::mousePressEvent(QMouseEvent* event) {
    // Stores none when the press misses a clickable crumb, which also replaces any earlier value.
    if (event->button() == Qt::LeftButton) pressed_ = clickableAt(event->position());
}

void MapBreadcrumbView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::optional<size_t> pressed = std::exchange(pressed_, std::nullopt);
    // The click counts only if press and release meet the same crumb; dragging to another one
    // cancels it.
    if (!pressed || clickableAt(event->position()) != pressed) return;
    // clickableAt has just returned this index, so the crumb is known to have a target to
    // dereference.
    tab_.model().goTo(*tab_.side().crumbs[*pressed].goTo);
}

// Heading ---------------------------------------------------------------------------------

MapHeadingView::MapHeadingView(MapTab& tab, QWidget* parent) : MapSidePiece(tab, parent) {}

QSize MapHeadingView::sizeHint() const {
    const MapHeading& h = tab_.side().heading;
    // These are the same two lines and gap that paintEvent lays out, so a change to one needs the
    // other.
    const qreal height = QFontMetricsF(figureFont(h.volume)).height() + captionGap + QFontMetricsF(captionFont()).height();
    return QSize(MapTab::sideWidth, int(std::ceil(height)));
}

void MapHeadingView::paintEvent(QPaintEvent*) {
    const MapHeading& h = tab_.side().heading;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF figure(figureFont(h.volume));
    p.setFont(figureFont(h.volume));
    p.setPen(Palette::color(Palette::ink, this));
    // drawText with a point takes the baseline, so the ascent puts the top of the text line at y =
    // 0.
    p.drawText(QPointF(0, figure.ascent()), h.figure);
    if (h.unit) {
        // On the figure's baseline.
        p.setFont(unitFont());
        p.setPen(Palette::color(Palette::ink2, this));
        // The unit starts after the figure's measured width plus a gap, and the shared ascent
        // lines up the two font sizes.
        p.drawText(QPointF(figure.horizontalAdvance(h.figure) + unitGap, figure.ascent()), *h.unit);
    }
    const QFontMetricsF caption(captionFont());
    p.setFont(captionFont());
    p.setPen(Palette::color(Palette::ink2, this));
    const QRectF line(0, figure.height() + captionGap, width(), caption.height());
    // A folder's path keeps its start and its end.
    p.drawText(line, textFlags, caption.elidedText(h.caption, h.volume ? Qt::ElideRight : Qt::ElideMiddle, line.width()));
}

// Sums ------------------------------------------------------------------------------------

MapSumsView::MapSumsView(MapTab& tab, QWidget* parent) : MapSidePiece(tab, parent) {}

QSize MapSumsView::sizeHint() const {
    const bool empty = tab_.side().sums.labels.empty();
    // Without labels the line keeps the height of a 4-point font, so the piece still separates
    // heading and divider. With labels the trash symbol stands for the symbol height, whichever
    // labels are present.
    const qreal line = empty ? QFontMetricsF(emptySumFont()).height()
                             : std::max(QFontMetricsF(sumFont()).height(), Symbols::size("trash", sumSymbolSize, Fonts::semibold).height());
    return QSize(MapTab::sideWidth, int(std::ceil(line + 2 * padding)));
}

// Index i belongs to label i; the tooltip and paint code rely on this. Labels run from left to
// right, each as wide as its own symbol and text.
std::vector<QRectF> MapSumsView::labelRects() const {
    std::vector<QRectF> rects;
    qreal x = 0;
    const qreal h = height() - 2 * padding;
    for (const MapSumLabel& l : tab_.side().sums.labels) {
        const qreal w = labelWidth(l.symbol, sumSymbolSize, Fonts::semibold, sumFont(), l.text);
        rects.emplace_back(x, padding, w, h);
        x += w + spacing;
    }
    return rects;
}

bool MapSumsView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return MapSidePiece::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::vector<MapSumLabel>& labels = tab_.side().sums.labels;
    const std::vector<QRectF> rects = labelRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        // The gaps between labels belong to no rectangle, so pointing there hides the tooltip.
        if (!rects[i].contains(help->pos())) continue;
        QToolTip::showText(help->globalPos(), labels[i].tooltip, this, rects[i].toAlignedRect());
        return true;
    }
    QToolTip::hideText();
    // Ignored so that the parent widget can answer the tooltip request.
    event->ignore();
    return true;
}

void MapSumsView::paintEvent(QPaintEvent*) {
    const std::vector<MapSumLabel>& labels = tab_.side().sums.labels;
    if (labels.empty()) return;  // the near-empty line: a space draws nothing
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const std::vector<QRectF> rects = labelRects();
    for (size_t i = 0; i < labels.size(); ++i)
        paintLabel(p, rects[i], labels[i].symbol, sumSymbolSize, Fonts::semibold, sumFont(), labels[i].text,
                   Palette::color(labels[i].color, this));
}

// Lock notice -----------------------------------------------------------------------------

MapLockView::MapLockView(MapTab& tab, QWidget* parent) : MapSidePiece(tab, parent) {}

QSize MapLockView::sizeHint() const {
    // The taller of text and symbol decides, since paintLabel centres both in the same line.
    const qreal line = std::max(QFontMetricsF(lockFont()).height(), Symbols::size("lock", lockSymbolSize).height());
    return QSize(MapTab::sideWidth, int(std::ceil(paddingAbove + line)));
}

bool MapLockView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return MapSidePiece::event(event);
    const std::optional<MapLockNotice>& lock = tab_.side().lock;
    // The data can lack a notice, in which case the request ends here without a tooltip.
    if (!lock) return true;
    auto* help = static_cast<QHelpEvent*>(event);
    QToolTip::showText(help->globalPos(), lock->tooltip, this);
    return true;
}

void MapLockView::paintEvent(QPaintEvent*) {
    // A click does nothing: Linux has no privacy pane that grants the reading of folders.
    const std::optional<MapLockNotice>& lock = tab_.side().lock;
    if (!lock) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The rectangle spans the full width, so a long notice is elided at the panel's edge; the
    // padding above is left out of the centring.
    paintLabel(p, QRectF(0, paddingAbove, width(), height() - paddingAbove), "lock", lockSymbolSize, Fonts::regular,
               lockFont(), lock->text, Palette::color(Palette::ink3, this));
}

// Selection bar ---------------------------------------------------------------------------

MapSelectionView::MapSelectionView(MapTab& tab, QWidget* parent)
    : MapSidePiece(tab, parent), trash_(new SymbolChipButton("trash", QString(), this)) {
    connect(trash_, &QAbstractButton::clicked, this, [this] { tab_.trashTicked(); });
}

QSize MapSelectionView::sizeHint() const {
    // The button is usually not the only measure: the line takes whichever is taller, the button
    // or the size text.
    const qreal line = std::max<qreal>(QFontMetricsF(selectionFont()).height(), trash_->sizeHint().height());
    return QSize(MapTab::sideWidth, int(std::ceil(paddingAbove + line)));
}

void MapSelectionView::resizeEvent(QResizeEvent*) { placeButton(); }

void MapSelectionView::placeButton() {
    const std::optional<MapSelectionBar>& bar = tab_.side().selection;
    // The label has to be set before sizeHint is read, because the button's width depends on it.
    // Without a selection the label is emptied.
    trash_->setLabel(bar ? bar->buttonText : QString());
    const QSize b = trash_->sizeHint();
    // Right-aligned and centred in the space below the top padding, so it must be called again
    // when the widget's size or the label changes.
    trash_->setGeometry(width() - b.width(), int(paddingAbove + (height() - paddingAbove - b.height()) / 2), b.width(),
                        b.height());
}

void MapSelectionView::paintEvent(QPaintEvent*) {
    const std::optional<MapSelectionBar>& bar = tab_.side().selection;
    if (!bar) return;
    // The comparison keeps ordinary paints from moving the button, which would cause further
    // events.
    if (trash_->label() != bar->buttonText) {
        // The language changed since the last layout.
        placeButton();
    }
    QPainter p(this);
    p.setFont(selectionFont());
    p.setPen(Palette::color(Palette::ink, this));
    // The text's area ends where the button begins, so placeButton must have run before the size
    // is drawn.
    p.drawText(QRectF(0, paddingAbove, trash_->x(), height() - paddingAbove), textFlags, bar->sizeText);
}

// Panel -----------------------------------------------------------------------------------

MapSidePanel::MapSidePanel(MapTab& tab, QWidget* parent)
    : QWidget(parent),
      tab_(tab),
      breadcrumb_(new MapBreadcrumbView(tab, this)),
      heading_(new MapHeadingView(tab, this)),
      sums_(new MapSumsView(tab, this)),
      divider_(new Divider(this)),
      list_(new MapRowList(tab)),
      scroll_(makeListScroll(list_, this)),
      lock_(new MapLockView(tab, this)),
      selection_(new MapSelectionView(tab, this)) {
    setFixedWidth(MapTab::sideWidth);
    // One step of the scroll bar moves by one row. The row height is a whole number already, so
    // the conversion loses nothing.
    scroll_->verticalScrollBar()->setSingleStep(int(list_->rowHeight()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(breadcrumb_);
    layout->addWidget(heading_);
    layout->addWidget(sums_);
    layout->addWidget(divider_);
    // Only the list gets a stretch factor, so it takes the spare height while the other pieces
    // keep their hinted heights.
    layout->addWidget(scroll_, 1);
    layout->addWidget(lock_);
    layout->addWidget(selection_);
    // Reads the tab's side data during construction, so the tab must be able to supply it before
    // it creates the panel.
    refresh();
}

void MapSidePanel::refresh() {
    const MapSide& side = tab_.side();
    // A hidden widget takes no room in the layout, so the pieces below it move up.
    breadcrumb_->setVisible(!side.crumbs.empty());
    lock_->setVisible(side.lock.has_value());
    selection_->setVisible(side.selection.has_value());
    for (QWidget* piece : std::initializer_list<QWidget*>{breadcrumb_, heading_, sums_, list_, lock_, selection_}) {
        // Both calls are needed: the first announces a changed hint to the layout, the second
        // repaints when the content changed but the size did not.
        piece->updateGeometry();
        piece->update();
    }
    // A new label does not by itself resize this piece, so resizeEvent cannot be relied on to
    // place the button again.
    selection_->placeButton();
    // The list is the scroll area's widget: its new height reaches the area this way.
    QEvent relayout(QEvent::LayoutRequest);
    // Sent, not posted, so it is handled before refresh returns and the event can live on the
    // stack.
    QCoreApplication::sendEvent(scroll_, &relayout);
}

// refresh does not reset the position itself, so a caller that wants a new folder to start at its
// first row has to call this.
void MapSidePanel::scrollToTop() { scroll_->verticalScrollBar()->setValue(0); }
