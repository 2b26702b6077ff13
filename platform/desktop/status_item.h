#pragma once
// The application's status item on Linux: a small frameless bar window, always
// on top and never focused, at the top right of the primary screen's available
// area, plus a square tray icon where a tray host runs (trays squeeze wide
// images, so the bar carries the full title). A left click on either runs the
// action. What the bar shows is painted by its owner.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <functional>

class QSystemTrayIcon;

class StatusItem final : public QObject {
    Q_OBJECT
public:
    static constexpr int barHeight = 24;
    static constexpr int barPadding = 8;

    using Painter = std::function<void(QPainter&, const QRectF& content)>;

    explicit StatusItem(QObject* parent = nullptr);
    ~StatusItem() override;

    // The bar becomes the content's width plus the padding on each side; the
    // painter draws into the content rectangle. The bar repaints only here.
    void setContent(QSizeF size, Painter paint);
    // The window title and the tray icon's tooltip ("Pelorin" when empty).
    void setToolTip(const QString& text);
    void setTrayIcon(const QIcon& icon);
    void setAction(std::function<void()> action);

    // Shows the bar (and the tray icon).
    void show();

    // The bar window: the popover's and the toasts' anchor.
    QWidget* anchor() const;
    QSystemTrayIcon* tray() const { return tray_; }

private:
    class Bar;
    void place();

    Bar* bar_;
    QSystemTrayIcon* tray_;
    std::function<void()> action_;
};
