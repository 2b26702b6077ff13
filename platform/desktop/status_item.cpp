#include "platform/desktop/status_item.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include "platform/desktop/x11_atoms.h"

namespace {

// Marks the window as a dock before it is mapped: window managers keep it
// above others, undecorated and out of task lists and focus cycling.
void markAsDock(QWidget* w) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* c = x11->connection();
    const xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE"), dock = internAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    if (type == XCB_ATOM_NONE || dock == XCB_ATOM_NONE) return;
    const xcb_window_t id = xcb_window_t(w->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1, &dock);
    xcb_flush(c);
}

}  // namespace

class StatusItem::Bar final : public QWidget {
public:
    explicit Bar(StatusItem& owner) : owner_(owner) {
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QStringLiteral("Pelorin"));
    }
    QSizeF content;
    Painter paint;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (paint) paint(p, QRectF(QPointF(barPadding, (height() - content.height()) / 2), content));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && owner_.action_)
            owner_.action_();
    }

private:
    StatusItem& owner_;
};

StatusItem::StatusItem(QObject* parent) : QObject(parent), bar_(new Bar(*this)), tray_(new QSystemTrayIcon(this)) {
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger && action_) action_();
    });
    tray_->setToolTip(QStringLiteral("Pelorin"));
}

StatusItem::~StatusItem() { delete bar_; }

QWidget* StatusItem::anchor() const { return bar_; }

void StatusItem::setContent(QSizeF size, Painter paint) {
    bar_->content = size;
    bar_->paint = std::move(paint);
    const QSize want(int(std::ceil(size.width())) + 2 * barPadding, barHeight);
    if (bar_->size() != want) {
        bar_->setFixedSize(want);
        place();
    }
    bar_->update();
}

void StatusItem::setToolTip(const QString& text) {
    const QString title = text.isEmpty() ? QStringLiteral("Pelorin") : text;
    bar_->setWindowTitle(title);
    tray_->setToolTip(title);
}

void StatusItem::setTrayIcon(const QIcon& icon) { tray_->setIcon(icon); }

void StatusItem::setAction(std::function<void()> action) { action_ = std::move(action); }

void StatusItem::place() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    bar_->move(avail.x() + avail.width() - bar_->width(), avail.y());
}

void StatusItem::show() {
    if (bar_->size().isEmpty() || !bar_->testAttribute(Qt::WA_Resized)) bar_->setFixedSize(2 * barPadding, barHeight);
    place();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) markAsDock(bar_);
    bar_->show();
    if (!tray_->icon().isNull()) tray_->show();
}
