/*
 * Turns pointer input into calls on the model and animates one tile per visible item towards the
 * frames the model returns. A press only remembers what was hit; moving far enough starts the
 * drag, during which the model may hand back a move that a timer applies later, and the release
 * ends it. sync() is where the model's state reaches the screen: it fetches the frames, retargets
 * the tweens, places the drag layer and resizes the board. Tiles live in the tile area's space, so
 * pointer positions pass through toArea() and painting is shifted by the padding.
 */
#include "settings/panel_editor.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "core/l10n.h"
#include "core/prefs.h"
#include "kit/box_blur.h"
#include "kit/fonts.h"
#include "kit/motion.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/symbols.h"
#include "kit/tween.h"

namespace {

constexpr qreal tilePadding = 9;
constexpr qreal tileSpacing = 6;
constexpr qreal iconBox = 16;
constexpr qreal hideBox = 16;
constexpr qreal tileRadius = 8;
constexpr qreal appearScale = 0.92;

// Matches the 24 by which paintTile() widens the shadow image on each side at full lift (2 * 12).
constexpr int dragLayerMargin = 24;

QFont titleFont(qreal size = 12) { return Fonts::ui(size); }

}  // namespace

// Keeps no drag state: painting goes back to the editor. The editor's destructor deletes the
// layer, so editor_ stays valid for as long as the layer exists.
class DragLayer : public QWidget {
public:
    DragLayer(PanelEditor* editor, QWidget* window) : QWidget(window), editor_(editor) {
        // The layer lies on top of the board, so mouse events have to pass through it to the
        // widgets beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        editor_->paintDragLayer(p, *this);
    }

private:
    PanelEditor* editor_;
};

// What is drawn for one item, as values that animate independently of each other. tiles_ holds
// each tile by unique_ptr, so a pointer from tileFor() survives growth of the vector, but not the
// removal of its tile in dropGoneTiles().
struct PanelEditor::Tile {
    PanelItem item;
    Tween* x;
    Tween* y;
    Tween* w;
    Tween* lift;      // 0 resting, 1 dragged: outline, scale and shadow
    Tween* presence;  // 0 gone, 1 shown: scale from 0.92 and fade
    bool leaving = false;

    Tile(QWidget* owner, PanelItem item, const QRectF& r)
        : item(item),
          x(new Tween(owner, r.x())),
          y(new Tween(owner, r.y())),
          w(new Tween(owner, r.width())),
          lift(new Tween(owner, 0)),
          presence(new Tween(owner, 0)) {}
    ~Tile() {
        // Freed by the event loop rather than at once, so a tween is not destroyed in the middle
        // of its own signal.
        for (Tween* t : {x, y, w, lift, presence}) t->deleteLater();
    }
    void moveTo(const QRectF& r, const Motion::Curve* curve) {
        x->setTarget(r.x(), curve);
        y->setTarget(r.y(), curve);
        w->setTarget(r.width(), curve);
    }
};

PanelEditor::PanelEditor(Prefs& prefs, qreal width, qreal tileH, qreal gap, QWidget* parent)
    : QWidget(parent), model_(prefs, width, tileH, gap) {
    // Without tracking, moves would arrive only while a button is down, and the open hand would
    // not appear over a tile.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&prefs, &Prefs::changed, this, [this] {
        // The end of a drag stores the order with ownChange_ set and then syncs with the settle
        // curve itself; a sync here would first start the same tiles on the spring.
        if (!ownChange_) sync(&Motion::spring());
        update();
    });
    sync(nullptr);
}

// The layer belongs to the window and would outlive the board.
PanelEditor::~PanelEditor() { delete dragLayer_; }

// The area is at least one tile high, which leaves an empty board room for its message: with tiles
// 30 high and no items the hint is 30 + 2 * 6 = 42.
QSize PanelEditor::sizeHint() const {
    const qreal h = model_.areaHeight(frames_.contentHeight);
    return QSize(int(std::ceil(model_.width() + 2 * padding)), int(std::ceil(h + 2 * padding)));
}

// A tile that is fading out does not count as its item's tile; sync() looks for those separately.
PanelEditor::Tile* PanelEditor::tileFor(PanelItem item) const {
    for (const auto& t : tiles_)
        if (t->item == item && !t->leaving) return t.get();
    return nullptr;
}

std::optional<QRectF> PanelEditor::tileRect(PanelItem item) const {
    if (Tile* t = tileFor(item)) return currentRect(*t);
    return std::nullopt;
}

