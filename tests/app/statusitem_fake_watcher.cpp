// A stand-in StatusNotifierWatcher (and host) for the status item's bus test.
// It owns the watcher's name on the bus given as the first argument and prints
// "ready", then a line for each item that registers ("registered\t<service>")
// and for each signal of that item ("newlabel\t<label>\t<guide>", "newicon",
// "newtooltip"). Commands on standard input read the item as a host would:
// "label", "tooltip", "icon" (sizes and the colour of its most opaque pixel),
// "iconname" (the symbolic icon's name and the item's icon theme path),
// "activate X Y", "menu X Y"; the item's dbusmenu as hosts read it: "layout"
// (the revision, then per entry its id and label), "click ID", "abouttoshow";
// and "layoutupdated\t<revision>" when the menu says it changed; "quit" ends
// it, which takes the name away.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QImage>
#include <QSocketNotifier>
#include <QStringList>
#include <QtEndian>

#include <unistd.h>

#include <cstdio>

namespace {

// Runs on one event loop that serves two inputs: D-Bus traffic reaching Watcher's slots, and
// command lines that main() cuts from standard input and hands to command(). Results leave through
// say() as single lines of tab-separated fields. Registration has to come first, because it fills
// item_ and menuPath_, which property() and menuCall() use as the address for the commands that
// query the item. Those bus calls block, so a command's answer is printed before the next command
// runs; a signal that arrives meanwhile is printed once the loop turns again.
void say(const QString& line) {
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Standard output to a pipe is block-buffered, so without the flush a program waiting for this
    // line would not see it until the buffer filled.
    std::fflush(stdout);
}

// Q_CLASSINFO fixes the interface name under which the scriptable slots and the properties are
// exported; without it Qt would derive one from the class name. QDBusContext supplies message(),
// which is valid only while a slot runs for a bus call.
class Watcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit Watcher(QDBusConnection bus) : bus_(bus) {}
    QStringList items() const { return items_; }
    // Constant, so an item that checks for a host before showing itself finds one without any host
    // having registered.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // Splits on spaces and skips empty parts, so extra spaces do no harm. An unknown word or a
    // wrong number of arguments prints nothing, and a caller waiting for an answer line gets none.
    void command(const QString& line) {
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.isEmpty()) return;
        if (w[0] == "quit") {
            QCoreApplication::quit();
        } else if (w[0] == "label") {
            say("label\t" + property("XAyatanaLabel").toString() + "\t" + property("XAyatanaLabelGuide").toString());
        } else if (w[0] == "tooltip") {
            // (sa(iiay)ss): icon name, pixmaps, title, text.
            const QVariant v = property("ToolTip");
            // The const matters: QDBusArgument's const overloads read, while the others write.
            // Fields can only be taken in order, so each one has to be consumed even when its
            // value is not used.
            const QDBusArgument arg = v.value<QDBusArgument>();
            QString icon, title, text;
            arg.beginStructure();
            arg >> icon;
            arg.beginArray();
            // The pixmaps are read and dropped, since the title lies behind them in the message.
            while (!arg.atEnd()) {
                int wd, ht;
                QByteArray bytes;
                arg.beginStructure();
                arg >> wd >> ht >> bytes;
                arg.endStructure();
            }
            arg.endArray();
            arg >> title >> text;
            arg.endStructure();
            // The second field is the item's separate Title property; the tooltip's own text is
            // read above but not printed.
            say("tooltip\t" + title + "\t" + property("Title").toString());
        } else if (w[0] == "icon") {
            iconLine();
        } else if (w[0] == "iconname") {
            say("iconname\t" + property("IconName").toString() + "\t" + property("IconThemePath").toString());
        } else if ((w[0] == "activate" || w[0] == "menu") && w.size() == 3) {
            // "activate 10 20" becomes Activate(10, 20), and "menu 10 20" becomes ContextMenu(10,
            // 20), both as 32-bit integers. A word that is not a number is sent as 0.
            QDBusMessage call = QDBusMessage::createMethodCall(item_, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                                               w[0] == "activate" ? "Activate" : "ContextMenu");
            call << w[1].toInt() << w[2].toInt();
            const QDBusMessage reply = bus_.call(call);
            // "ok" means just that the item returned from the method; an error reply or a timeout
            // prints "failed".
            say(w[0] + (reply.type() == QDBusMessage::ReplyMessage ? "\tok" : "\tfailed"));
        } else if (w[0] == "layout") {
            layoutLine();
        } else if (w[0] == "click" && w.size() == 2) {
            QDBusMessage call = menuCall("Event");
            // The argument types must give the signature isvu: the QDBusVariant wrapper makes the
            // data a variant, and 0u makes the timestamp unsigned. "click 3" sends Event(3,
            // "clicked", variant 0, 0).
            call << w[1].toInt() << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
            const QDBusMessage reply = bus_.call(call);
            say(QStringLiteral("click\t") + (reply.type() == QDBusMessage::ReplyMessage ? "ok" : "failed"));
        } else if (w[0] == "abouttoshow") {
            QDBusMessage call = menuCall("AboutToShow");
            // Id 0 is the menu's root, so the question concerns the menu as a whole.
            call << 0;
            const QDBusMessage reply = bus_.call(call);
            say(QStringLiteral("abouttoshow\t") +
                (reply.arguments().value(0).toBool() ? "update" : "same"));
        } else if (w[0] == "badlayout") {
            // Asks for the layout below entry 99 and reports whether the call ended in a D-Bus
            // error, which includes a timeout. The content of an answer is not looked at.
            QDBusMessage call = menuCall("GetLayout");
            call << 99 << -1 << QStringList();
            const QDBusMessage reply = bus_.call(call);
            say(QStringLiteral("badlayout\t") + (reply.type() == QDBusMessage::ErrorMessage ? "error" : "answered"));
        }
    }

