/*
 * Builds the list of running applications and acts on them through X11. A listing collects the
 * top-level windows, finds the process behind each and matches it to an installed desktop entry by
 * cgroup unit, then window class, then executable; when no X server can be reached, it scans the
 * user's processes instead. Activating and quitting open a connection of their own and look the
 * windows up again from the listed pid, so a RunningApp holds no X resources. The process start
 * time stored beside the pid tells a reused pid from the listed process.
 */
#include "platform/desktop/running_apps.h"

#include "platform/desktop/x11_atoms.h"

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "platform/desktop/desktop_entries.h"
#include "platform/system/proc_info.h"

namespace RunningApps {

namespace {

std::string unescapeUnit(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // The bound i + 3 < size makes sure both hex digits exist, so a cut-off escape at the end
        // is copied as it stands. With "a\x2db" the four characters of the escape become one '-',
        // giving "a-b".
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && isxdigit(static_cast<unsigned char>(s[i + 2])) &&
            isxdigit(static_cast<unsigned char>(s[i + 3]))) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Peels a unit name from the outside in: suffix, "app-" prefix, instance tail, then launcher. With
// "app-gnome-org.foo.Bar-1234.scope" the tail cut leaves "gnome-org.foo.Bar", and the result is
// "org.foo.Bar" if that id is known while the longer one is not.
std::optional<std::string> appIdFromUnit(std::string_view u, const std::function<bool(const std::string&)>& known) {
    const bool scope = u.ends_with(".scope"), service = u.ends_with(".service");
    if (!scope && !service) return std::nullopt;
    if (u.starts_with("snap.")) {
        std::string_view rest = u.substr(5);
        size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
        return std::string(rest.substr(0, dot));
    }
    if (!u.starts_with("app-")) return std::nullopt;
    // Takes off the 4 characters of "app-" and the 6 of ".scope" or 8 of ".service". Prefix and
    // suffix cannot overlap, since the suffix starts with a dot, so the length does not go below
    // zero.
    std::string_view body = u.substr(4, u.size() - 4 - (scope ? 6 : 8));
    if (scope) {
        size_t dash = body.rfind('-');  // the random or numeric tail
        if (dash == std::string_view::npos) return std::nullopt;
        body = body.substr(0, dash);
    } else if (size_t at = body.find('@'); at != std::string_view::npos) {
        body = body.substr(0, at);
    }
    // Unescaping comes after the tail is cut: an escaped '-' or '@' inside the id would otherwise
    // look like a separator.
    std::string id = unescapeUnit(body);
    if (id.starts_with("flatpak-")) return id.substr(8);
    if (id.empty()) return std::nullopt;
    // "app-<launcher>-<id>": the launcher part is optional and has no marker.
    if (known && !known(id)) {
        // The first dash counts as the end of a launcher name only if the rest is a known id.
        // Otherwise the whole id is returned although it is not installed, so the caller still has
        // something to identify the app by.
        size_t dash = id.find('-');
        if (dash != std::string::npos && known(id.substr(dash + 1))) return id.substr(dash + 1);
    }
    return id;
}

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Matches processes to installed entries, resolving entry programs only when needed.
class EntryMatcher {
public:
    // The entries are loaded once per matcher. The lookups return pointers into entries_, so the
    // results are valid only while the matcher lives and the vector stays unchanged.
    EntryMatcher() : entries_(DesktopEntries::load()) {}

    const std::vector<DesktopEntry>& entries() const { return entries_; }

    const DesktopEntry* byId(const std::string& id) const {
        for (const auto& e : entries_)
            if (e.id == id) return &e;
        return nullptr;
    }

    // Goes over the entries twice, so that a declared StartupWMClass in any entry wins over a mere
    // likeness of names in an earlier one. The second pass ignores case and also accepts the last
    // part of a dotted id: class "Nautilus" matches "org.gnome.Nautilus".
    const DesktopEntry* byWindowClass(const std::string& instance, const std::string& cls) const {
        if (instance.empty() && cls.empty()) return nullptr;
        for (const auto& e : entries_)
            if (!e.startupWMClass.empty() && (e.startupWMClass == cls || e.startupWMClass == instance)) return &e;
        const std::string li = lower(instance), lc = lower(cls);
        for (const auto& e : entries_) {
            const std::string id = lower(e.id);
            const std::string last = id.substr(id.rfind('.') == std::string::npos ? 0 : id.rfind('.') + 1);
            for (const auto& w : {lc, li})
                if (!w.empty() && (id == w || last == w)) return &e;
        }
        return nullptr;
    }

