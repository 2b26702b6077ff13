/*
 * Wraps a content widget in a vertical scroll area, with the thin bar and resize mode in place
 * before the content goes in.
 */
#include "spacewindow/list_scroll.h"

#include <QScrollArea>

#include "spacewindow/thin_scroll_bar.h"

QScrollArea* makeListScroll(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBar(new ThinScrollBar);
    // Lets the area resize the content with the viewport, within the limits of the content's size
    // policy.
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // setWidget turns the content's own fill on.
    content->setAutoFillBackground(false);
    return scroll;
}
