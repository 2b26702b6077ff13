#pragma once
// Shows the application's toasts under the status item, one at a time: a new
// toast replaces the visible one at once. Main thread only.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "platform/runtime/clock.h"

class AlertToast;
class QPropertyAnimation;
class WorkItem;

// Where a toast of w × h goes, in Qt's top-left screen coordinates. `anchor` is
// the status item's global rectangle; `available` the screen's available area.
QRectF toastFrame(std::optional<QRectF> anchor, std::optional<QRectF> available, qreal w, qreal h);

class AlertCenter final : public QObject {
    Q_OBJECT
public:
    struct Shown {
        QString symbol, title, detail;
        bool warn = false;
        double duration = 0;
    };

    explicit AlertCenter(Clock& clock = Clock::system(), QObject* parent = nullptr);
    ~AlertCenter() override;

    void show(const QString& symbol, const QString& title, const QString& detail, bool warn, double duration,
              std::function<void()> onTap = {});
    void hide();

    // The width of the toast's text column: the wider of title and detail on one
    // line, rounded up, plus 2, at most 250.
    static double toastWidth(const QString& title, const QString& detail);

    // The status item's bar window; toasts go to the screen's top right without one.
    QPointer<QWidget> anchor;

    // The toast on screen until its hide starts.
    QWidget* panel() const { return panel_; }
    const std::optional<Shown>& shown() const { return shown_; }

signals:
    void toastShown();
    void toastHidden();

private:
    QPointer<QWidget> panel_;
    std::shared_ptr<WorkItem> hideWork_;
    std::optional<Shown> shown_;
    Clock& clock_;
};
