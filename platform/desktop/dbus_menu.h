#pragma once
// A menu exported as com.canonical.dbusmenu: what most status notifier hosts
// (Xfce's status tray, GNOME's AppIndicator extension, MATE, Budgie, Plasma)
// build an item's menu from. One flat list of text entries; their texts are
// read again on every layout request, so they follow the user's language.
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class DBusMenu final : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static constexpr const char* path = "/MenuBar";

    struct Entry {
        QString text;
        std::function<void()> run;
    };

    explicit DBusMenu(QObject* parent = nullptr);

    void setEntries(std::function<QList<Entry>()> entries);
    // Reads the entries again; when a text changed, raises the revision and
    // tells the hosts to fetch the layout. True when it changed.
    bool refresh();

    unsigned revision() const { return revision_; }
    // The entries as the hosts see them; ids are 1.., the root is 0.
    const QStringList& texts() const { return texts_; }
    // A host's "clicked" on entry `id`: runs it on a later turn. False for an unknown id.
    bool click(int id);

signals:
    void layoutUpdated(unsigned revision, int parent);

private:
    friend class DBusMenuAdaptor;
    // Answers the host's call with an error (the bus delivers calls to the adaptor in our name).
    void refuse(int id);
    std::function<QList<Entry>()> source_;
    QList<Entry> entries_;
    QStringList texts_;
    unsigned revision_ = 1;
};