    // `visibleOnly` leaves out NoDisplay entries (helpers that are no application).
    const DesktopEntry* byExecutable(const std::string& exe, bool visibleOnly) {
        // Resolving the program of every entry is put off until the first lookup by executable, as
        // the id or the window class often settles the match before that.
        if (!resolved_) {
            resolved_ = true;
            for (const auto& e : entries_) {
                for (const auto& prog : {e.tryExec, e.exec})
                    if (auto path = DesktopEntries::resolveProgram(prog)) programs_.emplace(*path, &e);
            }
        }
        // Several entries may share one program, hence the multimap. Equal keys keep their
        // insertion order, so the first suitable entry in load order is chosen.
        auto range = programs_.equal_range(exe);
        for (auto it = range.first; it != range.second; ++it)
            if (!visibleOnly || !it->second->noDisplay) return it->second;
        return nullptr;
    }

private:
    std::vector<DesktopEntry> entries_;
    bool resolved_ = false;
    std::multimap<std::string, const DesktopEntry*> programs_;
};

// Falls back to the path as read when realpath cannot resolve it, for instance because the file
// has been removed. The buffer has the size of Linux's PATH_MAX, which realpath requires.
std::optional<std::string> canonicalExe(int32_t pid) {
    auto exe = Proc::exePath(pid);
    if (!exe) return std::nullopt;
    char buf[4096];
    if (realpath(exe->c_str(), buf)) return std::string(buf);
    return exe;
}

// xcb allocates replies with malloc, so they must be released with free and not with delete.
struct XcbDeleter {
    void operator()(void* p) const { free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbDeleter>;

// Null stands for a failed request, an atom of None or an absent property. If the property has
// another type than asked for, the reply is not null but carries the real format and no value, so
// callers check format and length before reading. maxWords counts 32-bit units: 4096 allows 16384
// bytes, and a longer value is cut there.
XcbReply<xcb_get_property_reply_t> getProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop, xcb_atom_t type,
                                               uint32_t maxWords = 4096) {
    if (prop == XCB_ATOM_NONE) return nullptr;
    XcbReply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, maxWords), nullptr));
    if (r && r->type == XCB_ATOM_NONE) return nullptr;
    return r;
}

std::optional<int32_t> pidFromXRes(xcb_connection_t* c, xcb_window_t w) {
    // The presence check must come first: xcb shuts down the whole connection when a request is
    // sent for an extension the server lacks.
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_res_id);
    if (!ext || !ext->present) return std::nullopt;
    xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    XcbReply<xcb_res_query_client_ids_reply_t> r(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
    if (!r) return std::nullopt;
    for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem; xcb_res_client_id_value_next(&it)) {
        if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID)) continue;
        if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
        return static_cast<int32_t>(xcb_res_client_id_value_value(it.data)[0]);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> appIdFromCgroupPath(std::string_view path,
                                               const std::function<bool(const std::string&)>& knownId) {
    // The innermost application unit on the path decides.
    while (!path.empty()) {
        // Walks from the last path component towards the root. For
        // "/app.slice/app-foo-12.scope/child" the component "child" is no unit and is dropped,
        // then "app-foo-12.scope" gives "foo".
        size_t slash = path.rfind('/');
        std::string_view unit = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (auto id = appIdFromUnit(unit, knownId)) return id;
        if (slash == std::string_view::npos) break;
        path = path.substr(0, slash);
    }
    return std::nullopt;
}

