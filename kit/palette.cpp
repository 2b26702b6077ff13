/*
 * Looks colours up in a constant table indexed by Role and takes the dark or the light half by
 * scheme. An explicit scheme is stored as a dynamic property on a widget; scheme climbs from the
 * widget through its parents to the first one that has it, and falls back to Appearance. Nothing
 * is cached, so a repaint is enough to show a change.
 */
#include "kit/palette.h"

#include <QVariant>
#include <QWidget>

namespace Palette {
namespace {

// The widget property that carries an explicit scheme.
constexpr const char* schemeProperty = "pelorinScheme";

// A row reads dark hex, dark alpha, light hex, light alpha. Its position must match its Role,
// because lookups index by the enum value and never compare the name.
struct Entry {
    const char* name;
    Pair pair;
};

// In Role order.
constexpr std::array<Entry, roleCount> entries{{
    {"bg", {0x1C1A19, 1.0, 0xF8F5EF, 1.0}},
    {"card", {0x2A2725, 1.0, 0xFFFEFB, 1.0}},
    {"cardNS", {0x2A2725, 1.0, 0xFFFEFB, 1.0}},
    {"cardLine", {0xECE3D2, 0.0, 0x2E2A28, 0.04}},
    {"ink", {0xF5F0E8, 1.0, 0x2E2A28, 1.0}},
    {"ink2", {0xF5F0E8, 0.6, 0x2E2A28, 0.6}},
    {"ink3", {0xF5F0E8, 0.32, 0x2E2A28, 0.4}},
    {"track", {0xECE3D2, 0.1, 0x2E2A28, 0.08}},
    {"graph", {0xECE3D2, 1.0, 0x2E2A28, 0.78}},
    {"hot", {0xD9614F, 1.0, 0x8C4639, 1.0}},
    {"accent", {0xD9614F, 1.0, 0xA25347, 1.0}},
    {"segTrack", {0x1C1A19, 1.0, 0xEFEBE4, 1.0}},
    {"segKnob", {0x4A4542, 1.0, 0xFFFFFF, 1.0}},
    {"chip", {0x2E2A28, 0.9, 0xFFFEFB, 1.0}},
    {"chipLine", {0xECE3D2, 0.0, 0x2E2A28, 0.14}},
    {"chipPressed", {0x3E3936, 1.0, 0xECE4D8, 1.0}},
    {"cardShadow", {0x000000, 0.0, 0xECE5DA, 1.0}},
}};

std::array<Role, roleCount> makeRoles() {
    std::array<Role, roleCount> all{};
    // Relies on the Role values running from 0 without gaps.
    for (int i = 0; i < roleCount; ++i) all[i] = static_cast<Role>(i);
    return all;
}

void repaintAll(QWidget* widget) {
    widget->update();
    // Descendants inherit the scheme without being told, so they are scheduled too; findChildren
    // searches at every depth by default.
    for (QWidget* child : widget->findChildren<QWidget*>()) child->update();
}

}  // namespace

const std::array<Role, roleCount>& roles() {
    static const std::array<Role, roleCount> all = makeRoles();
    return all;
}

const char* name(Role role) { return entries[role].name; }
Pair pair(Role role) { return entries[role].pair; }

QColor resolve(std::optional<Scheme> scheme, unsigned darkHex, unsigned lightHex, double darkAlpha, double lightAlpha) {
    const bool dark = scheme == Scheme::dark;
    const unsigned hex = dark ? darkHex : lightHex;
    // 0xD9614F splits into 217, 97 and 79. Alpha is set separately, since the hex value carries
    // none.
    QColor c = QColor::fromRgb((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF);
    c.setAlphaF(static_cast<float>(dark ? darkAlpha : lightAlpha));
    return c;
}

QColor color(Role role, Scheme scheme) {
    const Pair& p = entries[role].pair;
    return resolve(scheme, p.darkHex, p.lightHex, p.darkAlpha, p.lightAlpha);
}

QColor color(Role role, const QWidget* widget) { return color(role, scheme(widget)); }

Scheme scheme(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(schemeProperty);
        // The nearest widget with the property wins, even over a different scheme further up.
        if (v.isValid()) return v.toInt() == static_cast<int>(Scheme::dark) ? Scheme::dark : Scheme::light;
    }
    return Appearance::current();
}

void setScheme(QWidget* widget, Scheme scheme) {
    widget->setProperty(schemeProperty, static_cast<int>(scheme));
    repaintAll(widget);
}

void clearScheme(QWidget* widget) {
    // Setting an invalid QVariant removes a dynamic property, so the climb in scheme passes this
    // widget by again.
    widget->setProperty(schemeProperty, QVariant());
    repaintAll(widget);
}

}  // namespace Palette
