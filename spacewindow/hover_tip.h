#pragma once
// The hover card floated beside the pointer over the treemap, kept inside the
// treemap's area. It covers the whole treemap and takes no mouse events. The
// card's content (with the query for running applications that block a
// delete) is made when the hovered node changes; a pointer move only places it.
#include "space/safety_rules.h"
#include "spacewindow/hover_model.h"
#include "spacewindow/node_tip.h"

#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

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
    void place();
    // The card's shadow around `card` (widget coordinates).
    QRect shadowRect(const QRect& card) const;

    QPointer<HoverModel> hover_;
    qreal tipHeight_;
    NodeTip* card_;
    RunningBundleIds running_;
    QImage shadow_;  // for the card's current size and pixel ratio
};
