/*
 * Draws the network tile's rates and the fan tile's speeds, status line and mode pill. Each
 * setModel compares the new model with the one held and returns if they are equal; otherwise it
 * stores it and asks for a repaint. FanTile first saves the outgoing status and pill word and
 * starts two tweens, one for each. Painting reads the tweens' values to blend old and new, so the
 * saved texts must belong to the model that was replaced.
 */
#include "panel/net_fan_views.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "kit/block.h"
#include "kit/blur_text.h"
#include "kit/fonts.h"
#include "kit/motion.h"
#include "kit/paint_rules.h"
#include "kit/symbols.h"
#include "kit/tween.h"

namespace {

QFont rateFont() { return Fonts::ui(13.5, Fonts::semibold, true); }
constexpr qreal arrowSize = 9.5;  // bold
QFont speedFont() { return Fonts::ui(13.5, Fonts::semibold, true); }
QFont unitFont() { return Fonts::ui(10); }
QFont statusFont() { return Fonts::ui(10.5); }
QFont pillFont() { return Fonts::ui(10.5, Fonts::semibold); }

constexpr qreal lineSpacing = 3;  // between the two rate lines
constexpr qreal arrowGap = 5;     // between an arrow and its rate
constexpr qreal unitGap = 3;      // between the speeds and "rpm"
constexpr qreal pillInset = 8;    // from the tile's top and trailing edge
constexpr qreal pillPadX = 7, pillPadY = 2;

// Ease-out over 0.16 s: a new status line.
const Motion::Curve& statusCurve() {
    // Static, so the address given to the tween stays valid after the call.
    static const Motion::Curve c{Motion::fade().easing, 160};
    return c;
}

// Whole points, so that the rows add up to the same height in the size hints and in painting.
qreal lineHeight(const QFont& font) { return std::ceil(QFontMetricsF(font).height()); }

// A symbol of text size `size` standing on `baseline` at `x`, centred on the
// capitals of `font`; returns its width.
qreal paintSymbolOnBaseline(QPainter& p, const QString& name, qreal size, QFont::Weight weight, qreal x,
                            qreal baseline, const QFont& font, const QColor& color) {
    // With the baseline at 20, capitals 10 high and a box of 12, the symbol's top is 20 - 5 - 6 =
    // 9; symbol and capitals then share the middle at 15.
    const QSizeF box = Symbols::size(name.toStdString(), size, weight);
    const qreal cap = QFontMetricsF(font).capHeight();
    Symbols::draw(p, name.toStdString(), QRectF(x, baseline - cap / 2 - box.height() / 2, box.width(), box.height()),
                  size, weight, color);
    return box.width();
}

}  // namespace

// The two rate lines, down first, each an arrow and a rate on one baseline.
class NetworkTile::Lines final : public QWidget {
public:
    explicit Lines(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed); }
    void setLines(const QList<NetworkLine>& lines) {
        lines_ = lines;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override {
        // Two lines of 17 give 2 × 17 + 3 = 37. The max keeps an empty list at 0 rather than a
        // negative gap.
        const qreal h = lines_.size() * lineHeight(rateFont()) + std::max<qsizetype>(0, lines_.size() - 1) * lineSpacing;
        return QSize(100, int(std::ceil(h)));
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF m(rateFont());
        qreal top = 0;
        for (const NetworkLine& line : lines_) {
            const qreal baseline = top + m.ascent();
            const qreal w = paintSymbolOnBaseline(p, line.symbol, arrowSize, Fonts::bold, 0, baseline, rateFont(),
                                                  Palette::color(Palette::ink2, this));
            p.setFont(rateFont());
            p.setPen(Palette::color(Palette::ink, this));
            // Starts after the arrow's own width, so arrows of different widths would set their
            // rates at different x.
            const qreal x = w + arrowGap;
            p.drawText(QPointF(x, baseline), m.elidedText(line.rate, Qt::ElideRight, width() - x));
            top += lineHeight(rateFont()) + lineSpacing;
        }
    }

private:
    QList<NetworkLine> lines_;
};

NetworkTile::NetworkTile(QWidget* parent) : PanelBlock(QString(), nullptr, parent) {
    lines_ = new Lines(nullptr);
    setContent(lines_);
}

void NetworkTile::setModel(const NetworkTileModel& model) {
    // A snapshot that changes nothing shown ends here, without a new layout or repaint.
    if (model == model_) return;
    model_ = model;
    setHeading(model.title, model.trailing);
    lines_->setLines(model.lines);
    recolor();
}

FanTile::FanTile(QWidget* parent)
    : PressButton(parent, 0.95), statusSwap_(new Tween(this, 1)), pill_(new Tween(this, 0)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setEnabled(false);
}

// The tween's raw value; paintPill limits it to 0 and 1 before using it.
qreal FanTile::pillProgress() const { return pill_->value(); }

void FanTile::setModel(const FanTileModel& model) {
    if (model == model_) return;
    // Both comparisons must come before model_ is replaced, since they save what is on screen. The
    // key is compared and the drawn text saved, as an empty key is drawn as a blank.
    if (model.statusKey != model_.statusKey) {
        previousStatus_ = model_.status;
        previousRole_ = model_.statusRole;
        // Back to 0 first, so that a change during a running swap starts over with the text just
        // replaced.
        statusSwap_->setTarget(0, nullptr);
        statusSwap_->setTarget(1, &statusCurve());
    }
    if (model.isMax != model_.isMax) {
        previousPill_ = model_.pill;
        pill_->setTarget(model.isMax ? 1 : 0, &Motion::spring());
    }
    model_ = model;
    setEnabled(model.enabled);
    setToolTip(model.help);
    update();
}

