#include "spacewindow/map_side_panel.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "core/l10n.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/symbols.h"
#include "spacewindow/map_tab.h"
#include "spacewindow/node_menu.h"
#include "spacewindow/safe_tag.h"
#include "spacewindow/space_model.h"
#include "spacewindow/symbol_chip_button.h"

namespace {

// Fonts of the side panel, by the design's sizes.
QFont crumbFont(bool last) { return Fonts::ui(12.5, last ? Fonts::semibold : Fonts::regular); }
QFont figureFont(bool volume) { return Fonts::ui(volume ? 46 : 40, Fonts::light, true); }
QFont unitFont() { return Fonts::ui(16); }
QFont captionFont() { return Fonts::ui(11.5); }
QFont sumFont() { return Fonts::ui(12.5, Fonts::semibold, true); }
QFont emptySumFont() { return Fonts::ui(4); }
QFont rowFont() { return Fonts::ui(12.5); }
QFont rowSizeFont() { return Fonts::ui(12, Fonts::regular, true); }
QFont lockFont() { return Fonts::ui(10.5); }
QFont selectionFont() { return Fonts::ui(12, Fonts::semibold, true); }

constexpr qreal sumSymbolSize = 12.5;
constexpr qreal tickSymbolSize = 12;
constexpr qreal lockSymbolSize = 10.5;
constexpr qreal captionGap = 2;
constexpr qreal unitGap = 4;
constexpr qreal labelGap = 4;  // between a label's symbol and its text
constexpr qreal rowLine = 0.5;

constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;

qreal advance(const QFont& font, const QString& text) { return std::ceil(QFontMetricsF(font).horizontalAdvance(text)); }

// A symbol followed by a text in one colour, vertically centred in `rect`; returns the width used.
qreal paintLabel(QPainter& p, const QRectF& rect, std::string_view symbol, qreal symbolSize, QFont::Weight weight,
                 const QFont& font, const QString& text, const QColor& color) {
    const QSizeF s = Symbols::size(symbol, symbolSize, weight);
    Symbols::draw(p, symbol, QRectF(rect.left(), rect.top(), s.width(), rect.height()), symbolSize, weight, color);
    const qreal x = rect.left() + s.width() + labelGap;
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(x, rect.top(), std::max(0.0, rect.right() - x), rect.height()), textFlags,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, rect.right() - x)));
    return s.width() + labelGap + advance(font, text);
}

qreal labelWidth(std::string_view symbol, qreal symbolSize, QFont::Weight weight, const QFont& font, const QString& text) {
    return Symbols::size(symbol, symbolSize, weight).width() + labelGap + advance(font, text);
}

// Widths for texts that share `room`: each keeps its own width when it fits its
// fair share, and the longer ones split what is left.
std::vector<qreal> shareWidths(const std::vector<qreal>& wanted, qreal room) {
    std::vector<qreal> out = wanted;
    if (std::accumulate(wanted.begin(), wanted.end(), 0.0) <= room) return out;
    std::vector<size_t> order(wanted.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return wanted[a] < wanted[b]; });
    room = std::max(0.0, room);
    for (size_t k = 0; k < order.size(); ++k) {
        const qreal share = room / qreal(order.size() - k);
        if (wanted[order[k]] <= share) {
            room -= wanted[order[k]];
            continue;
        }
        for (size_t rest = k; rest < order.size(); ++rest) out[order[rest]] = share;
        break;
    }
    return out;
}

}  // namespace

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
    return std::max<qreal>(back_->sizeHint().height(), QFontMetricsF(crumbFont(true)).height());
}

QSize MapBreadcrumbView::sizeHint() const {
    return QSize(MapTab::sideWidth, int(std::ceil(lineHeight() + paddingBelow)));
}

void MapBreadcrumbView::resizeEvent(QResizeEvent*) {
    const QSize b = back_->sizeHint();
    back_->setGeometry(0, int((lineHeight() - b.height()) / 2), b.width(), b.height());
}

