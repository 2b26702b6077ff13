#include "spacewindow/space_window_controller.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "core/l10n.h"
#include "kit/palette.h"
#include "platform/desktop/activation_policy.h"

namespace {

class SpaceWindow final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace

#include <QPainter>

void SpaceWindow::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::color(Palette::bg, this)); }

SpaceWindowController::SpaceWindowController(std::unique_ptr<SpaceModel> model) : model_(std::move(model)) {}

SpaceWindowController::~SpaceWindowController() { delete window_.data(); }

void SpaceWindowController::show(std::optional<QString> volumeID) {
    if (!window_) {
        window_ = new SpaceWindow;
        window_->setWindowTitle(L10n::text("空間分配"));
        window_->resize(1080, 680);
        window_->setMinimumSize(860, 560);
        window_->installEventFilter(this);
        if (QScreen* s = QGuiApplication::primaryScreen())
            window_->move(s->availableGeometry().center() - window_->rect().center());
    }
    model_->select(volumeID);
    ActivationPolicy::set(ActivationPolicy::Policy::regular);
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool SpaceWindowController::isWindowVisible() const { return window_ && window_->isVisible(); }

bool SpaceWindowController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close && onClose) onClose();
    return false;
}