namespace {

// Takes the entries from the caller, so a listing does not load them again for each window. The
// first cgroup path that yields an id decides.
std::optional<std::string> cgroupAppIdWith(int32_t pid, const std::vector<DesktopEntry>& entries) {
    auto known = [&](const std::string& id) { return DesktopEntries::find(entries, id).has_value(); };
    for (const auto& path : Proc::cgroupPaths(pid))
        if (auto id = appIdFromCgroupPath(path, known)) return id;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> cgroupAppId(int32_t pid) { return cgroupAppIdWith(pid, DesktopEntries::load()); }

namespace {

using XcbConnection = std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)>;

// Owns the connection and disconnects when it goes out of scope. Window ids taken from it are
// plain numbers and need no release.
struct X11Session {
    XcbConnection conn{nullptr, xcb_disconnect};
    xcb_window_t root = XCB_NONE;
    xcb_connection_t* c() const { return conn.get(); }
};

std::optional<X11Session> openX11() {
    int screenNumber = 0;
    X11Session x;
    // xcb_connect reports failure through an error state on the object it returns, and that object
    // must be disconnected too. Handing it to the owner before the check covers the early returns.
    x.conn.reset(xcb_connect(nullptr, &screenNumber));
    if (!x.c() || xcb_connection_has_error(x.c())) return std::nullopt;
    xcb_screen_iterator_t sit = xcb_setup_roots_iterator(xcb_get_setup(x.c()));
    // Moves on to the screen that the display name selects; if the server has fewer screens, there
    // is no root window to work with and opening fails.
    for (int i = 0; i < screenNumber && sit.rem; ++i) xcb_screen_next(&sit);
    if (!sit.rem) return std::nullopt;
    x.root = sit.data->root;
    return x;
}

// A top-level window and the process that owns it.
struct TopLevel {
    xcb_window_t window;
    int32_t pid;
};

// The top-level windows in window order (the EWMH client list, else the root's
// mapped children, bottom to top), docks and desktops left out, each with its
// owner from _NET_WM_PID or else the X-Resource extension.
std::vector<TopLevel> topLevels(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t clientList = internAtom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t wmPid = internAtom(c, "_NET_WM_PID");
    const xcb_atom_t wmType = internAtom(c, "_NET_WM_WINDOW_TYPE");
    const std::set<xcb_atom_t> hiddenTypes{internAtom(c, "_NET_WM_WINDOW_TYPE_DOCK"),
                                           internAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP")};

    std::vector<xcb_window_t> windows;
    // A client list that exists but is empty is taken at its word; only a missing or unusable one
    // leads to the root's children.
    if (auto list = getProperty(c, root, clientList, XCB_ATOM_WINDOW); list && list->format == 32) {
        auto* w = static_cast<xcb_window_t*>(xcb_get_property_value(list.get()));
        // The value length is in bytes and a window id takes 4: 12 bytes are 3 windows.
        windows.assign(w, w + xcb_get_property_value_length(list.get()) / 4);
    } else {
        // No window manager: the top-level windows are the root's mapped children.
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
        if (!tree) return {};
        xcb_window_t* kids = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            XcbReply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr));
            // Override-redirect windows, such as menus and tooltips, bypass window management and
            // do not count as top-level windows of an app.
            if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect) windows.push_back(kids[i]);
        }
    }

    std::vector<TopLevel> out;
    for (xcb_window_t w : windows) {
        if (auto t = getProperty(c, w, wmType, XCB_ATOM_ATOM); t && t->format == 32) {
            auto* a = static_cast<xcb_atom_t*>(xcb_get_property_value(t.get()));
            // Only the first type in the property is looked at. A window without the property is
            // kept.
            if (xcb_get_property_value_length(t.get()) >= 4 && hiddenTypes.count(a[0])) continue;
        }
        std::optional<int32_t> pid;
        if (auto p = getProperty(c, w, wmPid, XCB_ATOM_CARDINAL, 1);
            p && p->format == 32 && xcb_get_property_value_length(p.get()) >= 4)
            pid = static_cast<int32_t>(*static_cast<uint32_t*>(xcb_get_property_value(p.get())));
        // A missing, zero or negative pid property leads to the question to the server. A window
        // whose owner stays unknown is left out.
        if (!pid || *pid <= 0) pid = pidFromXRes(c, w);
        if (pid && *pid > 0) out.push_back({w, *pid});
    }
    return out;
}

// 0 means unknown, and isTerminated then skips its comparison of start times.
uint64_t processStartTime(int32_t pid) {
    auto st = Proc::readStat(pid);
    return st ? st->startTime : 0;
}

}  // namespace