std::vector<QRectF> MapBreadcrumbView::crumbRects() {
    const std::vector<MapCrumb>& crumbs = tab_.side().crumbs;
    std::vector<QRectF> rects;
    if (crumbs.empty()) return rects;
    const qreal separator = advance(crumbFont(false), QStringLiteral("›"));
    std::vector<qreal> wanted;
    for (const MapCrumb& c : crumbs) wanted.push_back(advance(crumbFont(!c.goTo), c.text));
    const qreal start = back_->sizeHint().width() + spacing;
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
            const QRectF sep(rects[i - 1].right() + spacing, r.top(), r.left() - spacing - rects[i - 1].right() - spacing,
                             r.height());
            p.drawText(sep, Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("›"));
        }
        const bool last = !crumbs[i].goTo;
        p.setFont(crumbFont(last));
        p.setPen(Palette::color(last ? Palette::ink : Palette::ink2, this));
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
    if (event->button() == Qt::LeftButton) pressed_ = clickableAt(event->position());
}

void MapBreadcrumbView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const std::optional<size_t> pressed = std::exchange(pressed_, std::nullopt);
    if (!pressed || clickableAt(event->position()) != pressed) return;
    tab_.model().goTo(*tab_.side().crumbs[*pressed].goTo);
}

// Heading ---------------------------------------------------------------------------------

MapHeadingView::MapHeadingView(MapTab& tab, QWidget* parent) : MapSidePiece(tab, parent) {}

QSize MapHeadingView::sizeHint() const {
    const MapHeading& h = tab_.side().heading;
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
    p.drawText(QPointF(0, figure.ascent()), h.figure);
    if (h.unit) {
        // On the figure's baseline.
        p.setFont(unitFont());
        p.setPen(Palette::color(Palette::ink2, this));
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
    const qreal line = empty ? QFontMetricsF(emptySumFont()).height()
                             : std::max(QFontMetricsF(sumFont()).height(), Symbols::size("trash", sumSymbolSize, Fonts::semibold).height());
    return QSize(MapTab::sideWidth, int(std::ceil(line + 2 * padding)));
}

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
        if (!rects[i].contains(help->pos())) continue;
        QToolTip::showText(help->globalPos(), labels[i].tooltip, this, rects[i].toAlignedRect());
        return true;
    }
    QToolTip::hideText();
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

// Rows ------------------------------------------------------------------------------------

namespace {

struct TickLook {
    std::string_view symbol;  // empty: nothing drawn
    Palette::Role color = Palette::ink3;
};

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

bool tickable(const MapRow& row) { return row.slot != MapTickSlot::icon && row.slot != MapTickSlot::empty; }

}  // namespace

MapRowList::MapRowList(MapTab& tab, QWidget* parent) : MapSidePiece(tab, parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

qreal MapRowList::rowHeight() {
    const qreal content = std::max({QFontMetricsF(rowFont()).height(), QFontMetricsF(rowSizeFont()).height(),
                                    Symbols::size("square", tickSymbolSize).height()});
    return std::ceil(content + 2 * padding);
}

QSize MapRowList::sizeHint() const {
    return QSize(MapTab::sideWidth, int(rowHeight() * qreal(tab_.side().rows.size())));
}

QRectF MapRowList::rowRect(int row) const { return QRectF(0, row * rowHeight(), width(), rowHeight()); }

QRectF MapRowList::tickRect(int row) const {
    const QRectF r = rowRect(row).adjusted(padding, padding, -padding, -padding);
    return QRectF(r.left(), r.top(), tickWidth, r.height());
}

std::optional<int> MapRowList::rowAt(QPointF point) const {
    if (point.y() < 0 || point.x() < 0 || point.x() >= width()) return std::nullopt;
    const int row = int(point.y() / rowHeight());
    if (row >= int(tab_.side().rows.size())) return std::nullopt;
    return row;
}

bool MapRowList::event(QEvent* event) {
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
        if (!tickable(r) && icon.adjusted(-0.5, -0.5, 0.5, 0.5).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), L10n::text(safeIconStyle(r.verdict).labelKey), this, icon.toAlignedRect());
            return true;
        }
    }
    QToolTip::hideText();
    event->ignore();
    return true;
}

