/*
 * Serves a flat list of text entries over D-Bus as a menu. DBusMenu holds the entries, their texts
 * and the revision; DBusMenuAdaptor answers the hosts' calls from those texts and forwards
 * layoutUpdated to the bus. A host fetches the layout, gets the entries as ids 1 to n under root
 * 0, and sends a "clicked" event with an id, which click() turns into a queued run of that entry.
 */
#include "platform/desktop/dbus_menu.h"

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QTimer>
#include <QVariantMap>

#include <atomic>
#include <vector>

// (ia{sv}av): an item, its properties and its children, each child a variant
// holding the same structure.
struct DBusMenuLayout {
    int id = 0;
    QVariantMap properties;
    // A std::vector may be declared with an element type that is still incomplete, which lets the
    // structure contain itself.
    std::vector<DBusMenuLayout> children;
};
// (ia{sv}): an item's properties.
struct DBusMenuItem {
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItems = QList<DBusMenuItem>;
// (ias): the names of an item's removed properties.
struct DBusMenuItemKeys {
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;
// (isvu): one event of EventGroup.
struct DBusMenuEvent {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEvents = QList<DBusMenuEvent>;
Q_DECLARE_METATYPE(DBusMenuLayout)
Q_DECLARE_METATYPE(DBusMenuItem)
Q_DECLARE_METATYPE(DBusMenuItemKeys)
Q_DECLARE_METATYPE(DBusMenuEvent)

QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuLayout& l) {
    a.beginStructure();
    a << l.id << l.properties;
    // A D-Bus signature cannot be recursive, so each child travels inside a variant and the
    // array's type stays av at every depth.
    a.beginArray(qMetaTypeId<QDBusVariant>());
    for (const DBusMenuLayout& child : l.children) a << QDBusVariant(QVariant::fromValue(child));
    a.endArray();
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuLayout& l) {
    a.beginStructure();
    a >> l.id >> l.properties;
    a.beginArray();
    // Drops what the target held, so that only the children read here remain.
    l.children.clear();
    while (!a.atEnd()) {
        QDBusVariant v;
        a >> v;
        DBusMenuLayout child;
        // A structure inside a variant arrives as a QDBusArgument still to be read; streaming it
        // into child calls this operator again, one level down.
        v.variant().value<QDBusArgument>() >> child;
        l.children.push_back(std::move(child));
    }
    a.endArray();
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuItem& i) {
    a.beginStructure();
    a << i.id << i.properties;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuItem& i) {
    a.beginStructure();
    a >> i.id >> i.properties;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuItemKeys& k) {
    a.beginStructure();
    a << k.id << k.names;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuItemKeys& k) {
    a.beginStructure();
    a >> k.id >> k.names;
    a.endStructure();
    return a;
}
QDBusArgument& operator<<(QDBusArgument& a, const DBusMenuEvent& e) {
    a.beginStructure();
    // The order of the fields is the wire format, (isvu), and has to match the reading operator
    // below.
    a << e.id << e.eventId << e.data << e.timestamp;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, DBusMenuEvent& e) {
    a.beginStructure();
    a >> e.id >> e.eventId >> e.data >> e.timestamp;
    a.endStructure();
    return a;
}

namespace {

void registerTypes() {
    static std::atomic<bool> done{false};
    // exchange lets only the first caller through, so further menus skip the registration.
    if (done.exchange(true)) return;
    qDBusRegisterMetaType<DBusMenuLayout>();
    qDBusRegisterMetaType<DBusMenuItem>();
    // The lists are registered apart from their elements because they are themselves argument or
    // return types of the adaptor's methods and signals.
    qDBusRegisterMetaType<DBusMenuItems>();
    qDBusRegisterMetaType<DBusMenuItemKeys>();
    qDBusRegisterMetaType<DBusMenuItemKeysList>();
    qDBusRegisterMetaType<DBusMenuEvent>();
    qDBusRegisterMetaType<DBusMenuEvents>();
}

QVariantMap only(const QVariantMap& all, const QStringList& names) {
    // An empty list of names asks for every property. Names the item does not have are left out
    // without an error.
    if (names.isEmpty()) return all;
    QVariantMap out;
    for (const QString& n : names)
        if (all.contains(n)) out.insert(n, all.value(n));
    return out;
}

}  // namespace

// The com.canonical.dbusmenu interface of the menu's object (protocol version 3).
class DBusMenuAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // texts_ points at the menu's own list, so a refresh is visible here at once. The adaptor is
    // the menu's child and is deleted with it.
    explicit DBusMenuAdaptor(DBusMenu* menu) : QDBusAbstractAdaptor(menu), menu_(menu), texts_(&menu->texts_) {
        // The bus signal's name is capitalised unlike the menu's, so automatic relaying would not
        // match them; the connection below forwards it by hand.
        setAutoRelaySignals(false);
        connect(menu, &DBusMenu::layoutUpdated, this,
                [this](unsigned revision, int parent) { emit LayoutUpdated(revision, parent); });
    }

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames, DBusMenuLayout& layout) {
        // Comes first, so that the id check, the texts and the returned revision all belong to the
        // same state.
        menu_->refresh();
        if (!known(parentId)) {
            refuse(parentId);
            return menu_->revision();
        }
        layout = {parentId, only(properties(parentId), propertyNames), {}};
        // The tree is one level deep, so any depth but 0, -1 included, gives all entries. An entry
        // asked for by itself has no children.
        if (parentId == 0 && recursionDepth != 0)
            for (int id = 1; id <= int(texts_->size()); ++id)
                layout.children.push_back({id, only(properties(id), propertyNames), {}});
        return menu_->revision();
    }
    // Answers from the texts of the last refresh, so the ids fit the layout already announced. No
    // ids means all items, root included; unknown ids are skipped.
    DBusMenuItems GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
        DBusMenuItems out;
        QList<int> wanted = ids;
        if (wanted.isEmpty())
            for (int id = 0; id <= int(texts_->size()); ++id) wanted.append(id);
        for (int id : wanted)
            if (known(id)) out.append({id, only(properties(id), propertyNames)});
        return out;
    }
    QDBusVariant GetProperty(int id, const QString& name) {
        const QVariantMap all = properties(id);
        // A known item can still lack the property: the root has no "label", for example, and that
        // is refused too.
        if (!known(id) || !all.contains(name)) {
            refuse(id);
            return QDBusVariant(QVariant(QString()));
        }
        return QDBusVariant(all.value(name));
    }
    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        // Other events need no answer, and click() ignores an unknown id.
        if (eventId == QLatin1String("clicked")) menu_->click(id);
    }
    QList<int> EventGroup(const DBusMenuEvents& events) {
        QList<int> errors;
        for (const DBusMenuEvent& e : events) {
            // An unknown id is reported back and does not stop the events after it.
            if (!known(e.id)) errors.append(e.id);
            else if (e.eventId == QLatin1String("clicked")) menu_->click(e.id);
        }
        return errors;
    }
    // Only the root opens a menu, so for other ids the entries are not even read again.
    bool AboutToShow(int id) { return id == 0 && menu_->refresh(); }
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        // Refreshes once for the whole group: a second refresh would find the texts unchanged and
        // report false.
        const bool changed = menu_->refresh();
        QList<int> updates;
        for (int id : ids) {
            if (!known(id)) idErrors.append(id);
            else if (id == 0 && changed) updates.append(0);
        }
        return updates;
    }

