#pragma once
// Owns the single disk-space window: built on the first show and kept for the
// process (closing hides it), centred only when built. Showing selects the
// volume, installs the mouse-down monitor and makes the application regular;
// closing drops the window's transient state, lightens the cached scans and
// then tells the shell through onClose, the window still on screen.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "spacewindow/space_model.h"

class QWidget;
class SpaceView;

class SpaceWindowController final : public QObject {
    Q_OBJECT
public:
    static constexpr int initialWidth = 1080;
    static constexpr int initialHeight = 680;

    explicit SpaceWindowController(std::unique_ptr<SpaceModel> model);
    ~SpaceWindowController() override;

    // Builds the window once, selects the volume (none: the current one), installs
    // the monitor once and brings the window to the front.
    void show(std::optional<QString> volumeID);
    bool isWindowVisible() const;
    QWidget* window() const { return window_; }
    SpaceView* view() const { return view_; }
    SpaceModel& model() { return *model_; }
    // The mouse-down monitor on the window while it is open; none otherwise.
    const QObject* rightClickMonitor() const { return rightClickMonitor_.get(); }

    // Called at the end of the close handling, the window still on screen.
    std::function<void()> onClose;

private:
    void build();
    void close();

    std::unique_ptr<SpaceModel> model_;
    QPointer<QWidget> window_;
    SpaceView* view_ = nullptr;
    std::unique_ptr<QObject> rightClickMonitor_;
};
