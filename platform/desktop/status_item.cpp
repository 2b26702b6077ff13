#include "platform/desktop/status_item.h"

#include <QContextMenuEvent>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

#include "platform/desktop/status_notifier_item.h"
#include "platform/desktop/x11_atoms.h"

namespace {

xcb_connection_t* x11Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// Marks the window as a dock before it is mapped: window managers keep it
// above others, undecorated and out of task lists and focus cycling.
void markAsDock(QWidget* w) {
    xcb_connection_t* c = x11Connection();
    if (!c) return;
    const xcb_atom_t type = internAtom(c, "_NET_WM_WINDOW_TYPE"), dock = internAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    if (type == XCB_ATOM_NONE || dock == XCB_ATOM_NONE) return;
    const xcb_window_t id = xcb_window_t(w->winId());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, type, XCB_ATOM_ATOM, 32, 1, &dock);
    xcb_flush(c);
}

// Reserves the strip above the bar's bottom edge across the bar's own width
// only, so that maximized windows end below it and the rest of the top stays
// free. Root-window pixels.
void setTopStrut(QWidget* w, int bottom, int left, int right) {
    xcb_connection_t* c = x11Connection();
    if (!c) return;
    const xcb_atom_t strut = internAtom(c, "_NET_WM_STRUT_PARTIAL", true);
    if (strut == XCB_ATOM_NONE) return;
    std::array<uint32_t, 12> v{};
    v[2] = uint32_t(std::max(0, bottom));  // top
    v[8] = uint32_t(std::max(0, left));    // top_start_x
    v[9] = uint32_t(std::max(0, right));   // top_end_x
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(w->winId()), strut, XCB_ATOM_CARDINAL, 32, 12, v.data());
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
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && owner_.action_) {
            owner_.clickPlace_.reset();
            owner_.action_();
        }
    }
    void contextMenuEvent(QContextMenuEvent* e) override { owner_.popupMenu(e->globalPos()); }

private:
    StatusItem& owner_;
};

StatusItem::StatusItem(QObject* parent) : StatusItem(std::nullopt, parent) {}

StatusItem::StatusItem(std::optional<QString> currentDesktop, QObject* parent)
    : QObject(parent), bar_(new Bar(*this)), tray_(new QSystemTrayIcon(this)), menu_(std::make_unique<QMenu>()) {
    drawsLabels_ = desktopDrawsLabels(currentDesktop ? *currentDesktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why != QSystemTrayIcon::Trigger || !action_) return;
        const QRect at = tray_->geometry();
        if (at.isValid()) clickPlace_ = at;
        else clickPlace_.reset();
        action_();
    });
    tray_->setToolTip(QStringLiteral("Pelorin"));
    tray_->setContextMenu(menu_.get());
    connect(menu_.get(), &QMenu::aboutToShow, this, &StatusItem::fillMenu);

    QDBusConnection bus = QDBusConnection::sessionBus();
    item_ = std::make_unique<StatusNotifierItem>(bus);
    connect(item_.get(), &StatusNotifierItem::activated, this, [this](QPoint at) {
        clickPlace_ = QRect(at, QSize(1, 1));
        if (action_) action_();
    });
    connect(item_.get(), &StatusNotifierItem::contextMenuRequested, this, &StatusItem::popupMenu);
    if (bus.isConnected()) {
        watcher_ = new QDBusServiceWatcher(QString::fromLatin1(StatusNotifierItem::watcherService), bus,
                                           QDBusServiceWatcher::WatchForOwnerChange, this);
        // A new owner is a restarted panel: it knows nothing of the item yet.
        connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) {
                    if (!shown_) return;
                    setForm(owner.isEmpty() ? Form::bar : Form::notifierItem);
                });
    }

    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        watchScreen(s);
        schedulePlace();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &StatusItem::schedulePlace);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &StatusItem::schedulePlace);
    for (QScreen* s : QGuiApplication::screens()) watchScreen(s);
}

StatusItem::~StatusItem() {
    tray_->setContextMenu(nullptr);
    delete bar_;
}

