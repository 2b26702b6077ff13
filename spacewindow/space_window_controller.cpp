#include "spacewindow/space_window_controller.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "core/l10n.h"
#include "kit/palette.h"
#include "platform/desktop/activation_policy.h"
#include "platform/desktop/window_placement.h"
#include "platform/runtime/heap.h"
#include "spacewindow/right_click.h"
#include "spacewindow/space_view.h"

namespace {

// The window: the background colour of its appearance under everything; a close
// runs the controller's close path and hides it.
class SpaceWindow final : public QWidget {
public:
    std::function<void()> willClose;

    // The native window and its backing store: megabytes of pixels a hidden window
    // keeps for nothing. A later show makes them again.
    void releaseNative() {
        if (!isVisible() && windowHandle()) destroy();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Palette::color(Palette::bg, this)); }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) update();
        QWidget::changeEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (willClose) willClose();
        event->accept();
    }
};

}  // namespace

SpaceWindowController::SpaceWindowController(std::unique_ptr<SpaceModel> model) : model_(std::move(model)) {}

SpaceWindowController::~SpaceWindowController() {
    rightClickMonitor_.reset();
    delete window_.data();
}

void SpaceWindowController::build() {
    auto* window = new SpaceWindow;
    window->setWindowTitle(L10n::text("空間分配"));
    view_ = new SpaceView(*model_, model_->store(), model_->dups(), window);
    auto* fill = new QVBoxLayout(window);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(view_);
    window->setMinimumSize(SpaceView::minimumWidth, SpaceView::minimumHeight);
    window->resize(initialWidth, initialHeight);
    // Centred in the work area; where that is smaller, its top left corner inside it.
    const QRect area = WindowPlacement::workArea(window);
    const QSize size(initialWidth, initialHeight);
    if (!area.isEmpty())
        window->move(WindowPlacement::inside(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size), area).topLeft());
    QPointer<SpaceWindowController> self(this);
    window->willClose = [self] {
        if (self) self->close();
    };
    // The monitor watches the window's native side.
    window->winId();
    window_ = window;
}

void SpaceWindowController::show(std::optional<QString> volumeID) {
    if (!window_) build();
    model_->select(volumeID);
    // Made again when a close let the native window go.
    window_->winId();
    if (!rightClickMonitor_) {
        rightClickMonitor_ = std::make_unique<RightClickMonitor>(model_->hoverModel());
        window_->windowHandle()->installEventFilter(rightClickMonitor_.get());
    }
    ActivationPolicy::set(ActivationPolicy::Policy::regular);
    window_->setWindowTitle(L10n::text("空間分配"));
    // Minimized or behind others, it comes back in front.
    WindowPlacement::bringToFront(window_);
}

bool SpaceWindowController::isWindowVisible() const { return window_ && window_->isVisible(); }

void SpaceWindowController::close() {
    if (rightClickMonitor_) {
        if (QWindow* handle = window_ ? window_->windowHandle() : nullptr) handle->removeEventFilter(rightClickMonitor_.get());
        rightClickMonitor_.reset();
    }
    model_->setPath({});
    model_->setChecked({});
    model_->hoverModel().setNode(nullptr);
    model_->setSelectedID(nullptr);
    model_->dups().reset();
    model_->store().lighten();
    // The result on screen is light now: the tab is built again over it.
    view_->refresh();
    model_->forgetGoneFolders();
    if (onClose) onClose();
    // Once the close has hidden the window and the replaced tab is gone; the heap
    // trimmed again after what they held.
    QTimer::singleShot(0, window_, [window = window_] {
        if (auto* w = dynamic_cast<SpaceWindow*>(window.data())) w->releaseNative();
        trimHeap();
    });
}
