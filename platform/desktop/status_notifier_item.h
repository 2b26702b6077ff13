#pragma once
// Our StatusNotifierItem on the session bus (the freedesktop/KDE protocol
// that GNOME's AppIndicator extension, Xfce, MATE, Budgie and Plasma host):
// an icon as pixmaps, a text label (the Ayatana label properties), a tooltip,
// a dbusmenu menu, and the host's clicks. It is shown once the watcher has it
// registered.
#include <QByteArray>
#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "platform/desktop/dbus_menu.h"

class StatusNotifierItem final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";
    static constexpr const char* itemPath = "/StatusNotifierItem";
    // Square pixmaps at the sizes hosts draw (they scale the nearest).
    static constexpr int iconSizes[] = {16, 22, 24, 32, 48};

    explicit StatusNotifierItem(QDBusConnection bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether a watcher is on the bus now.
    static bool watcherPresent(const QDBusConnection& bus);

    // Takes the item's bus name and asks the watcher to show it (again after a
    // watcher restart); false when the bus refused the name or the object.
    bool registerWithWatcher();
    // Gives the name back: the watcher drops the item.
    void withdraw();
    bool published() const { return published_; }
    // The menu hosts show on a secondary click (com.canonical.dbusmenu).
    DBusMenu& menu() { return menu_; }
    QString serviceName() const { return serviceName_; }

    // The pixmaps, and a symbolic icon by name (an SVG written to a private
    // folder named as the item's icon theme path): hosts recolour a symbolic
    // icon for their panel and fall back to the pixmaps when they find none.
    void setIcon(const QIcon& icon, const QString& symbolicName = {}, const QByteArray& symbolicSvg = {});
    // `guide` is as wide as the widest label, so hosts keep the width steady.
    void setLabel(const QString& label, const QString& guide);
    void setToolTip(const QString& title);

    // What the adaptor reads.
    const QIcon& icon() const { return icon_; }
    // Empty until a symbolic icon was written for a published item.
    const QString& iconName() const { return iconName_; }
    const QString& iconThemePath() const { return iconThemePath_; }
    const QString& label() const { return label_; }
    const QString& guide() const { return guide_; }
    const QString& toolTip() const { return toolTip_; }

signals:
    // The host's primary click and context-menu request, at a point on the
    // screen (the pointer's place when the host sends none).
    void activated(QPoint at);
    void contextMenuRequested(QPoint at);

    // Relayed to the bus by the adaptor.
    void iconChanged();
    void labelChanged();
    void toolTipChanged();

private:
    friend class StatusNotifierItemAdaptor;
    void hostClicked(int x, int y, bool menu);
    void writeSymbolicIcon();

    QDBusConnection bus_;
    QString serviceName_;
    DBusMenu menu_;
    bool objectExported_ = false;
    bool menuExported_ = false;
    bool published_ = false;
    QIcon icon_;
    QString symbolicName_, iconName_, iconThemePath_;
    QByteArray symbolicSvg_;
    QStringList written_;
    QString label_, guide_, toolTip_;
};