bool StatusItem::desktopDrawsLabels(const QString& currentDesktop) {
    // Plasma's tray and Xfce's status tray (4.18) host items but show only their icons.
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString n = name.trimmed();
        if (n.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1String("XFCE"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

void StatusItem::watchScreen(QScreen* s) {
    connect(s, &QScreen::geometryChanged, this, &StatusItem::schedulePlace);
    connect(s, &QScreen::availableGeometryChanged, this, &StatusItem::schedulePlace);
}

QWidget* StatusItem::anchor() const { return bar_; }

bool StatusItem::barShown() const { return bar_->isVisible(); }

std::optional<QRect> StatusItem::iconPlace() const {
    if (clickPlace_ && (form_ == Form::notifierItem || tray_->isVisible())) return clickPlace_;
    return std::nullopt;
}

QRect StatusItem::place() const {
    if (const auto icon = iconPlace()) return *icon;
    if (bar_->isVisible()) return QRect(bar_->mapToGlobal(QPoint(0, 0)), bar_->size());
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const QRect avail = screen->availableGeometry();
    return QRect(avail.right(), avail.top(), 1, 1);
}

void StatusItem::setContent(QSizeF size, Painter paint) {
    bar_->content = size;
    bar_->paint = std::move(paint);
    const QSize want(int(std::ceil(size.width())) + 2 * barPadding, barHeight);
    if (bar_->size() != want) {
        bar_->setFixedSize(want);
        placeBar();
    }
    bar_->update();
}

void StatusItem::setToolTip(const QString& text) {
    const QString title = text.isEmpty() ? QStringLiteral("Pelorin") : text;
    bar_->setWindowTitle(title);
    tray_->setToolTip(title);
    item_->setToolTip(title);
}

void StatusItem::setIcon(const QIcon& icon) {
    tray_->setIcon(icon);
    item_->setIcon(icon);
}

void StatusItem::setLabel(const QString& label, const QString& guide) { item_->setLabel(label, guide); }

void StatusItem::setAction(std::function<void()> action) { action_ = std::move(action); }

void StatusItem::setMenu(std::function<QList<MenuEntry>()> entries) { entries_ = std::move(entries); }

void StatusItem::fillMenu() {
    menu_->clear();
    if (!entries_) return;
    for (const MenuEntry& e : entries_()) {
        QAction* a = menu_->addAction(e.text);
        // Run after the menu has closed, so a window the entry opens can take the focus.
        connect(a, &QAction::triggered, this, [run = e.run] {
            if (run) QTimer::singleShot(0, run);
        });
    }
}

void StatusItem::popupMenu(QPoint at) {
    // aboutToShow fills it.
    menu_->popup(at);
}

void StatusItem::schedulePlace() {
    if (placeQueued_) return;
    placeQueued_ = true;
    // Screen changes come in bursts (size, then work area); place once after them.
    QTimer::singleShot(0, this, [this] {
        placeQueued_ = false;
        placeBar();
    });
}

void StatusItem::placeBar() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect avail = screen->availableGeometry();
    const QRect whole = screen->geometry();
    // Our own strut moves the free area's top down to the bar's bottom: the
    // area the bar belongs in starts where the bar is.
    if (strutBottom_ >= 0 && avail.top() == strutBottom_ && barTop_ >= whole.top() && barTop_ < avail.top())
        avail.setTop(barTop_);
    const int x = avail.x() + avail.width() - bar_->width();
    const int y = avail.y();
    bar_->move(x, y);
    barTop_ = y;
    if (!bar_->isVisible()) return;
    const qreal dpr = bar_->devicePixelRatioF();
    const int bottom = int(std::lround((y + bar_->height()) * dpr));
    setTopStrut(bar_, bottom, int(std::lround(x * dpr)), int(std::lround((x + bar_->width()) * dpr)) - 1);
    strutBottom_ = y + bar_->height();
}

void StatusItem::setForm(Form form) {
    if (form == Form::notifierItem && !item_->registerWithWatcher()) form = Form::bar;
    if (form == Form::bar) item_->withdraw();
    form_ = form;
    const bool wantBar = form == Form::bar || !drawsLabels_;
    if (wantBar && !bar_->isVisible()) {
        if (bar_->size().isEmpty() || !bar_->testAttribute(Qt::WA_Resized))
            bar_->setFixedSize(2 * barPadding, barHeight);
        placeBar();
        markAsDock(bar_);
        bar_->show();
        placeBar();  // now mapped: reserves its strip
    } else if (!wantBar && bar_->isVisible()) {
        bar_->hide();
        strutBottom_ = -1;
    }
    const bool wantTray = form == Form::bar && !tray_->icon().isNull();
    tray_->setVisible(wantTray);
    if (form == Form::bar && !wantTray) clickPlace_.reset();
    emit formChanged();
}

void StatusItem::show() {
    shown_ = true;
    const bool watcher = watcher_ && StatusNotifierItem::watcherPresent(QDBusConnection::sessionBus());
    setForm(watcher ? Form::notifierItem : Form::bar);
}
