#pragma once
// The hover card floated beside the pointer over the treemap, kept inside the
// treemap's area. It covers the whole treemap and takes no mouse events. The
// card's content is made when the hovered node changes; a pointer move only
// places it. The running applications that block a delete are asked off the
// main thread: their line joins the card when the answer comes.
#include "space/safety_rules.h"
#include "spacewindow/hover_model.h"
#include "spacewindow/node_tip.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <optional>

// The card's top-left corner in a W x H treemap for the pointer at `point` and a card `h` high.
QPointF hoverTipOrigin(qreal W, qreal H, QPointF point, qreal h);

class HoverTip final : public QWidget {
public:
    // `tipHeight`: the height the first placement assumes.
    HoverTip(HoverModel& hover, qreal tipHeight, QWidget* parent = nullptr);
    void setRunningApps(RunningBundleIds running) { running_ = std::move(running); }

    qreal tipHeight() const { return tipHeight_; }
    NodeTip* card() const { return card_; }
    // Whether the card is shown now.
    bool showsCard() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void nodeChanged();
    // Asks for the running applications for the hovered node, one question at a time.
    void askRunning();
    void runningAnswered(uint64_t generation, std::optional<QString> blocker);
    void place();
    // The card's shadow around `card` (widget coordinates).
    QRect shadowRect(const QRect& card) const;

    QPointer<HoverModel> hover_;
    qreal tipHeight_;
    NodeTip* card_;
    RunningBundleIds running_;
    uint64_t generation_ = 0;  // of the hovered node
    bool asking_ = false;
    QImage shadow_;  // for the card's current size and pixel ratio
    QRect shadowShown_;  // where the shadow was last placed; empty while no card shows
};
