#include "platform/desktop/status_item.h"

#include <QAbstractNativeEventFilter>
#include <QContextMenuEvent>
#include <QCoreApplication>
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

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <xcb/xcb.h>

#include "platform/desktop/status_notifier_item.h"
#include "platform/desktop/x11_atoms.h"

namespace {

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

std::vector<uint32_t> cardinals(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    std::vector<uint32_t> out;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(xcb_get_property_reply(c, cookie, nullptr),
                                                                      &std::free);
    if (r && r->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
        out.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
    }
    return out;
}

xcb_window_t rootOf(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// Window managers that draw their own top panel inside the shell, with no
// window reserving its strip: the work area is all there is to know there.
bool managerHasInnerPanels(xcb_connection_t* c) {
    const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK"), name = internAtom(c, "_NET_WM_NAME"),
                     utf8 = internAtom(c, "UTF8_STRING");
    if (check == XCB_ATOM_NONE || name == XCB_ATOM_NONE) return false;
    const auto wm = cardinals(c, xcb_get_property(c, 0, rootOf(c), check, XCB_ATOM_WINDOW, 0, 1));
    if (wm.size() != 1) return false;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, wm[0], name, utf8, 0, 64), nullptr), &std::free);
    if (!r) return false;
    const QString n = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r.get())),
                                        xcb_get_property_value_length(r.get()));
    return n.contains(QLatin1String("GNOME Shell"), Qt::CaseInsensitive) ||
           n.contains(QLatin1String("Mutter"), Qt::CaseInsensitive) ||
           n.contains(QLatin1String("Muffin"), Qt::CaseInsensitive);
}

// The lowest bottom edge (root pixels) of the top strips that the window
// manager's other clients reserve across [x0, x1]: panels, trays, docks; 0
// when none does. None when no window manager lists its clients.
std::optional<int> othersTopStrut(xcb_connection_t* c, xcb_window_t self, int x0, int x1) {
    const xcb_atom_t list = internAtom(c, "_NET_CLIENT_LIST"), partial = internAtom(c, "_NET_WM_STRUT_PARTIAL"),
                     plain = internAtom(c, "_NET_WM_STRUT");
    if (list == XCB_ATOM_NONE) return std::nullopt;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, rootOf(c), list, XCB_ATOM_WINDOW, 0, 4096), nullptr),
        &std::free);
    if (!r || r->format != 32 || r->type != XCB_ATOM_WINDOW) return std::nullopt;
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
    const int count = xcb_get_property_value_length(r.get()) / 4;
    // All requests first, then the replies: one round trip.
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> asked;
    for (int i = 0; i < count; ++i) {
        if (ids[i] == self) continue;
        asked.push_back({xcb_get_property(c, 0, ids[i], partial, XCB_ATOM_CARDINAL, 0, 12),
                         xcb_get_property(c, 0, ids[i], plain, XCB_ATOM_CARDINAL, 0, 4)});
    }
    int bottom = 0;
    for (const auto& [p, s] : asked) {
        const auto strip = cardinals(c, p), whole = cardinals(c, s);
        if (strip.size() == 12) {
            if (strip[2] > 0 && int(strip[8]) <= x1 && int(strip[9]) >= x0) bottom = std::max(bottom, int(strip[2]));
        } else if (whole.size() == 4) {
            bottom = std::max(bottom, int(whole[2]));
        }
    }
    return bottom;
}

// Asks the server for the root's property changes (the client list) on Qt's
// connection, keeping the events Qt asked for.
void watchRootProperties(xcb_connection_t* c) {
    const xcb_window_t root = rootOf(c);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr), &std::free);
    if (!a || (a->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) return;
    const uint32_t mask = a->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

}  // namespace

// Calls back when the window manager's client list changes (a panel came or went).
class StatusItem::ClientListWatch final : public QAbstractNativeEventFilter {
public:
    ClientListWatch(xcb_connection_t* c, std::function<void()> changed)
        : root_(rootOf(c)), list_(internAtom(c, "_NET_CLIENT_LIST", true)), changed_(std::move(changed)) {
        watchRootProperties(c);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~ClientListWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* e = static_cast<const xcb_generic_event_t*>(message);
        if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* p = static_cast<const xcb_property_notify_event_t*>(message);
        if (p->window == root_ && p->atom == list_) changed_();
        return false;
    }

private:
    xcb_window_t root_;
    xcb_atom_t list_;
    std::function<void()> changed_;
};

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
        // Corner to corner: a host may send any point, and a size would overflow at the ends.
        clickPlace_ = QRect(at, at);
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
    if (xcb_connection_t* c = x11Connection()) clientList_ = std::make_unique<ClientListWatch>(c, [this] {
        if (bar_->isVisible()) schedulePlace();
    });
}

