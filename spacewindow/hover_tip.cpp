#include "spacewindow/hover_tip.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "kit/box_blur.h"
#include "kit/paint_rules.h"
#include "platform/runtime/dispatch.h"
#include "spacewindow/trash_flows.h"

namespace {

constexpr qreal leftGap = 14;   // card's right edge before the pointer
constexpr qreal rightGap = 18;  // card's left edge after the pointer
constexpr qreal belowGap = 18;
constexpr qreal aboveGap = 12;
constexpr qreal margin = 4;     // from the treemap's edges
// The shadow's blur reaches about three times its standard deviation (half its radius).
constexpr int shadowPad = int(NodeTip::shadowRadius * 1.5);

// Only an ok item names its blocker, so only then are the running applications listed.
bool asksRunning(const SpaceNode& node, const RunningBundleIds& running) {
    const SafetyInfo& info = node.safety();
    return running && info.safety == Safety::ok && !info.blockers.empty();
}

}  // namespace

QPointF hoverTipOrigin(qreal W, qreal H, QPointF point, qreal h) {
    const qreal w = NodeTip::cardWidth;
    qreal x = point.x() - leftGap - w;
    if (x < margin) x = std::min(W - w - margin, point.x() + rightGap);
    qreal y = point.y() + belowGap;
    if (y + h > H - margin) y = std::max(margin, point.y() - aboveGap - h);
    return {x, y};
}

HoverTip::HoverTip(HoverModel& hover, qreal tipHeight, QWidget* parent)
    : QWidget(parent), hover_(&hover), tipHeight_(tipHeight), card_(new NodeTip(this)), running_(runningBundleIds) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    card_->hide();
    connect(&hover, &HoverModel::nodeChanged, this, &HoverTip::nodeChanged);
    connect(&hover, &HoverModel::pointChanged, this, &HoverTip::place);
    connect(&hover, &HoverModel::tipHiddenChanged, this, &HoverTip::place);
    nodeChanged();
}

bool HoverTip::showsCard() const { return hover_ && hover_->node() && !hover_->tipHidden(); }

void HoverTip::nodeChanged() {
    if (!hover_) return;
    ++generation_;
    if (const SpaceNodePtr& node = hover_->node()) {
        card_->setNode(node, std::nullopt);
        tipHeight_ = card_->height();
        if (asksRunning(*node, running_)) askRunning();
    } else {
        // A hidden card holds no node: it may be all that keeps a closed window's tree.
        card_->setNode(nullptr, std::nullopt);
    }
    place();
}

void HoverTip::askRunning() {
    // A question still out is answered first; its answer asks again for the node of then.
    if (asking_) return;
    asking_ = true;
    auto ask = [self = QPointer<HoverTip>(this), running = running_, info = hover_->node()->safety(),
                generation = generation_] {
        std::optional<QString> blocker = runningBlockers(info, running);
        mainQueue().async([self, generation, blocker = std::move(blocker)] {
            if (self) self->runningAnswered(generation, blocker);
        });
    };
    globalQueue(QoS::userInitiated).async(std::move(ask));
}

void HoverTip::runningAnswered(uint64_t generation, std::optional<QString> blocker) {
    asking_ = false;
    const SpaceNodePtr node = hover_ ? hover_->node() : nullptr;
    if (!node) return;
    if (generation != generation_) {
        if (asksRunning(*node, running_)) askRunning();
        return;
    }
    if (!blocker) return;
    card_->setNode(node, std::move(blocker));
    tipHeight_ = card_->height();
    place();
}

QRect HoverTip::shadowRect(const QRect& card) const {
    return card.translated(0, int(NodeTip::shadowOffsetY)).adjusted(-shadowPad, -shadowPad, shadowPad, shadowPad);
}

void HoverTip::place() {
    // The card may have changed its size before this call: what was drawn is cleared
    // from where it was drawn, not from the card's new geometry.
    const QRect before = shadowShown_;
    if (!showsCard()) {
        card_->hide();
        shadowShown_ = QRect();
        update(before);
        return;
    }
    const QPointF origin = hoverTipOrigin(width(), height(), hover_->point(), tipHeight_);
    const QPoint at(int(std::round(origin.x())), int(std::round(origin.y())));
    card_->move(at);
    card_->show();
    const QRect after = shadowRect(card_->geometry());
    shadowShown_ = after;
    if (after != before) update(before | after);
}

void HoverTip::resizeEvent(QResizeEvent*) { place(); }

void HoverTip::paintEvent(QPaintEvent*) {
    if (!card_->isVisible()) return;
    QPainter p(this);
    const qreal dpr = PaintRules::deviceRatio(p);
    const QSize pixels = (QSizeF(card_->size() + QSize(2 * shadowPad, 2 * shadowPad)) * dpr).toSize();
    if (shadow_.size() != pixels || shadow_.devicePixelRatio() != dpr) {
        shadow_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        shadow_.setDevicePixelRatio(dpr);
        shadow_.fill(Qt::transparent);
        {
            QPainter s(&shadow_);
            s.setRenderHint(QPainter::Antialiasing);
            s.fillPath(PaintRules::roundedRect(QRectF(shadowPad, shadowPad, card_->width(), card_->height()), NodeTip::radius),
                       QColor::fromRgbF(0, 0, 0, NodeTip::shadowOpacity));
        }
        boxBlur(shadow_, NodeTip::shadowRadius / 2 * dpr);
        shadow_.setDevicePixelRatio(dpr);
    }
    p.drawImage(shadowRect(card_->geometry()).topLeft(), shadow_);
}
