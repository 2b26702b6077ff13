/*
 * Presents an icon, a label, a tooltip and a menu to panel hosts over the D-Bus connection it is
 * given. The item holds the state, and its child adaptor reads that state whenever a host asks for
 * a property. Setters store a value and emit a Qt signal, which the adaptor turns into the D-Bus
 * signal that makes hosts read again. Nothing is visible on the bus until registerWithWatcher
 * exports the objects, claims the service name and announces it to the watcher. Host clicks travel
 * the other way, through the adaptor's slots into hostClicked and out as the item's own signals.
 */
#include "platform/desktop/status_notifier_item.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QtEndian>

#include <atomic>
#include <string>
#include <string_view>
#include <variant>

#include "platform/desktop/single_instance.h"
#include "platform/runtime/fd_io.h"
#include "platform/runtime/paths.h"

// One icon image: width, height, ARGB32 in network byte order.
struct SniPixmap {
    int width = 0;
    int height = 0;
    // Rows run from the top with no padding between them, so the length is width * height * 4.
    QByteArray bytes;
};
using SniPixmaps = QList<SniPixmap>;
// Icon name, icon pixmaps, title, description.
struct SniToolTip {
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString text;
};
// The list type needs no line of its own: Qt declares a QList of a declared type by itself.
Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)

QDBusArgument& operator<<(QDBusArgument& a, const SniPixmap& p) {
    // The order of the fields is the wire format, (iiay); the reading operator must keep the same
    // order.
    a.beginStructure();
    a << p.width << p.height << p.bytes;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, SniPixmap& p) {
    a.beginStructure();
    a >> p.width >> p.height >> p.bytes;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const SniToolTip& t) {
    a.beginStructure();
    // Goes out as (sa(iiay)ss); the pixmap list is written through the SniPixmap operator above.
    a << t.iconName << t.pixmaps << t.title << t.text;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, SniToolTip& t) {
    a.beginStructure();
    a >> t.iconName >> t.pixmaps >> t.title >> t.text;
    a.endStructure();
    return a;
}

namespace {

// The exchange lets only the first caller register, however many items are made.
void registerTypes() {
    static std::atomic<bool> done{false};
    if (done.exchange(true)) return;
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
}

// A null icon gives an empty list, and a size that cannot be rendered is left out.
SniPixmaps pixmapsOf(const QIcon& icon) {
    SniPixmaps out;
    if (icon.isNull()) return out;
    for (int side : StatusNotifierItem::iconSizes) {
        // The ratio 1.0 makes the requested side count in real pixels. The icon may still return a
        // smaller image, so the size sent is taken from the image.
        QImage img = icon.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
        if (img.isNull()) continue;
        SniPixmap p{img.width(), img.height(), {}};
        // Widened before multiplying; a 22 x 22 image needs 1936 bytes.
        p.bytes.resize(qsizetype(img.width()) * img.height() * 4);
        auto* dst = reinterpret_cast<quint32*>(p.bytes.data());
        for (int y = 0; y < img.height(); ++y) {
            const auto* row = reinterpret_cast<const quint32*>(img.constScanLine(y));
            // Half-transparent red, 0x80FF0000, is stored as the bytes 80 FF 00 00 whatever the
            // machine's byte order.
            for (int x = 0; x < img.width(); ++x) *dst++ = qToBigEndian(row[x]);
        }
        out.append(std::move(p));
    }
    return out;
}

// Numbered apart from the items Qt's own tray icon may name.
int nextInstance() {
    static std::atomic<int> n{0};
    return ++n;
}

}  // namespace

// The org.kde.StatusNotifierItem interface of the item's object.
class StatusNotifierItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(SniPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(SniToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ guide)
    Q_PROPERTY(uint XAyatanaOrderingIndex READ orderingIndex)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {
        // The signals are connected by hand, because their D-Bus names differ from the item's and
        // one tooltip change has to announce two properties.
        setAutoRelaySignals(false);
        connect(item, &StatusNotifierItem::iconChanged, this, &StatusNotifierItemAdaptor::NewIcon);
        connect(item, &StatusNotifierItem::toolTipChanged, this, [this] {
            emit NewToolTip();
            emit NewTitle();
        });
        connect(item, &StatusNotifierItem::labelChanged, this,
                [this] { emit XAyatanaNewLabel(item_->label(), item_->guide()); });
    }

    QString category() const { return QStringLiteral("Hardware"); }
    QString id() const { return QStringLiteral("pelorin"); }
    QString title() const { return item_->toolTip().isEmpty() ? QStringLiteral("Pelorin") : item_->toolTip(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return item_->iconName(); }
    QString iconThemePath() const { return item_->iconThemePath(); }
    QString emptyName() const { return {}; }
    // Rendered again at each read, so it follows the current icon without a cache to invalidate.
    SniPixmaps iconPixmap() const { return pixmapsOf(item_->icon()); }
    // Only the title is filled; the icon name, the pixmaps and the description stay empty.
    SniToolTip toolTip() const { return {QString(), {}, title(), QString()}; }
    // The host sends Activate on a primary click and ContextMenu on a secondary one.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QString::fromLatin1(DBusMenu::path)); }
    QString label() const { return item_->label(); }
    QString guide() const { return item_->guide(); }
    uint orderingIndex() const { return 0; }

public slots:
    void Activate(int x, int y) { item_->hostClicked(x, y, false); }
    void SecondaryActivate(int x, int y) { item_->hostClicked(x, y, false); }
    void ContextMenu(int x, int y) { item_->hostClicked(x, y, true); }
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    // The item is also the adaptor's parent and deletes it, so the pointer needs no null check.
    StatusNotifierItem* item_;
};

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-pelorin%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(nextInstance())) {
    registerTypes();
    // Owned by the item as its child, which is also where ExportAdaptors looks for it.
    new StatusNotifierItemAdaptor(this);
}