void MapRowList::paintEvent(QPaintEvent* event) {
    const std::vector<MapRow>& rows = tab_.side().rows;
    if (rows.empty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal h = rowHeight();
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
        p.fillRect(QRectF(r.left(), r.bottom() - rowLine, r.width(), rowLine), track);

        const QRectF content = r.adjusted(padding, padding, -padding, -padding);
        const TickLook look = tickLook(row);
        if (!look.symbol.empty())
            Symbols::draw(p, look.symbol, tickRect(i), tickSymbolSize, Fonts::regular, Palette::color(look.color, this));

        const qreal sizeWidth = advance(sizeFont, row.sizeText);
        p.setFont(sizeFont);
        p.setPen(ink2);
        p.drawText(QRectF(content.right() - sizeWidth, content.top(), sizeWidth, content.height()), textFlags, row.sizeText);

        const qreal nameLeft = content.left() + tickWidth + spacing;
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
    pressedTick_ = pressedRow_ && tickable(tab_.side().rows[size_t(*pressedRow_)]) &&
                   tickRect(*pressedRow_).contains(event->position());
}

void MapRowList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return MapSidePiece::mouseReleaseEvent(event);
    const std::optional<int> pressed = std::exchange(pressedRow_, std::nullopt);
    const std::optional<int> row = rowAt(event->position());
    if (!pressed || row != pressed) return;
    const SpaceNodePtr node = tab_.side().rows[size_t(*row)].node;
    if (pressedTick_) {
        if (tickRect(*row).contains(event->position())) mapToggleTick(tab_.model(), node);
        return;
    }
    MapTab::open(tab_.model(), node);
}

void MapRowList::contextMenuEvent(QContextMenuEvent* event) {
    const std::optional<int> row = rowAt(event->pos());
    if (!row) return event->ignore();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    NodeMenu::fill(*menu, tab_.model(), tab_.side().rows[size_t(*row)].node);
    if (menu->isEmpty()) {
        delete menu;
        return event->ignore();
    }
    menu->popup(event->globalPos());
    event->accept();
}

// Scroll indicator ------------------------------------------------------------------------

namespace {
constexpr qreal thumbMin = 20;
constexpr qreal thumbInset = 1.5;
}  // namespace

ThinScrollBar::ThinScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setFixedWidth(sizeHint().width());
}

QRectF ThinScrollBar::thumbRect() const {
    const qreal range = maximum() - minimum();
    if (range <= 0) return {};
    const qreal length = std::max(thumbMin, height() * pageStep() / (range + pageStep()));
    const qreal top = (value() - minimum()) / range * (height() - length);
    return QRectF(thumbInset, top, width() - 2 * thumbInset, length);
}

void ThinScrollBar::paintEvent(QPaintEvent*) {
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(PaintRules::capsule(thumb), Palette::color(Palette::ink3, this));
}

void ThinScrollBar::mousePressEvent(QMouseEvent* event) {
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty() || event->button() != Qt::LeftButton) return;
    const qreal y = event->position().y();
    if (thumb.contains(QPointF(thumb.center().x(), y))) grab_ = y - thumb.top();
    else setValue(value() + (y < thumb.top() ? -pageStep() : pageStep()));
}

void ThinScrollBar::mouseMoveEvent(QMouseEvent* event) {
    const QRectF thumb = thumbRect();
    if (!grab_ || thumb.isEmpty() || height() <= thumb.height()) return;
    const qreal top = event->position().y() - *grab_;
    setValue(minimum() + int(std::round(top / (height() - thumb.height()) * (maximum() - minimum()))));
}

void ThinScrollBar::mouseReleaseEvent(QMouseEvent*) { grab_.reset(); }

// Lock notice -----------------------------------------------------------------------------

MapLockView::MapLockView(MapTab& tab, QWidget* parent) : MapSidePiece(tab, parent) {}

