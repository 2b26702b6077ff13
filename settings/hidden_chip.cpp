/*
 * Draws a capsule button for a hidden panel item and makes the item visible again when clicked.
 * The click just changes Prefs; the chip does not remove itself. sizeHint() and paintLabel() go
 * through the same sequence of padding, plus sign, symbol and title, so a change to one must be
 * made in the other or the title no longer fits.
 */
#include "settings/hidden_chip.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "core/l10n.h"
#include "core/prefs.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/symbols.h"
#include "settings/panel_editor_model.h"

namespace {

constexpr qreal paddingX = 9;
constexpr qreal spacing = 5;
// A fixed width for the item's symbol, whatever its own, so that chips differ in width by their
// title alone.
constexpr qreal symbolFrame = 14;
constexpr qreal fontSize = 11.5;

}  // namespace

HiddenChip::HiddenChip(Prefs& prefs, PanelItem item, QWidget* parent) : PressButton(parent), prefs_(prefs), item_(item) {
    // Fixed both ways: a layout gives the chip its hint and does not stretch it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { prefs_.setVisible(item_, true); });
}

QSize HiddenChip::sizeHint() const {
    const qreal plus = Symbols::size("plus.circle.fill", fontSize).width();
    const qreal title = QFontMetricsF(Fonts::ui(fontSize)).horizontalAdvance(PanelItems::title(item_));
    // The constants sum to 42. With a plus sign 12 wide and a title of 50.3 that is 104.3, rounded
    // up to 105 so the title's last pixel is not lost.
    return QSize(int(std::ceil(paddingX + plus + spacing + symbolFrame + spacing + title + paddingX)), int(height));
}

bool HiddenChip::hitButton(const QPoint& pos) const {
    // The corners outside the capsule are not painted, so they do not take clicks either.
    return PaintRules::capsule(QRectF(rect())).contains(QPointF(pos));
}

// The title follows the language: the tooltip and the size are asked again each time.
bool HiddenChip::event(QEvent* event) {
    // Set before the base class handles the event, which shows the tooltip text it finds at that
    // moment.
    if (event->type() == QEvent::ToolTip) setToolTip(L10n::text("點一下加回面板"));
    // A translated title has another width; this makes the parent layout ask sizeHint() again.
    if (event->type() == QEvent::LanguageChange) updateGeometry();
    return PressButton::event(event);
}

void HiddenChip::paintLabel(QPainter& p, const QRectF& rect) {
    const Palette::Scheme scheme = Palette::scheme(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(PaintRules::capsule(rect), Palette::color(Palette::track, scheme));
    const QColor ink = Palette::color(Palette::ink, scheme);
    // x is the left edge of the next part and moves on by that part's width plus the gap.
    qreal x = rect.left() + paddingX;
    const qreal plus = Symbols::size("plus.circle.fill", fontSize).width();
    Symbols::draw(p, "plus.circle.fill", QRectF(x, rect.top(), plus, rect.height()), fontSize, Fonts::regular,
                  Palette::color(Palette::hot, scheme));
    x += plus + spacing;
    Symbols::draw(p, PanelEditorModel::symbol(item_), QRectF(x, rect.top(), symbolFrame, rect.height()), fontSize,
                  Fonts::regular, ink);
    x += symbolFrame + spacing;
    p.setFont(Fonts::ui(fontSize));
    p.setPen(ink);
    // The box runs to the chip's right edge, past the padding, which leaves the title some room
    // beyond its measured width.
    p.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               PanelItems::title(item_));
}