std::optional<std::vector<RunningApp>> listFromX11() {
    auto x = openX11();
    if (!x) return std::nullopt;
    xcb_connection_t* c = x->c();

    EntryMatcher matcher;
    std::vector<RunningApp> apps;
    std::map<int32_t, size_t> indexOfPid;
    for (const TopLevel& top : topLevels(c, x->root)) {
        std::string instance, cls;
        // WM_CLASS holds two strings, each ended by a zero byte: instance, then class. In
        // "xterm\0XTerm\0" the instance has 5 characters and the class begins at offset 6. Without
        // a zero byte the whole value is the instance and the class stays empty.
        if (auto p = getProperty(c, top.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256); p && p->format == 8) {
            std::string raw(static_cast<const char*>(xcb_get_property_value(p.get())),
                            static_cast<size_t>(xcb_get_property_value_length(p.get())));
            instance = raw.substr(0, raw.find('\0'));
            if (raw.size() > instance.size() + 1) {
                cls = raw.substr(instance.size() + 1);
                cls = cls.substr(0, cls.find('\0'));
            }
        }

        const DesktopEntry* entry = nullptr;
        std::optional<std::string> scopeId = cgroupAppIdWith(top.pid, matcher.entries());
        if (scopeId) entry = matcher.byId(*scopeId);
        if (!entry) entry = matcher.byWindowClass(instance, cls);
        if (!entry)
            if (auto exe = canonicalExe(top.pid)) entry = matcher.byExecutable(*exe, false);

        RunningApp app;
        app.pid = top.pid;
        app.startTime = processStartTime(top.pid);
        if (entry) {
            app.bundleIdentifier = entry->id;
            app.localizedName = entry->name;
        } else {
            // The unit's id still identifies an app that has no installed entry; its name then
            // comes from the window class.
            if (scopeId) app.bundleIdentifier = *scopeId;
            app.localizedName = QString::fromUtf8(cls.data(), static_cast<qsizetype>(cls.size()));
        }
        auto it = indexOfPid.find(app.pid);
        if (it == indexOfPid.end()) {
            indexOfPid.emplace(app.pid, apps.size());
            apps.push_back(std::move(app));
        } else if (apps[it->second].bundleIdentifier.empty() && !app.bundleIdentifier.empty()) {
            // Replacing in place keeps the app at the position of its first window and leaves the
            // indexes in indexOfPid valid.
            apps[it->second] = std::move(app);  // a later window of the process found its entry
        }
    }
    return apps;
}

std::vector<RunningApp> listFromProcesses() {
    EntryMatcher matcher;
    std::vector<RunningApp> apps;
    const uint32_t me = getuid();
    for (int32_t pid : Proc::listPids()) {
        if (Proc::ownerUid(pid) != me) continue;
        auto exe = canonicalExe(pid);
        if (!exe) continue;
        // Without a window to show that the process is an application, entries marked NoDisplay
        // are not accepted here.
        const DesktopEntry* entry = matcher.byExecutable(*exe, true);
        if (!entry) continue;
        // Children of an application started from the same program belong to it.
        const auto st = Proc::readStat(pid);
        if (!st) continue;  // ended meanwhile
        // exe holds a value at this point, so a parent whose path cannot be read compares unequal
        // and the process stays in the list. Parents with pid 1 or below are not looked at.
        if (st->ppid > 1 && canonicalExe(st->ppid) == exe) continue;
        apps.push_back({pid, entry->id, entry->name, st->startTime});
    }
    return apps;
}

std::vector<std::string> processNames() {
    std::vector<std::string> names;
    std::set<std::string> seen;
    const uint32_t me = getuid();
    for (int32_t pid : Proc::listPids()) {
        if (Proc::ownerUid(pid) != me) continue;
        auto comm = Proc::readComm(pid);
        if (comm && !comm->empty() && seen.insert(*comm).second) names.push_back(std::move(*comm));
    }
    return names;
}

std::vector<RunningApp> list() {
    // An empty X11 listing is a valid answer and is returned; only a failed connection leads to
    // the process scan.
    if (auto apps = listFromX11()) return *apps;
    return listFromProcesses();
}