QSize MapLockView::sizeHint() const {
    const qreal line = std::max(QFontMetricsF(lockFont()).height(), Symbols::size("lock", lockSymbolSize).height());
    return QSize(MapTab::sideWidth, int(std::ceil(paddingAbove + line)));
}

bool MapLockView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return MapSidePiece::event(event);
    const std::optional<MapLockNotice>& lock = tab_.side().lock;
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
    paintLabel(p, QRectF(0, paddingAbove, width(), height() - paddingAbove), "lock", lockSymbolSize, Fonts::regular,
               lockFont(), lock->text, Palette::color(Palette::ink3, this));
}

// Selection bar ---------------------------------------------------------------------------

MapSelectionView::MapSelectionView(MapTab& tab, QWidget* parent)
    : MapSidePiece(tab, parent), trash_(new SymbolChipButton("trash", QString(), this)) {
    connect(trash_, &QAbstractButton::clicked, this, [this] { tab_.trashTicked(); });
}

QSize MapSelectionView::sizeHint() const {
    const qreal line = std::max<qreal>(QFontMetricsF(selectionFont()).height(), trash_->sizeHint().height());
    return QSize(MapTab::sideWidth, int(std::ceil(paddingAbove + line)));
}

void MapSelectionView::resizeEvent(QResizeEvent*) { placeButton(); }

void MapSelectionView::placeButton() {
    const std::optional<MapSelectionBar>& bar = tab_.side().selection;
    trash_->setLabel(bar ? bar->buttonText : QString());
    const QSize b = trash_->sizeHint();
    trash_->setGeometry(width() - b.width(), int(paddingAbove + (height() - paddingAbove - b.height()) / 2), b.width(),
                        b.height());
}

void MapSelectionView::paintEvent(QPaintEvent*) {
    const std::optional<MapSelectionBar>& bar = tab_.side().selection;
    if (!bar) return;
    if (trash_->label() != bar->buttonText) {
        // The language changed since the last layout.
        placeButton();
    }
    QPainter p(this);
    p.setFont(selectionFont());
    p.setPen(Palette::color(Palette::ink, this));
    p.drawText(QRectF(0, paddingAbove, trash_->x(), height() - paddingAbove), textFlags, bar->sizeText);
}

// Panel -----------------------------------------------------------------------------------

namespace {

class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::color(Palette::track, this)); }
};

}  // namespace

MapSidePanel::MapSidePanel(MapTab& tab, QWidget* parent)
    : QWidget(parent),
      tab_(tab),
      breadcrumb_(new MapBreadcrumbView(tab, this)),
      heading_(new MapHeadingView(tab, this)),
      sums_(new MapSumsView(tab, this)),
      divider_(new Divider(this)),
      list_(new MapRowList(tab)),
      scroll_(new QScrollArea(this)),
      lock_(new MapLockView(tab, this)),
      selection_(new MapSelectionView(tab, this)) {
    setFixedWidth(MapTab::sideWidth);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBar(new ThinScrollBar);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    scroll_->setWidget(list_);
    list_->setAutoFillBackground(false);  // setWidget turned it on
    scroll_->verticalScrollBar()->setSingleStep(int(MapRowList::rowHeight()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(breadcrumb_);
    layout->addWidget(heading_);
    layout->addWidget(sums_);
    layout->addWidget(divider_);
    layout->addWidget(scroll_, 1);
    layout->addWidget(lock_);
    layout->addWidget(selection_);
    refresh();
}

void MapSidePanel::refresh() {
    const MapSide& side = tab_.side();
    breadcrumb_->setVisible(!side.crumbs.empty());
    lock_->setVisible(side.lock.has_value());
    selection_->setVisible(side.selection.has_value());
    for (QWidget* piece : std::initializer_list<QWidget*>{breadcrumb_, heading_, sums_, list_, lock_, selection_}) {
        piece->updateGeometry();
        piece->update();
    }
    selection_->placeButton();
    // The list is the scroll area's widget: its new height reaches the area this way.
    QEvent relayout(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll_, &relayout);
}

void MapSidePanel::scrollToTop() { scroll_->verticalScrollBar()->setValue(0); }