QRectF PanelEditor::currentRect(const Tile& tile) const {
    return QRectF(tile.x->value(), tile.y->value(), tile.w->value(), model_.tileH());
}

// Brings tiles_ in line with the visible order: listed items get new targets, missing ones get a
// tile, and tiles no longer listed start to fade out. It only sets targets, so it may run again
// while earlier movements are still under way, as it does on every move of a drag.
void PanelEditor::sync(const Motion::Curve* curve) {
    const QList<PanelItem> order = model_.visibleOrder();
    frames_ = model_.tileFrames(order);
    const std::optional<PanelItem> dragged = model_.dragItem();
    for (qsizetype i = 0; i < order.size(); ++i) {
        const PanelItem item = order[i];
        QRectF target = frames_.rects[i];
        const bool isDragged = dragged == item;
        if (isDragged) {
            // The dragged tile keeps its size and follows the pointer exactly.
            target = QRectF(0, 0, model_.dragSize().width(), model_.tileH());
            target.moveCenter(model_.dragCenter());
        }
        Tile* tile = tileFor(item);
        if (!tile) {
            // A tile of this item that is still fading out is taken back, so an item hidden and
            // soon shown again does not get two tiles.
            auto gone = std::find_if(tiles_.begin(), tiles_.end(), [&](const auto& t) { return t->item == item; });
            if (gone != tiles_.end()) {
                tile = gone->get();
                tile->leaving = false;
            } else {
                // A new tile starts at its target, so it appears in place instead of sliding in
                // from elsewhere.
                tiles_.push_back(std::make_unique<Tile>(this, item, target));
                tile = tiles_.back().get();
                // The removal waits for another turn of the event loop, because it may destroy the
                // tile whose tween is just reporting its end.
                connect(tile->presence, &Tween::finished, this, [this] { QTimer::singleShot(0, this, [this] { dropGoneTiles(); }); });
            }
            tile->presence->setTarget(1, curve ? &Motion::spring() : nullptr);
        }
        tile->moveTo(target, isDragged ? nullptr : curve);
        tile->lift->setTarget(isDragged ? 1 : 0, &Motion::press());
    }
    for (const auto& t : tiles_) {
        if (order.contains(t->item)) continue;
        // The tile stays in tiles_ and is still painted until its presence reaches 0; from here on
        // it takes no clicks.
        t->leaving = true;
        t->presence->setTarget(0, curve ? &Motion::spring() : nullptr);
    }
    placeDragLayer();
    const QSize hint = sizeHint();
    // sync() runs on every move of a drag, so the layout is only disturbed when the height or
    // width really differs.
    if (size() != hint) {
        setFixedSize(hint);
        updateGeometry();
    }
    update();
}

// The layer is created on the first drag and hidden between drags. A board that is itself the
// window has nothing to lay it over; paintEvent() then draws the dragged tile.
void PanelEditor::placeDragLayer() {
    QWidget* win = window();
    if (!model_.dragging() || win == this) {
        if (dragLayer_) dragLayer_->hide();
        return;
    }
    // The layer is the window's child and may be deleted with it; the QPointer is then null and a
    // new layer is made when needed.
    if (!dragLayer_) dragLayer_ = new DragLayer(this, win);
    const QRect board(mapTo(win, QPoint(0, 0)), size());
    const int m = dragLayerMargin;
    // Clipped to the window: a board at (10, 40) would give a layer at (-14, 16), which becomes
    // (0, 16).
    dragLayer_->setGeometry(board.adjusted(-m, -m, m, m) & win->rect());
    dragLayer_->raise();
    dragLayer_->show();
    dragLayer_->update();
}

void PanelEditor::paintDragLayer(QPainter& p, const QWidget& layer) {
    const std::optional<PanelItem> dragged = model_.dragItem();
    Tile* tile = dragged ? tileFor(*dragged) : nullptr;
    if (!tile) return;
    p.setRenderHint(QPainter::Antialiasing);
    // Clipping may have moved the layer's corner, so the shift uses its real position. For the
    // board at (10, 40) with its layer at (0, 16), the tile area starts at (10 - 0 + 6, 40 - 16 +
    // 6) = (16, 30).
    p.translate(QPointF(mapTo(window(), QPoint(0, 0)) - layer.pos()) + QPointF(padding, padding));
    paintTile(p, *tile);
}

void PanelEditor::dropGoneTiles() {
    // finished() also comes at the end of an appearance, and a tile may have been taken back since
    // the call was queued, so only a tile still leaving and fully faded is removed.
    std::erase_if(tiles_, [](const auto& t) { return t->leaving && !t->presence->running() && t->presence->value() <= 0; });
    update();
}

