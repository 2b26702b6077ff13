#pragma once
// Sees every pointer button press on the X display, whichever application's
// window it lands in, through XInput2 raw events on the root window of a
// connection of its own. Wheel steps (buttons 4 to 7) are not presses. Key
// events are never selected and nothing is logged.
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

class QSocketNotifier;

class PointerPressMonitor final : public QObject {
    Q_OBJECT
public:
    // None without an X display or without XInput 2.1 or later.
    static std::unique_ptr<PointerPressMonitor> start(std::function<void(QPoint global)> onPress);
    ~PointerPressMonitor() override;

private:
    struct Connection;
    PointerPressMonitor(std::unique_ptr<Connection> c, std::function<void(QPoint)> onPress);
    void drain();

    std::unique_ptr<Connection> c_;
    std::function<void(QPoint)> onPress_;
    QSocketNotifier* notifier_ = nullptr;
};
