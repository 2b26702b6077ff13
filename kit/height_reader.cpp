/*
 * Watches a widget's resize events and emits heightChanged only when the height differs from the
 * last one seen, so width-only resizes stay silent.
 */
#include "kit/height_reader.h"

#include <QEvent>
#include <QWidget>

HeightReader::HeightReader(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }

bool HeightReader::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        const int h = static_cast<QWidget*>(watched)->height();
        if (h != last_) {
            last_ = h;
            emit heightChanged(h);
        }
    }
    return false;
}