namespace {

// The app's windows, while it is the process that was listed.
std::vector<xcb_window_t> windowsOf(const X11Session& x, const RunningApp& app) {
    std::vector<xcb_window_t> out;
    // Must come before the pid comparison, or the windows of a new process with the same pid would
    // be taken for the app's.
    if (isTerminated(app)) return out;
    for (const TopLevel& top : topLevels(x.c(), x.root))
        if (top.pid == app.pid) out.push_back(top.window);
    return out;
}

// The delete atom is looked for among the first 64 protocols. An atom of None is refused, as it
// would name no protocol to send.
bool takesDelete(xcb_connection_t* c, xcb_window_t w, xcb_atom_t protocols, xcb_atom_t deleteWindow) {
    auto p = getProperty(c, w, protocols, XCB_ATOM_ATOM, 64);
    if (!p || p->format != 32 || deleteWindow == XCB_ATOM_NONE) return false;
    auto* atoms = static_cast<xcb_atom_t*>(xcb_get_property_value(p.get()));
    const int n = xcb_get_property_value_length(p.get()) / 4;
    return std::find(atoms, atoms + n, deleteWindow) != atoms + n;
}

// The windows of the app that take WM_DELETE_WINDOW.
std::vector<xcb_window_t> deletableWindows(const X11Session& x, const RunningApp& app, xcb_atom_t& protocols,
                                           xcb_atom_t& deleteWindow) {
    // Both atoms go back to the caller because terminate needs the same ones to build its message.
    protocols = internAtom(x.c(), "WM_PROTOCOLS");
    deleteWindow = internAtom(x.c(), "WM_DELETE_WINDOW");
    std::vector<xcb_window_t> out;
    for (xcb_window_t w : windowsOf(x, app))
        if (takesDelete(x.c(), w, protocols, deleteWindow)) out.push_back(w);
    return out;
}

bool hasWindowManager(xcb_connection_t* c, xcb_window_t root) {
    auto p = getProperty(c, root, internAtom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
    if (!p || p->format != 32 || xcb_get_property_value_length(p.get()) < 4) return false;
    const xcb_window_t check = *static_cast<xcb_window_t*>(xcb_get_property_value(p.get()));
    // A property left behind by a window manager that has gone names no window.
    XcbReply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, check), nullptr));
    // The server answers a request for a missing window with an error, which arrives here as a
    // null reply.
    return a != nullptr;
}

void sendClientMessage(xcb_connection_t* c, xcb_window_t destination, uint32_t mask, xcb_window_t window,
                       xcb_atom_t type, std::array<uint32_t, 3> data) {
    // Zeroing the event clears the two data words that the three given ones leave unset.
    // xcb_send_event reads a fixed 32 bytes, which is the size of this struct.
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    for (size_t i = 0; i < data.size(); ++i) ev.data.data32[i] = data[i];
    xcb_send_event(c, 0, destination, mask, reinterpret_cast<const char*>(&ev));
}

// Waits until the server has handled everything sent so far.
bool roundTrip(xcb_connection_t* c) {
    // The focus itself is of no interest: the request is cheap and has a reply. The server handles
    // the requests of a connection in order, so the reply shows that the earlier ones are done.
    // Without the wait, requests still in xcb's buffer could be lost when the session closes on
    // return.
    XcbReply<xcb_get_input_focus_reply_t> r(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return r != nullptr;
}

}  // namespace

bool activate(const RunningApp& app) {
    auto x = openX11();
    if (!x) return false;
    xcb_connection_t* c = x->c();
    const auto windows = windowsOf(*x, app);
    if (windows.empty()) return false;
    // The last in window order: the topmost one without a window manager.
    const xcb_window_t w = windows.back();
    if (hasWindowManager(c, x->root)) {
        // Source 2: a request on the user's behalf, not one the manager may refuse.
        sendClientMessage(c, x->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, w,
                          internAtom(c, "_NET_ACTIVE_WINDOW", true), {2, XCB_CURRENT_TIME, XCB_NONE});
        return roundTrip(c);
    }
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_generic_error_t* error =
        xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, w, XCB_CURRENT_TIME));
    const bool ok = error == nullptr;
    free(error);
    return ok && roundTrip(c);
}

bool canTerminate(const RunningApp& app) {
    auto x = openX11();
    if (!x) return false;
    xcb_atom_t protocols, deleteWindow;
    return !deletableWindows(*x, app, protocols, deleteWindow).empty();
}

// With an empty event mask the server delivers the message to the client that created the window.
// True means that the requests were sent, not that the app has quit: it may still ask the user or
// refuse.
bool terminate(const RunningApp& app) {
    auto x = openX11();
    if (!x) return false;
    xcb_atom_t protocols, deleteWindow;
    const auto windows = deletableWindows(*x, app, protocols, deleteWindow);
    for (xcb_window_t w : windows)
        sendClientMessage(x->c(), w, XCB_EVENT_MASK_NO_EVENT, w, protocols, {deleteWindow, XCB_CURRENT_TIME, 0});
    return !windows.empty() && roundTrip(x->c());
}

bool isTerminated(const RunningApp& app) {
    const auto st = Proc::readStat(app.pid);
    // A zombie still has a stat entry until its parent collects it, so the states Z and X count as
    // ended.
    if (!st || st->state == 'Z' || st->state == 'X') return true;
    // If the app was listed with start time 5000 and the pid now shows 9000, the pid belongs to
    // another process. With a listed time of 0 the pid alone decides.
    return app.startTime != 0 && st->startTime != app.startTime;
}

}  // namespace RunningApps
