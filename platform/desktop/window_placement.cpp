#include "platform/desktop/window_placement.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <map>

#include "platform/desktop/x11_atoms.h"

namespace WindowPlacement {

QRect inside(const QRect& frame, const QRect& area) {
    if (area.isEmpty()) return frame;
    // Widths and heights in 64 bits: a frame far off any screen must not overflow.
    const auto fit = [](qint64 start, qint64 length, qint64 lo, qint64 hi) -> qint64 {
        if (start + length > hi) start = hi - length;
        if (start < lo) start = lo;
        return start;
    };
    // A new rectangle rather than a move: moving adds the distance to the far corner.
    const QPoint at(int(fit(frame.x(), frame.width(), area.left(), qint64(area.left()) + area.width())),
                    int(fit(frame.y(), frame.height(), area.top(), qint64(area.top()) + area.height())));
    return QRect(at, frame.size());
}

QRect workArea(const QWidget* w) {
    QScreen* screen = w ? w->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

int chrome(const QWidget* w) {
    if (!w || !w->isVisible()) return 0;
    return std::max(0, w->frameGeometry().height() - w->geometry().height());
}

bool keepInside(QWidget* w) {
    if (!w || !w->isVisible() || w->isMinimized()) return false;
    const QRect frame = w->frameGeometry();
    const QRect placed = inside(frame, workArea(w));
    if (placed.topLeft() == frame.topLeft()) return false;
    // A window's position is its frame's.
    w->move(placed.topLeft());
    return true;
}

namespace {

// Property changes of our own windows reach Qt's event stream: the frame's
// extents among them, which Qt reads only when asked.
class FrameWatch final : public QAbstractNativeEventFilter {
public:
    static FrameWatch* shared() {
        // The offscreen platform answers as X11 too, with no connection.
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return nullptr;
        static FrameWatch* watch = [x11] {
            auto* w = new FrameWatch(internAtom(x11->connection(), "_NET_FRAME_EXTENTS"));
            QCoreApplication::instance()->installNativeEventFilter(w);
            return w;
        }();
        return watch;
    }
    void add(QWidget* w, std::function<void()> changed) {
        watched_[xcb_window_t(w->winId())] = {QPointer<QWidget>(w), std::move(changed)};
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t" || atom_ == XCB_ATOM_NONE) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        if (property->atom != atom_) return false;
        const auto it = watched_.find(property->window);
        if (it == watched_.end()) return false;
        if (!it->second.first) {
            watched_.erase(it);
            return false;
        }
        // After Qt has taken the event and marked its frame margins as stale.
        QPointer<QWidget> w = it->second.first;
        std::function<void()> changed = it->second.second;
        QTimer::singleShot(0, w, [w, changed] {
            if (w) changed();
        });
        return false;
    }

private:
    explicit FrameWatch(xcb_atom_t atom) : atom_(atom) {}
    xcb_atom_t atom_;
    std::map<xcb_window_t, std::pair<QPointer<QWidget>, std::function<void()>>> watched_;
};

}  // namespace

void onFrameChange(QWidget* w, std::function<void()> changed) {
    if (!w) return;
    if (FrameWatch* watch = FrameWatch::shared()) watch->add(w, std::move(changed));
}

void bringToFront(QWidget* w) {
    if (!w) return;
    if (w->isMinimized()) w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace WindowPlacement