StatusItem::~StatusItem() {
    clientList_.reset();
    tray_->setContextMenu(nullptr);
    delete bar_;
}

bool StatusItem::desktopDrawsLabels(const QString& currentDesktop) {
    // Only hosts known to draw the Ayatana label count: GNOME's AppIndicator
    // extension (the only host GNOME has; Ubuntu ships it), Unity's and
    // Budgie's indicator applets, MATE's notification area (since 1.26). A
    // name that also names a host without labels wins, and so does an unknown
    // or missing name: the bar then shows the figures.
    static const char* const drawing[] = {"GNOME", "ubuntu", "Unity", "Budgie", "MATE"};
    static const char* const iconsOnly[] = {"GNOME-Flashback", "KDE", "XFCE", "LXQt", "LXDE", "X-Cinnamon", "Cinnamon"};
    bool draws = false;
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString n = name.trimmed();
        auto is = [&n](const char* known) { return n.compare(QLatin1String(known), Qt::CaseInsensitive) == 0; };
        if (std::any_of(std::begin(iconsOnly), std::end(iconsOnly), is)) return false;
        if (std::any_of(std::begin(drawing), std::end(drawing), is)) draws = true;
    }
    return draws;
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

void StatusItem::setIcon(const QIcon& icon, const QString& symbolicName, const QByteArray& symbolicSvg) {
    tray_->setIcon(icon);
    item_->setIcon(icon, symbolicName, symbolicSvg);
}

void StatusItem::setLabel(const QString& label, const QString& guide) { item_->setLabel(label, guide); }

void StatusItem::setAction(std::function<void()> action) { action_ = std::move(action); }

void StatusItem::setMenu(std::function<QList<MenuEntry>()> entries) {
    entries_ = std::move(entries);
    item_->menu().setEntries([this] {
        QList<DBusMenu::Entry> out;
        if (entries_)
            for (const MenuEntry& e : entries_()) out.append({e.text, e.run});
        return out;
    });
}

void StatusItem::menuTextsChanged() { item_->menu().refresh(); }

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
    const qreal dpr = bar_->devicePixelRatioF();
    // Our own strut moves the free area's top down to the bar's bottom: the
    // area the bar belongs in starts where the other panels' strips end, so
    // the bar goes back up when a panel above it goes.
    if (strutBottom_ >= 0 && avail.top() == strutBottom_ && barTop_ >= whole.top() && barTop_ < avail.top()) {
        xcb_connection_t* c = x11Connection();
        std::optional<int> others;
        if (c && !managerHasInnerPanels(c))
            others = othersTopStrut(c, xcb_window_t(bar_->winId()), int(std::lround(whole.left() * dpr)),
                                    int(std::lround((whole.right() + 1) * dpr)) - 1);
        if (others) avail.setTop(std::max(whole.top(), std::min(int(std::ceil(*others / dpr)), avail.top())));
        else avail.setTop(barTop_);
    }
    const int x = avail.x() + avail.width() - bar_->width();
    const int y = avail.y();
    bar_->move(x, y);
    barTop_ = y;
    if (!bar_->isVisible()) return;
    const int bottom = int(std::lround((y + bar_->height()) * dpr));
    setTopStrut(bar_, bottom, int(std::lround(x * dpr)), int(std::lround((x + bar_->width()) * dpr)) - 1);
    strutBottom_ = y + bar_->height();
}

void StatusItem::setForm(Form form) {
    if (form == Form::notifierItem && !item_->registerWithWatcher()) form = Form::bar;
    if (form == Form::bar) item_->withdraw();
    // A click place belongs to the form it was made in: a new form opens the
    // popover at its own place until it is clicked.
    if (form != form_) clickPlace_.reset();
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
