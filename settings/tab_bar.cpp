/*
 * Lays out and paints a centred row of titles with an underline, and turns left clicks into
 * selection changes. tabRects() works out the geometry afresh from the font metrics, the width and
 * tab_, so painting, hit testing and the underline share one layout and nothing cached can go
 * stale. setTab changes the selection at once, while the tween holds the underline's place as a
 * fractional tab index that underlineRect() turns into a rectangle.
 */
#include "settings/tab_bar.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "kit/fonts.h"
#include "kit/motion.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/tween.h"
#include "settings/settings_model.h"

namespace {

QFont titleFont(bool selected) { return Fonts::ui(12.5, selected ? Fonts::semibold : Fonts::regular); }

}  // namespace

TabBar::TabBar(int tab, QWidget* parent) : QWidget(parent), tab_(tab), slide_(new Tween(this, tab)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TabBar::setTab(int tab) {
    tab_ = tab;
    slide_->setTarget(tab, &Motion::spring());
    update();
}

qreal TabBar::titleHeight() const { return std::ceil(QFontMetricsF(titleFont(true)).height()); }

qreal TabBar::titleSpacing() const {
    // Measured with every title semibold, so that the spacing stays put when the selection moves.
    const QStringList titles = tabTitles();
    // A single title has no gap, and the division below would be by zero.
    if (titles.size() < 2) return spacing;
    qreal widest = 0;
    for (const QString& t : titles) widest += std::ceil(QFontMetricsF(titleFont(true)).horizontalAdvance(t));
    const qreal room = width() - 2 * sideRoom - widest;
    // At 320 wide, four titles totalling 260 leave 320 - 12 - 260 = 48, so 16 for each of the
    // three gaps. Titles of 200 would give 36, held at 22; titles of 290 would give 6, raised to
    // 10.
    return std::clamp(std::floor(room / (titles.size() - 1)), minSpacing, spacing);
}

QList<QRectF> TabBar::tabRects() const {
    const QStringList titles = tabTitles();
    QList<qreal> widths;
    qreal total = 0;
    for (int i = 0; i < titles.size(); ++i) {
        // Each title is measured in the weight it is painted with, so the selected one is wider
        // and the row is centred again when the selection moves.
        widths << std::ceil(QFontMetricsF(titleFont(i == tab_)).horizontalAdvance(titles[i]));
        total += widths.back();
    }
    const qreal gap = titleSpacing();
    total += gap * (titles.size() - 1);
    // With widths rounded up and whole gaps, rounding the start puts every title on a whole
    // coordinate.
    qreal x = std::round((width() - total) / 2);
    const qreal h = titleHeight() + titleUnderlineSpacing + underlineHeight;
    QList<QRectF> rects;
    for (qreal w : widths) {
        rects << QRectF(x, topPadding, w, h);
        x += w + gap;
    }
    return rects;
}

std::optional<QRectF> TabBar::underlineRect() const {
    const QList<QRectF> rects = tabRects();
    // This also covers an empty title list, for which the clamp below would have an upper bound
    // under its lower one.
    if (tab_ < 0 || tab_ >= rects.size()) return std::nullopt;
    // Between two tabs the underline takes the place and width in between.
    const qreal at = std::clamp<qreal>(slide_->value(), 0, rects.size() - 1);
    const int a = int(std::floor(at));
    // At 1.25, a is 1, b is 2 and t is 0.25: a quarter of the way from tab 1 to tab 2. On the last
    // tab b equals a, which keeps the index in range.
    const int b = std::min<int>(a + 1, int(rects.size()) - 1);
    const qreal t = at - a;
    const qreal left = rects[a].left() + (rects[b].left() - rects[a].left()) * t;
    const qreal w = rects[a].width() + (rects[b].width() - rects[a].width()) * t;
    return QRectF(left, rects[a].bottom() - underlineHeight, w, underlineHeight);
}

QSize TabBar::sizeHint() const {
    return QSize(320, int(std::ceil(topPadding + titleHeight() + titleUnderlineSpacing + underlineHeight)));
}

void TabBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QList<QRectF> rects = tabRects();
    for (int i = 0; i < rects.size(); ++i) {
        if (!rects[i].contains(event->position())) continue;
        // The selection is updated before the callback, so the callback already sees the new
        // tab(). Releases in the gaps between titles hit no rectangle and do nothing.
        setTab(i);
        if (onClick_) onClick_(i);
        return;
    }
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette::Scheme scheme = Palette::scheme(this);
    const QStringList titles = tabTitles();
    const QList<QRectF> rects = tabRects();
    for (int i = 0; i < rects.size(); ++i) {
        const bool selected = i == tab_;
        p.setFont(titleFont(selected));
        p.setPen(Palette::color(selected ? Palette::ink : Palette::ink2, scheme));
        p.drawText(QRectF(rects[i].left(), rects[i].top(), rects[i].width(), titleHeight()),
                   Qt::AlignCenter | Qt::TextSingleLine, titles[i]);
    }
    if (auto line = underlineRect()) p.fillPath(PaintRules::capsule(*line), Palette::color(Palette::hot, scheme));
}
