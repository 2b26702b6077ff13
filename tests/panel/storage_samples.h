#pragma once
// Sample volumes and scan nodes for the storage block and disk card tests, and
// the pointer events they send.
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

#include "core/snapshot.h"
#include "space/space_node.h"

namespace testsupport {

inline constexpr uint64_t GB = 1'000'000'000;

// The start-up volume of the documentation samples.
inline VolumeInfo startupVolume() {
    VolumeInfo v;
    v.id = QStringLiteral("/");
    v.name = QStringLiteral("Debian");
    v.total = 2'000'000'000'000;
    v.free = 65'200'000'000;
    return v;
}

// The camera card of the documentation samples.
inline VolumeInfo cameraCard() {
    VolumeInfo v;
    v.id = QStringLiteral("/media/EOS_DIGITAL");
    v.name = QStringLiteral("EOS_DIGITAL");
    v.total = 128'000'000'000;
    v.free = 38'400'000'000;
    v.ejectable = true;
    v.isCard = true;
    return v;
}

inline SpaceNodePtr sizedNode(const char* name, SpaceNode::Kind kind, double gb) {
    return SpaceNode::make(name, "", kind, uint64_t(gb * double(GB)), 0);
}

// Lets every posted event and zero-time timer run until nothing more comes.
inline void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

inline void enter(QWidget* w) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(w, &e);
}

inline void leave(QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// A left press and release at `at`.
inline void click(QWidget* w, QPointF at) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

}  // namespace testsupport

#include <QStringList>

#include <memory>

#include "panel/flyout.h"
#include "panel/storage_block.h"
#include "tests/support/panel_fixtures.h"

namespace testsupport {

// A shown panel over the desktop sample whose cards the shared host shows,
// recording the space windows it asks for ("(card up)" when a card was still
// up at that moment).
struct CardPanel {
    explicit CardPanel(const char* suite) : rig(suite) {
        feed(rig.app->sampler(), rig.clock, desktopSnapshot(), 1);
        panel = rig.makePanel();
        panel->resize(panel->sizeHint());
        panel->show();
        settle();
        Flyout& flyout = Flyout::shared();
        flyout.hostView = [this]() -> QWidget* { return panel.get(); };
        flyout.openSpace = [this, &flyout](const QString& id) {
            opened << id + (flyout.shownKey() || !flyout.hovered().empty() ? " (card up)" : "");
        };
        block = dynamic_cast<StorageBlock*>(panel->block(PanelItem::disk));
    }
    ~CardPanel() {
        Flyout& flyout = Flyout::shared();
        flyout.hide();
        flyout.hostView = nullptr;
        flyout.openSpace = nullptr;
    }

    PanelRig rig;
    std::unique_ptr<PanelView> panel;
    QStringList opened;
    StorageBlock* block = nullptr;
};

}  // namespace testsupport