QSize FanTile::sizeHint() const {
    // Adds up the same parts paintLabel steps through; the final 1 matches the extra point taken
    // off the bottom of its inner box.
    const qreal h = Block::padding + BlockTitle::lineHeight() + Block::spacing + lineHeight(speedFont()) +
                    Block::spacing + lineHeight(statusFont()) + Block::padding + 1;
    return QSize(139, int(std::ceil(h)));
}

void FanTile::paintLabel(QPainter& p, const QRectF& rect) {
    p.setRenderHint(QPainter::Antialiasing);
    Block::paintCard(p, rect, this);
    const QRectF inner = rect.adjusted(Block::padding, Block::padding, -Block::padding, -Block::padding - 1);
    // Measures the current word and not the moving pill, so the title is not cut differently from
    // frame to frame. In a tile 139 wide, a word of 20 makes a pill of 34 and the title ends at
    // 139 - 8 - 34 - 5 = 92.
    const qreal pillWidth = QFontMetricsF(pillFont()).horizontalAdvance(model_.pill) + 2 * pillPadX;
    const qreal titleRoom = std::max(0.0, rect.right() - pillInset - pillWidth - 5 - inner.left());
    BlockTitle::paintTitle(p, QRectF(inner.left(), inner.top(), titleRoom, BlockTitle::lineHeight()), model_.title,
                           this);

    // The speeds shrink to 0.8 of their size before they are cut; "rpm" stays whole.
    qreal y = inner.top() + BlockTitle::lineHeight() + Block::spacing;
    const QFontMetricsF unitMetrics(unitFont());
    const qreal unitWidth = unitMetrics.horizontalAdvance(model_.unit);
    const qreal room = std::max(0.0, inner.width() - unitGap - unitWidth);
    const QFont speed = Fonts::shrunkToFit(speedFont(), model_.speed, room, 0.8);
    const QFontMetricsF speedMetrics(speed);
    // Taken from the full-size font, so shrunken speeds and the unit stay on the same baseline.
    const qreal baseline = y + QFontMetricsF(speedFont()).ascent();
    const QString shown = speedMetrics.elidedText(model_.speed, Qt::ElideRight, room);
    p.setFont(speed);
    p.setPen(Palette::color(Palette::ink, this));
    p.drawText(QPointF(inner.left(), baseline), shown);
    p.setFont(unitFont());
    p.setPen(Palette::color(Palette::ink2, this));
    // Placed by the width of the text as drawn, after shrinking and cutting, so the unit stays
    // close to the number.
    p.drawText(QPointF(inner.left() + speedMetrics.horizontalAdvance(shown) + unitGap, baseline), model_.unit);

    // The status line: the new one unblurs in as the old one blurs away.
    y += lineHeight(speedFont()) + Block::spacing;
    const QRectF statusBox(inner.left(), y, inner.width(), lineHeight(statusFont()));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    const QFontMetricsF statusMetrics(statusFont());
    const qreal t = statusSwap_->value();
    // At t 0.25 the old status has opacity 0.75 and blur 1, the new one opacity 0.25 and blur 3.
    // Once t is 1 the old one is skipped.
    if (t < 1)
        paintBlurredText(p, statusBox, flags, statusMetrics.elidedText(previousStatus_, Qt::ElideRight, inner.width()),
                         statusFont(), Palette::color(previousRole_, this), 1 - t, 4 * t);
    paintBlurredText(p, statusBox, flags, statusMetrics.elidedText(model_.status, Qt::ElideRight, inner.width()),
                     statusFont(), Palette::color(model_.statusRole, this), t, 4 * (1 - t));

    paintPill(p, rect);
}

void FanTile::paintPill(QPainter& p, const QRectF& rect) {
    // The value serves as an opacity and as a weight between colours and widths, so it must stay
    // within 0 and 1.
    const qreal t = std::clamp(pill_->value(), 0.0, 1.0);
    const QFontMetricsF m(pillFont());
    // While it moves, the word it leaves fades out as the new one fades in.
    const QString& other = previousPill_.isEmpty() ? model_.pill : previousPill_;
    // Sorts the two words by mode rather than by age, since t runs from automatic to max in either
    // direction. Before any mode change both are the current word.
    const QString& autoText = model_.isMax ? other : model_.pill;
    const QString& maxText = model_.isMax ? model_.pill : other;
    // The pill's width follows the spring between the two words.
    const qreal w = (1 - t) * m.horizontalAdvance(autoText) + t * m.horizontalAdvance(maxText) + 2 * pillPadX;
    const qreal h = std::ceil(m.height()) + 2 * pillPadY;
    // Anchored at the right edge, so a change of width moves the left side. Words of 20 and 30
    // give 25 + 14 = 39 at t 0.5.
    const QRectF pill(rect.right() - pillInset - w, rect.top() + pillInset, w, h);
    const Palette::Scheme scheme = Palette::scheme(this);
    p.fillPath(PaintRules::capsule(pill),
               PaintRules::mix(Palette::color(Palette::chip, scheme), Palette::color(Palette::accent, scheme), t));
    const QColor text = PaintRules::mix(Palette::color(Palette::ink2, scheme), Qt::white, t);
    p.setFont(pillFont());
    p.setPen(text);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (t < 1) {
        p.setOpacity(1 - t);
        p.drawText(pill, flags, autoText);
    }
    if (t > 0) {
        p.setOpacity(t);
        p.drawText(pill, flags, maxText);
    }
    // The caller's painter is in use here, so the opacity goes back to full for whatever is drawn
    // next.
    p.setOpacity(1);
}
