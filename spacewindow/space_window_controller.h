#pragma once
// Owns the single disk-space window. Until the window's views are in place it
// shows the chosen volume's name over the model; the shell only uses show,
// onClose and isWindowVisible.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "spacewindow/space_model.h"

class SpaceWindowController final : public QObject {
    Q_OBJECT
public:
    explicit SpaceWindowController(std::unique_ptr<SpaceModel> model);
    ~SpaceWindowController() override;

    // Builds the window once, selects the volume and brings the window to the front.
    void show(std::optional<QString> volumeID);
    bool isWindowVisible() const;
    QWidget* window() const { return window_; }
    SpaceModel& model() { return *model_; }

    // Called at the end of the close handling, the window still on screen.
    std::function<void()> onClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<SpaceModel> model_;
    QPointer<QWidget> window_;
};
