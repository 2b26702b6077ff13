#pragma once
// The application's appearance: 0 follow the system, 1 light, 2 dark, applied
// as the Qt palette. The system's choice is the desktop portal's color-scheme.
#include <QObject>
#include <QMetaObject>
#include <QPalette>

#include <functional>
#include <optional>

class QDBusConnection;
class QObject;

namespace Appearance {

enum class Scheme { light, dark };

// The portal's color-scheme (1 prefers dark, 2 prefers light, 0 none) read
// from the given bus; none when there is no answer.
std::optional<unsigned> portalColorScheme(const QDBusConnection& bus);
// The scheme the portal's color-scheme value stands for (light when unknown).
Scheme schemeForPortalValue(std::optional<unsigned> value);
// The system's scheme: the portal on the session bus, light when unknown.
Scheme systemScheme();
// 1 light, 2 dark, any other value follows `system`.
Scheme resolve(int appearance, Scheme system);
QPalette palette(Scheme scheme);

// Sets the application palette when a GUI application object exists. With
// appearance 0 the system's scheme is followed live: a change the portal
// announces on the session bus is applied at once.
void apply(int appearance);
// What apply() last put in place (light before any call).
Scheme current();

// Announces every change of the scheme in place: a new appearance, or the
// desktop's own change while the appearance follows it. Windows that carry a
// scheme of their own listen here. Main thread.
class Changes : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void schemeChanged(Appearance::Scheme scheme);
};
Changes& changes();
// Calls `changed` with the system's new scheme each time the portal announces
// one, whatever the application's own appearance, while `context` lives (the
// status item follows the desktop, not the app).
QMetaObject::Connection onSystemSchemeChanged(QObject* context, std::function<void(Scheme)> changed);

}  // namespace Appearance
