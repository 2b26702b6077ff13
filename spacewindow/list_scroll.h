#pragma once
// The vertical scroll view of the space window's lists: no frame, no fill of
// its own (the window's background shows through), a thin vertical indicator
// when the content is taller, never a horizontal one. `content` takes the view's
// width; its minimum height is the height it scrolls through.
class QScrollArea;
class QWidget;

QScrollArea* makeListScroll(QWidget* content, QWidget* parent);