// A timer is not cancelled when the target changes or the drag ends. Its token no longer matches
// by then, and applyPendingMove() turns it down.
void PanelEditor::schedule(const ScheduledMove& move) {
    QTimer::singleShot(PanelEditorModel::moveDelayMs, this, [this, move] {
        if (model_.applyPendingMove(move.token, move.item, move.to)) sync(&Motion::settle());
    });
}

QRectF PanelEditor::hideButtonRect(const QRectF& tile) const {
    return QRectF(tile.right() - tilePadding - hideBox, tile.center().y() - hideBox / 2, hideBox, hideBox);
}

// The dragged tile is tried first because it is drawn above the others, and it never reports its
// hide button. Tiles that are fading out are passed over.
PanelEditor::Tile* PanelEditor::tileAt(QPointF areaPos, bool* onHide) const {
    if (onHide) *onHide = false;
    const std::optional<PanelItem> dragged = model_.dragItem();
    if (dragged)
        if (Tile* t = tileFor(*dragged); t && currentRect(*t).contains(areaPos)) return t;
    for (const auto& t : tiles_) {
        if (t->leaving || t->item == dragged) continue;
        const QRectF r = currentRect(*t);
        if (!r.contains(areaPos)) continue;
        // The button reacts 3 beyond its drawn box on each side, so 22 by 22 for a box of 16.
        if (onHide) *onHide = hideButtonRect(r).adjusted(-3, -3, 3, 3).contains(areaPos);
        return t.get();
    }
    return nullptr;
}

void PanelEditor::setBoardCursor(Qt::CursorShape shape) {
    if (cursor().shape() != shape) setCursor(shape);
}

bool PanelEditor::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        bool onHide = false;
        const Tile* tile = model_.dragging() ? nullptr : tileAt(toArea(help->pos()), &onHide);
        if (!tile) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        QToolTip::showText(help->globalPos(), L10n::text(onHide ? "隱藏" : "拖曳調整順序"), this);
        return true;
    }
    return QWidget::event(event);
}

void PanelEditor::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || model_.dragging()) return;
    const QPointF p = toArea(event->position());
    bool onHide = false;
    Tile* tile = tileAt(p, &onHide);
    if (!tile) return;
    // A press on the hide button never starts a drag; it waits for a release on the same button.
    if (onHide) hidePressed_ = tile->item;
    else press_ = Press{tile->item, p};
}

void PanelEditor::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = toArea(event->position());
    if (press_ && (event->buttons() & Qt::LeftButton)) {
        // The distance matters only until the drag has begun; after that the tile can be brought
        // back to where it started.
        if (!model_.dragging() && QLineF(press_->start, p).length() < PanelEditorModel::minDragDistance) return;
        const bool first = !model_.dragging();
        // On the first call frames_ still holds the resting layout, from which the model takes the
        // tile's size and the point where it was grabbed.
        const std::optional<ScheduledMove> move = model_.dragChanged(press_->item, press_->start, p, frames_);
        if (first) setBoardCursor(Qt::ClosedHandCursor);
        if (move) schedule(*move);
        // Must follow dragChanged(), which sets the centre that the dragged tile is placed at.
        sync(&Motion::settle());
        update();
        return;
    }
    if (!model_.dragging()) setBoardCursor(tileAt(p) ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void PanelEditor::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF p = toArea(event->position());
    if (hidePressed_) {
        const PanelItem item = *hidePressed_;
        hidePressed_.reset();
        bool onHide = false;
        const Tile* tile = tileAt(p, &onHide);
        // Sliding off the button before the release cancels the hiding.
        if (tile && onHide && tile->item == item) model_.prefs().setVisible(item, false);
        return;
    }
    press_.reset();
    if (!model_.dragging()) return;
    ownChange_ = true;
    model_.dragEnded();
    ownChange_ = false;
    // The model is idle by now, so this sends the tile to its slot, takes back its lift and hides
    // the layer.
    sync(&Motion::settle());
    setBoardCursor(Qt::OpenHandCursor);
    update();
}

void PanelEditor::leaveEvent(QEvent* event) {
    if (!model_.dragging()) setBoardCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}

void PanelEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette::Scheme scheme = Palette::scheme(this);
    p.fillPath(PaintRules::roundedRect(rect(), 12), Palette::color(Palette::bg, scheme));
    p.translate(padding, padding);
    if (frames_.items.isEmpty()) {
        p.setFont(Fonts::ui(11));
        p.setPen(Palette::color(Palette::ink3, scheme));
        // A longer translation wraps to a second line, which the tile's height holds.
        p.drawText(QRectF(0, 0, model_.width(), model_.tileH()), Qt::AlignCenter | Qt::TextWordWrap,
                   L10n::text("面板是空的"));
    }
    const std::optional<PanelItem> dragged = model_.dragItem();
    for (const auto& t : tiles_)
        if (t->item != dragged || t->leaving) paintTile(p, *t);
    // While the layer is shown it draws the dragged tile; otherwise the board draws it last, above
    // the rest.
    const bool onLayer = dragLayer_ && !dragLayer_->isHidden();
    if (dragged && !onLayer)
        if (Tile* t = tileFor(*dragged)) paintTile(p, *t);
}

// Expects a painter already shifted to the tile area, since both the board and the drag layer call
// it.
void PanelEditor::paintTile(QPainter& p, const Tile& tile) {
    const Palette::Scheme scheme = Palette::scheme(this);
    const QRectF r = currentRect(tile);
    const qreal lift = tile.lift->value();
    const qreal presence = std::clamp<qreal>(tile.presence->value(), 0, 1);
    if (presence <= 0 || r.width() <= 0) return;
    // A tile at half presence is drawn at 0.96 of its size, a shown and fully lifted one at 1.06.
    const qreal scale = (appearScale + (1 - appearScale) * presence) * (1 + 0.06 * lift);

    p.save();
    p.setOpacity(presence);
    // Moves the origin to the centre and back, so the tile scales about its middle rather than the
    // area's corner.
    p.translate(r.center());
    p.scale(scale, scale);
    p.translate(-r.center());

    const QPainterPath shape = PaintRules::roundedRect(r, tileRadius);
    if (lift > 0.001) {
        // A blurred black copy of the tile, offset downwards.
        const qreal radius = 12 * lift;
        const qreal dpr = p.device()->devicePixelRatioF();
        const QRectF area = r.adjusted(-2 * radius, -2 * radius, 2 * radius, 2 * radius);
        // Sized in device pixels to stay sharp: a tile of 200 by 30 at full lift covers 248 by 78,
        // which at a ratio of 2 is an image of 496 by 156.
        QImage shadow((area.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(dpr);
        shadow.fill(Qt::transparent);
        {
            QPainter s(&shadow);
            s.setRenderHint(QPainter::Antialiasing);
            s.fillPath(PaintRules::roundedRect(r.translated(-area.topLeft()), tileRadius), QColor(0, 0, 0, int(255 * 0.28 * lift)));
        }
        // The blur works on the image's pixels, so the radius is multiplied by the device ratio.
        boxBlur(shadow, radius * dpr / 2);
        p.drawImage(area.topLeft() + QPointF(0, 5 * lift), shadow);
    }
    p.fillPath(shape, Palette::color(Palette::card, scheme));
    const QColor resting = Palette::color(Palette::cardLine, scheme);
    const QColor hot = PaintRules::withOpacity(Palette::color(Palette::hot, scheme), 0.7);
    p.strokePath(shape, PaintRules::pen(PaintRules::mix(resting, hot, lift), 1.0 + 0.2 * lift));

    const QColor ink = Palette::color(Palette::ink, scheme);
    const QRectF icon(r.left() + tilePadding, r.top(), iconBox, r.height());
    Symbols::draw(p, PanelEditorModel::symbol(tile.item), icon, 12, Fonts::medium, ink);
    const QRectF hide = hideButtonRect(r);
    const qreal titleLeft = icon.right() + tileSpacing;
    // In a tile 150 wide the title starts at 9 + 16 + 6 = 31 and the button at 125, which leaves
    // 125 - 6 - 31 = 88. A very narrow tile gets 0 instead of a negative width.
    const qreal room = std::max<qreal>(0, hide.left() - tileSpacing - titleLeft);
    const QString title = PanelItems::title(tile.item);
    // The title shrinks to 0.8 of its size before it is cut.
    const QFont font = Fonts::shrunkToFit(titleFont(), title, room, 0.8);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(QRectF(titleLeft, r.top(), room, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(title, Qt::ElideRight, room));
    // setOpacity() replaces the earlier value, so presence is multiplied in again; the button
    // fades out as the tile lifts.
    p.setOpacity(presence * (1 - lift));
    Symbols::draw(p, "minus.circle.fill", hide, 13, Fonts::regular, Palette::color(Palette::ink3, scheme));
    p.restore();
}
