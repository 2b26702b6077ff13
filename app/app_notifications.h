#pragma once
// The application's own notification centre: named notices posted on the main
// thread to whoever listens (the demo recording's "demoToggleDisk").
#include <QObject>
#include <QString>

class AppNotifications final : public QObject {
    Q_OBJECT
public:
    static AppNotifications& shared();
    void post(const QString& name) { emit posted(name); }

signals:
    void posted(const QString& name);
};
