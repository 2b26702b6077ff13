#pragma once
// The application's own notification centre: a name posted on the main thread
// reaches every observer of `posted`, with no object or extra information.
#include <QObject>
#include <QString>

class AppNotifications : public QObject {
    Q_OBJECT
public:
    static AppNotifications& shared();
    void post(const QString& name) { emit posted(name); }

signals:
    void posted(const QString& name);
};
