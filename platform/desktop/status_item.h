#pragma once
// The application's status item on Linux, in one of two forms:
// - where a StatusNotifierWatcher runs on the session bus, our own
//   StatusNotifierItem: the icon, the title's text as its label, a tooltip;
// - elsewhere a small frameless bar window (a dock) at the top right of the
//   primary screen's free area that reserves its strip, is placed again on
//   every screen change, plus a square tray icon where a tray host runs.
// Unless the desktop is known to draw item labels (GNOME's AppIndicator
// extension, Ubuntu, Unity, Budgie, MATE) the bar is shown beside the item, so
// that the figures are always on screen. A watcher that appears or vanishes later moves the item between the
// forms. A left click on any of them runs the action; a right click (or the
// host's context-menu request) opens the menu. What the bar shows is painted by
// its owner.
#include <QByteArray>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class StatusNotifierItem;

class StatusItem final : public QObject {
    Q_OBJECT
public:
    static constexpr int barHeight = 24;
    static constexpr int barPadding = 8;

    enum class Form { bar, notifierItem };
    struct MenuEntry {
        QString text;
        std::function<void()> run;
    };

    using Painter = std::function<void(QPainter&, const QRectF& content)>;

    // The session bus and XDG_CURRENT_DESKTOP; tests pass their own desktop name.
    explicit StatusItem(QObject* parent = nullptr);
    StatusItem(std::optional<QString> currentDesktop, QObject* parent);
    ~StatusItem() override;

    // Whether the desktop (an XDG_CURRENT_DESKTOP value) is known to draw the
    // labels of status notifier items; false for an unknown or empty name.
    static bool desktopDrawsLabels(const QString& currentDesktop);

    // The bar becomes the content's width plus the padding on each side; the
    // painter draws into the content rectangle. The bar repaints only here.
    void setContent(QSizeF size, Painter paint);
    // The window title, the item's title and the tooltips ("Pelorin" when empty).
    void setToolTip(const QString& text);
    // The tray icon's and the item's icon; the item also offers hosts the
    // symbolic SVG by name, which they recolour for their panel.
    void setIcon(const QIcon& icon, const QString& symbolicName = {}, const QByteArray& symbolicSvg = {});
    // The item's label and its width guide.
    void setLabel(const QString& label, const QString& guide);
    void setAction(std::function<void()> action);
    // The context menu's entries, asked each time it opens (texts follow the language).
    // The same entries are the item's dbusmenu for status notifier hosts.
    void setMenu(std::function<QList<MenuEntry>()> entries);
    // The entries' texts may have changed (the language): hosts fetch them again.
    void menuTextsChanged();

    // Shows the item in the form the session allows.
    void show();

    Form form() const { return form_; }
    bool barShown() const;
    // Where the item is, in screen coordinates: the last click on the tray
    // icon or the item, else the bar, else the free area's top right corner.
    QRect place() const;
    // The last click on the tray icon or the item while that icon is shown.
    std::optional<QRect> iconPlace() const;

    // The bar window (the toasts' anchor while it is shown).
    QWidget* anchor() const;
    QSystemTrayIcon* tray() const { return tray_; }
    StatusNotifierItem* notifierItem() const { return item_.get(); }
    QMenu* menu() const { return menu_.get(); }

signals:
    // The form changed (the bar was shown or hidden).
    void formChanged();

private:
    class Bar;
    class ClientListWatch;
    void setForm(Form form);
    void placeBar();
    void schedulePlace();
    void watchScreen(class QScreen* screen);
    void popupMenu(QPoint at);
    void fillMenu();

    Bar* bar_;
    std::unique_ptr<ClientListWatch> clientList_;
    QSystemTrayIcon* tray_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<StatusNotifierItem> item_;
    QDBusServiceWatcher* watcher_ = nullptr;
    std::function<void()> action_;
    std::function<QList<MenuEntry>()> entries_;
    bool drawsLabels_ = true;
    bool shown_ = false;
    bool placeQueued_ = false;
    Form form_ = Form::bar;
    std::optional<QRect> clickPlace_;
    // The top of the strip last reserved, to tell our own strut from a panel's.
    int strutBottom_ = -1;
    int barTop_ = 0;
};