signals:
    void ItemsPropertiesUpdated(const DBusMenuItems& updated, const DBusMenuItemKeysList& removed);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

private:
    // With three entries the ids 0 to 3 are known; the upper bound is included because entry n
    // sits at index n - 1.
    bool known(int id) const { return id >= 0 && id <= int(texts_->size()); }
    QVariantMap properties(int id) const {
        if (id == 0) return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
        if (!known(id)) return {};
        // A single underscore marks an access key in dbusmenu labels.
        QString label = texts_->at(id - 1);
        // Changes only the copy sent to the host: "disk_usage" goes out as "disk__usage" and is
        // shown with one underscore.
        label.replace(QLatin1Char('_'), QLatin1String("__"));
        return {{QStringLiteral("label"), label},
                {QStringLiteral("enabled"), true},
                {QStringLiteral("visible"), true}};
    }
    void refuse(int id) { menu_->refuse(id); }

    DBusMenu* menu_;
    const QStringList* texts_;
};

DBusMenu::DBusMenu(QObject* parent) : QObject(parent) {
    // Done before the adaptor exists, so that its methods' types are known by the time a host can
    // call them.
    registerTypes();
    new DBusMenuAdaptor(this);
}

void DBusMenu::setEntries(std::function<QList<Entry>()> entries) {
    // The function is kept and called at each refresh, so what it captures has to stay valid as
    // long as the menu uses it.
    source_ = std::move(entries);
    refresh();
}

bool DBusMenu::refresh() {
    QList<Entry> now = source_ ? source_() : QList<Entry>{};
    QStringList texts;
    for (const Entry& e : now) texts.append(e.text);
    // Replaced even when the texts are equal, since the run functions may differ. It also keeps
    // entries_ and texts_ at the same length.
    entries_ = std::move(now);
    if (texts == texts_) return false;
    texts_ = texts;
    // Texts and revision are both new before the signal, so a listener that asks for them gets the
    // announced state. The revision starts at 1, so the first change makes it 2.
    ++revision_;
    emit layoutUpdated(revision_, 0);
    return true;
}


void DBusMenu::refuse(int id) {
    // Outside a bus call there is no message to reply to.
    if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no menu item %1").arg(id));
}

// The entry's function is copied into the timer, so a refresh before it fires cannot swap it for
// another. With the menu as the timer's context, a queued run is dropped if the menu is destroyed
// first.
bool DBusMenu::click(int id) {
    if (id < 1 || id > int(entries_.size())) return false;
    // After the host's menu has closed, so that a window the entry opens can take the focus.
    if (auto run = entries_[id - 1].run) QTimer::singleShot(0, this, run);
    return true;
}

#include "dbus_menu.moc"