public slots:
    // The argument may be a bus name or an object path. For a path the name comes from the
    // message's sender: "/some/path" sent by ":1.42" makes item_ ":1.42". A later registration
    // replaces the item that commands address.
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) {
        item_ = service.startsWith(QLatin1Char('/')) ? message().service() : service;
        items_ = {item_};
        const QString path = "/StatusNotifierItem", iface = "org.kde.StatusNotifierItem";
        bus_.connect(item_, path, iface, "XAyatanaNewLabel", this, SLOT(newLabel(QString, QString)));
        bus_.connect(item_, path, iface, "NewIcon", this, SLOT(newIcon()));
        bus_.connect(item_, path, iface, "NewToolTip", this, SLOT(newToolTip()));
        // Needs item_, and must precede both the LayoutUpdated connection and any menuCall(). It
        // calls back into the item while the item's own registration call is still unanswered, so
        // the item must be able to serve calls during that time.
        menuPath_ = property("Menu").value<QDBusObjectPath>().path();
        bus_.connect(item_, menuPath_, "com.canonical.dbusmenu", "LayoutUpdated", this, SLOT(layoutUpdated(uint, int)));
        // Printed last, so a reader who sees this line knows that the signals are connected and
        // the menu path has been asked for.
        say("registered\t" + item_);
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

private slots:
    // These slots are connected by SLOT() strings, so a changed name or parameter type still
    // compiles and fails only at run time.
    void newLabel(const QString& label, const QString& guide) { say("newlabel\t" + label + "\t" + guide); }
    void newIcon() { say("newicon"); }
    void newToolTip() { say("newtooltip"); }
    void layoutUpdated(uint revision, int) { say("layoutupdated\t" + QString::number(revision)); }

private:
    // Asks the item afresh on each call, with no cache. A failed call gives an invalid QVariant,
    // which toString() turns into an empty field in the output. The name hides QObject::property()
    // inside this class.
    QVariant property(const char* name) {
        QDBusMessage get = QDBusMessage::createMethodCall(item_, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
        get << QStringLiteral("org.kde.StatusNotifierItem") << QString::fromLatin1(name);
        const QDBusMessage reply = bus_.call(get);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // Only builds the message; the caller appends the arguments in the method's order and with its
    // exact types, then sends it.
    QDBusMessage menuCall(const char* method) {
        return QDBusMessage::createMethodCall(item_, menuPath_, "com.canonical.dbusmenu", QString::fromLatin1(method));
    }

    // GetLayout(0, -1, []) -> (u(ia{sv}av)): "layout", the revision, the
    // root's children-display, then "<id>=<label>" per child.
    void layoutLine() {
        QDBusMessage call = menuCall("GetLayout");
        // Depth -1 fetches the whole tree, which the grandchildren count below relies on; the
        // empty list asks for all properties.
        call << 0 << -1 << QStringList();
        const QDBusMessage reply = bus_.call(call);
        // The reads below assume exactly this shape, so a reply of another one is reported with
        // its signature and error text before any field is taken.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2 ||
            reply.signature() != QLatin1String("u(ia{sv}av)")) {
            say("layout\tfailed\t" + reply.signature() + reply.errorMessage());
            return;
        }
        QStringList out{"layout", QString::number(reply.arguments()[0].toUInt())};
        const QDBusArgument root = reply.arguments()[1].value<QDBusArgument>();
        int id = -1;
        QVariantMap props;
        root.beginStructure();
        root >> id >> props;
        out << props.value("children-display").toString();
        root.beginArray();
        while (!root.atEnd()) {
            QDBusVariant v;
            root >> v;
            // Children travel as variants, so each one is unwrapped into an argument of its own,
            // with its own read position.
            const QDBusArgument child = v.variant().value<QDBusArgument>();
            int cid = -1;
            QVariantMap cprops;
            child.beginStructure();
            child >> cid;
            child >> cprops;
            child.beginArray();
            // Grandchildren are not printed, only marked. With revision 3, root display "submenu",
            // a plain entry 1 "Open" and an entry 2 "More" that has children, the fields are:
            // layout, 3, submenu, 1=Open, 2=More+.
            int grandchildren = 0;
            while (!child.atEnd()) {
                QDBusVariant g;
                child >> g;
                ++grandchildren;
            }
            child.endArray();
            child.endStructure();
            out << QStringLiteral("%1=%2%3").arg(cid).arg(cprops.value("label").toString(),
                                                     grandchildren ? QStringLiteral("+") : QString());
        }
        root.endArray();
        root.endStructure();
        say(out.join('\t'));
    }

    void iconLine() {
        const QDBusArgument arg = property("IconPixmap").value<QDBusArgument>();
        QStringList sizes;
        QImage largest;
        arg.beginArray();
        while (!arg.atEnd()) {
            int wd = 0, ht = 0;
            QByteArray bytes;
            arg.beginStructure();
            arg >> wd >> ht >> bytes;
            arg.endStructure();
            sizes << QStringLiteral("%1x%2").arg(wd).arg(ht);
            // Four bytes per pixel are required, so 22x22 needs 1936; with fewer, the copy loop
            // would read past the end. A pixmap that fails stays in the list of sizes. Of equal
            // widths the first is kept.
            if (bytes.size() != qsizetype(wd) * ht * 4 || wd <= largest.width()) continue;
            QImage img(wd, ht, QImage::Format_ARGB32);
            const auto* src = reinterpret_cast<const quint32*>(bytes.constData());
            for (int y = 0; y < ht; ++y) {
                auto* row = reinterpret_cast<quint32*>(img.scanLine(y));
                // The bytes arrive as A, R, G, B, while Format_ARGB32 holds 0xAARRGGBB in the
                // machine's own order: FF 10 20 30 becomes 0xFF102030. src runs on without row
                // padding, whereas each destination row starts at its scanLine().
                for (int x = 0; x < wd; ++x) row[x] = qFromBigEndian(*src++);
            }
            largest = img;
        }
        arg.endArray();
        QColor ink;
        for (int y = 0; y < largest.height(); ++y)
            for (int x = 0; x < largest.width(); ++x) {
                const QColor c = largest.pixelColor(x, y);
                // The strict comparison keeps the first of equally opaque pixels, row by row from
                // the top. ink stays invalid when no pixmap was usable, which prints "none".
                if (!ink.isValid() || c.alpha() > ink.alpha()) ink = c;
            }
        say("icon\t" + sizes.join(',') + "\t" + (ink.isValid() ? ink.name() : QString("none")));
    }

    QDBusConnection bus_;
    QString item_;
    QString menuPath_;
    QStringList items_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromUtf8(argv[1]), "watcher");
    Watcher watcher(bus);
    // The object goes up before the name, because a client may call as soon as the name appears.
    // Only Q_SCRIPTABLE slots are exported, which keeps the private signal handlers off the bus. A
    // connection that failed to open also ends here, with exit code 1.
    if (!bus.registerObject("/StatusNotifierWatcher", &watcher,
                            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties) ||
        !bus.registerService("org.kde.StatusNotifierWatcher"))
        return 1;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // End of input quits as well, so the process does not outlive the program that drives it.
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buf, n);
        // A read can end in mid-line or bring several lines. "lab" followed by "el\nquit\n" runs
        // "label" and then "quit"; an unfinished tail waits in pending for the next read.
        for (qsizetype at; (at = pending.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(pending.left(at));
            pending.remove(0, at + 1);
            watcher.command(line);
        }
    });
    say("ready");
    return app.exec();
}

#include "statusitem_fake_watcher.moc"
