/*
 * Marks a widget's X11 window so that the taskbar and the pager leave it out, and repeats this on
 * each show. The public function hangs an event filter on the widget; the filter calls one helper,
 * which either sends a request to the window manager or edits the window's state property,
 * depending on whether the window is mapped yet.
 */
#include "platform/desktop/task_lists.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <xcb/xcb.h>

#include "platform/desktop/x11_atoms.h"

namespace {

void applySkipStates(QWidget* w) {
    xcb_connection_t* c = x11Connection();
    if (!c) return;
    const xcb_atom_t state = internAtom(c, "_NET_WM_STATE", true);
    const xcb_atom_t skip[] = {internAtom(c, "_NET_WM_STATE_SKIP_TASKBAR", true),
                               internAtom(c, "_NET_WM_STATE_SKIP_PAGER", true)};
    if (state == XCB_ATOM_NONE || skip[0] == XCB_ATOM_NONE || skip[1] == XCB_ATOM_NONE) return;
    const auto id = xcb_window_t(w->winId());
    // Both tests are needed: during the show event the widget can already count as visible while
    // its QWindow does not, and that case must take the property path below.
    if (w->windowHandle() && w->windowHandle()->isVisible() && w->isVisible()) {
        // Mapped: the window manager owns the state now and takes a request.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_client_message_event_t e{};
        e.response_type = XCB_CLIENT_MESSAGE;
        e.format = 32;
        e.window = id;
        e.type = state;
        e.data.data32[0] = 1;  // add
        e.data.data32[1] = skip[0];
        e.data.data32[2] = skip[1];
        e.data.data32[3] = 1;  // from an application
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&e));
        xcb_flush(c);
        return;
    }
    // Not mapped yet: the window manager reads the property when it maps the
    // window; Qt adds its own states to what it finds there.
    std::vector<xcb_atom_t> atoms;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr), &std::free);
    if (r && r->format == 32 && r->type == XCB_ATOM_ATOM) {
        const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
        // The length is in bytes and an atom takes four, so 8 bytes give 2 atoms.
        atoms.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
    }
    // The property may still hold these atoms from an earlier show, so only absent ones are added
    // before the whole list is written back.
    for (xcb_atom_t a : skip)
        if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, uint32_t(atoms.size()), atoms.data());
    xcb_flush(c);
}

// Qt sends the show event before it maps the window.
class SkipOnShow final : public QObject {
public:
    explicit SkipOnShow(QWidget* w) : QObject(w), w_(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::Show) applySkipStates(w_);
        return false;
    }

private:
    QWidget* w_;
};

}  // namespace

void keepOutOfTaskLists(QWidget* w) {
    if (!w || !x11Connection()) return;
    // The widget owns the filter as its QObject parent, so the filter goes when the widget does.
    new SkipOnShow(w);
    if (w->isVisible()) applySkipStates(w);
}