StatusNotifierItem::~StatusNotifierItem() {
    withdraw();
    if (objectExported_) bus_.unregisterObject(QString::fromLatin1(itemPath));
    if (menuExported_) bus_.unregisterObject(QString::fromLatin1(DBusMenu::path));
}

bool StatusNotifierItem::watcherPresent(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface()) return false;
    // Waits for the bus daemon's answer; an error reply reads as false.
    return bus.interface()->isServiceRegistered(QString::fromLatin1(watcherService)).value();
}

// Objects are exported before the name is claimed, and the name before the announcement, so a host
// that follows the name finds an object that answers. Finished steps are remembered, so calling
// again for a restarted watcher repeats only the icon check and the announcement.
bool StatusNotifierItem::registerWithWatcher() {
    if (!bus_.isConnected()) return false;
    if (!objectExported_)
        objectExported_ = bus_.registerObject(QString::fromLatin1(itemPath), this, QDBusConnection::ExportAdaptors);
    if (!objectExported_) return false;
    // A failure here does not stop the item; the next registration tries again.
    if (!menuExported_)
        menuExported_ = bus_.registerObject(QString::fromLatin1(DBusMenu::path), &menu_, QDBusConnection::ExportAdaptors);
    if (!published_ && !bus_.registerService(serviceName_)) return false;
    published_ = true;
    writeSymbolicIcon();
    // Not waited for: the watcher may be slow or gone, and the main thread never blocks on it.
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
                                                       QString::fromLatin1(watcherService),
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    bus_.asyncCall(call);
    // Means the announcement was sent, not that a watcher accepted it.
    return true;
}

// Gives up the name only. The objects stay exported, so a later registration just claims the name
// again.
void StatusNotifierItem::withdraw() {
    if (!published_) return;
    published_ = false;
    bus_.unregisterService(serviceName_);
}

void StatusNotifierItem::setIcon(const QIcon& icon, const QString& symbolicName, const QByteArray& symbolicSvg) {
    icon_ = icon;
    symbolicName_ = symbolicName;
    symbolicSvg_ = symbolicSvg;
    // Must come before the signal, since hosts answer it by reading the icon name. While
    // unpublished, the file waits for registerWithWatcher.
    if (published_) writeSymbolicIcon();
    emit iconChanged();
}

void StatusNotifierItem::writeSymbolicIcon() {
    // Cleared first, so every early return below leaves hosts with the pixmaps alone.
    iconName_.clear();
    // A name is a file name here: nothing that leaves the folder.
    if (symbolicName_.isEmpty() || symbolicSvg_.isEmpty() || symbolicName_.contains(QLatin1Char('/')) ||
        symbolicName_.startsWith(QLatin1Char('.')))
        return;
    // The path is kept only once the folder exists, so a failure is tried again next time.
    if (iconThemePath_.isEmpty()) {
        const auto folder = SingleInstance::folder();
        const std::string* base = std::get_if<std::string>(&folder);
        if (!base || !Paths::makeDirs(*base + "/icons", 0700)) return;
        iconThemePath_ = QString::fromStdString(*base + "/icons");
    }
    // Each name is written once per item; a changed drawing needs a new name to reach the disk.
    if (!written_.contains(symbolicName_)) {
        const std::string file = (iconThemePath_ + QLatin1Char('/') + symbolicName_ + QStringLiteral(".svg")).toStdString();
        // A failed write leaves the name unlisted, so the next call writes it again.
        if (replaceFile(file, std::string_view(symbolicSvg_.constData(), size_t(symbolicSvg_.size())), 0644) != 0) return;
        written_.append(symbolicName_);
    }
    iconName_ = symbolicName_;
}

void StatusNotifierItem::setLabel(const QString& label, const QString& guide) {
    // An unchanged pair sends nothing over the bus, so callers may set it as often as they like.
    if (label == label_ && guide == guide_) return;
    label_ = label;
    guide_ = guide;
    emit labelChanged();
}

void StatusNotifierItem::setToolTip(const QString& title) {
    if (title == toolTip_) return;
    // Kept even when empty; the adaptor puts the default title in its place when read.
    toolTip_ = title;
    emit toolTipChanged();
}

// For example, (1900, 10, false) emits activated at that point, while (0, 0, true) emits
// contextMenuRequested at the mouse pointer.
void StatusNotifierItem::hostClicked(int x, int y, bool menu) {
    // Some hosts send (0, 0) when they do not know where the icon is.
    const QPoint at = (x == 0 && y == 0) ? QCursor::pos() : QPoint(x, y);
    if (menu) emit contextMenuRequested(at);
    else emit activated(at);
}

#include "status_notifier_item.moc"
