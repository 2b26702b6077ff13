/*
 * Keeps the settings in memory and mirrors them to the Defaults store. The constructor registers
 * fallbacks, reads each value and replaces what is invalid. A setter for a stored setting updates
 * its field, emits the setting's own signal and then changed() if the value differs, and writes
 * the store last, even when nothing changed. The login state and its note are not stored here: the
 * state is read back from the LoginItem after each request.
 */
#include "core/prefs.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "core/l10n.h"
#include "platform/desktop/appearance.h"
#include "platform/runtime/defaults.h"

namespace {

// Both ends count: 0.5 and 60 pass, while 0.4, NaN and infinity do not.
bool validInterval(double seconds) {
    return std::isfinite(seconds) && seconds >= Prefs::minimumInterval && seconds <= Prefs::maximumInterval;
}

// Takes the wide type so that a stored number is checked before it is narrowed to int; 4294967297
// would otherwise turn into 1 and pass.
bool validAppearance(long long appearance) { return appearance >= 0 && appearance <= 2; }

// What a list setting keeps: its non-empty strings that `keep` accepts.
QSet<QString> stringSet(const QStringList& stored, bool (*keep)(const QString&)) {
    QSet<QString> set;
    for (const QString& s : stored)
        if (!s.isEmpty() && (!keep || keep(s))) set.insert(s);
    return set;
}

// Filter for "panelHidden": names that match no block are dropped on reading.
bool namesItem(const QString& raw) { return PanelItems::fromRawValue(raw).has_value(); }

QStringList sortedList(const QSet<QString>& set) {
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

}  // namespace

// Drives both the registering and the reading of the booleans. The inline setters in the header
// repeat each key, so a key changed here must change there too, or the setting is written under
// one name and read under another.
const Prefs::Flag Prefs::flags[15] = {
    {"showCPU", &Prefs::showCPU_, false},
    {"showGPU", &Prefs::showGPU_, false},
    {"showTemp", &Prefs::showTemp_, false},
    {"showRAM", &Prefs::showRAM_, false},
    {"showDisk", &Prefs::showDisk_, true},
    {"showBattery", &Prefs::showBattery_, false},
    {"rememberFan", &Prefs::rememberFan_, true},
    {"alertsOn", &Prefs::alertsOn_, true},
    {"autoFanOnRender", &Prefs::autoFanOnRender_, true},
    {"showNet", &Prefs::showNet_, false},
    {"autoOpenBackup", &Prefs::autoOpenBackup_, true},
    {"hotkeyOn", &Prefs::hotkeyOn_, true},
    {"exportDoneAlert", &Prefs::exportDoneAlert_, true},
    {"compactMenuBar", &Prefs::compactMenuBar_, false},
    {"autoAwake", &Prefs::autoAwake_, true},
};

Prefs::Prefs(Defaults& d, LoginItem loginItem, QObject* parent)
    : QObject(parent), d_(d), loginItem_(std::move(loginItem)) {
    QVariantMap registered{{"interval", defaultInterval}, {"appearance", QVariant::fromValue<qlonglong>(defaultAppearance)}};
    for (const auto& flag : flags) registered.insert(flag.key, flag.fallback);
    // Has to come before the reads below, which fall back on these values.
    d_.registerDefaults(registered);

    // A stored value of the wrong kind (the store gives the registered default
    // then) or out of range counts as missing.
    interval_ = d_.doubleValue("interval");
    if (!validInterval(interval_)) interval_ = defaultInterval;
    for (const auto& flag : flags) this->*flag.field = d_.boolean(flag.key);

    // "language" has no registered default, because its fallback is worked out from the system.
    // The raw variant is checked instead: another type, or a number that is no known language,
    // selects the system language.
    const QVariant lang = d_.object("language");
    const bool storedLanguage = lang.typeId() == QMetaType::LongLong && L10n::isLanguage(lang.toLongLong());
    language_ = storedLanguage ? static_cast<int>(lang.toLongLong()) : L10n::systemLanguage();
    const qint64 appearance = d_.integer("appearance");
    appearance_ = validAppearance(appearance) ? static_cast<int>(appearance) : defaultAppearance;
    panelOrder_ = PanelItems::normalizedOrder(d_.stringList("panelOrder"));
    panelHidden_ = stringSet(d_.stringList("panelHidden"), namesItem);
    // No filter here: any non-empty id is kept.
    expandedDisks_ = stringSet(d_.stringList("expandedDisks"), nullptr);

    // Set before the login status is read, since that may look up a localised note.
    L10n::language.store(language_);
    refreshLoginStatus();
}

// `field` and `key` must belong to the same setting. The field is assigned before the signals, so
// a slot that reads the property back sees the new value.
void Prefs::setFlag(bool& field, const char* key, bool value, void (Prefs::*signal)(bool)) {
    const bool changedNow = field != value;
    field = value;
    if (changedNow) {
        emit(this->*signal)(value);
        emit changed();
    }
    d_.setBool(key, value);
}

void Prefs::setInterval(double seconds) {
    if (!validInterval(seconds)) return;
    const bool changedNow = interval_ != seconds;
    interval_ = seconds;
    if (changedNow) {
        emit intervalChanged(seconds);
        emit changed();
    }
    d_.setDouble("interval", seconds);
}

void Prefs::setLanguage(int language) {
    if (!L10n::isLanguage(language)) return;
    const bool changedNow = language_ != language;
    language_ = language;
    // Before the signals: observers redraw their texts in the new language.
    L10n::language.store(language);
    if (changedNow) {
        emit languageChanged(language);
        emit changed();
    }
    d_.setInteger("language", language);
}

void Prefs::setAppearance(int appearance) {
    if (!validAppearance(appearance)) return;
    const bool changedNow = appearance_ != appearance;
    appearance_ = appearance;
    if (changedNow) {
        emit appearanceChanged(appearance);
        emit changed();
    }
    d_.setInteger("appearance", appearance);
    // Runs even when the value is unchanged, so setting the same appearance again reapplies it.
    applyAppearance();
}

// Takes the list as given; normalizedOrder runs only when the store is read.
void Prefs::setPanelOrder(const QList<PanelItem>& order) {
    const bool changedNow = panelOrder_ != order;
    panelOrder_ = order;
    if (changedNow) {
        emit panelOrderChanged();
        emit changed();
    }
    savePanelOrder();
}

void Prefs::setPanelHidden(const QSet<QString>& hidden) {
    const bool changedNow = panelHidden_ != hidden;
    panelHidden_ = hidden;
    if (changedNow) {
        emit panelHiddenChanged();
        emit changed();
    }
    savePanelHidden();
}

void Prefs::setExpandedDisks(const QSet<QString>& ids) {
    const bool changedNow = expandedDisks_ != ids;
    expandedDisks_ = ids;
    if (changedNow) {
        emit expandedDisksChanged();
        emit changed();
    }
    saveExpandedDisks();
}

void Prefs::setLoginNote(const QString& note) {
    if (loginNote_ == note) return;
    loginNote_ = note;
    emit loginNoteChanged(note);
    emit changed();
}

// Only records what the system reported; a user's request goes through setLaunchAtLogin.
void Prefs::setLaunchAtLoginState(bool on) {
    if (launchAtLogin_ == on) return;
    launchAtLogin_ = on;
    emit launchAtLoginChanged(on);
    emit changed();
}

void Prefs::savePanelOrder() {
    QStringList raw;
    for (PanelItem item : panelOrder_) raw << PanelItems::rawValue(item);
    d_.setStringList("panelOrder", raw);
}

// Sets have no order of their own; sorting keeps the file stable between runs.
void Prefs::saveStringSet(const QSet<QString>& set, const char* key) { d_.setStringList(key, sortedList(set)); }
void Prefs::savePanelHidden() { saveStringSet(panelHidden_, "panelHidden"); }
void Prefs::saveExpandedDisks() { saveStringSet(expandedDisks_, "expandedDisks"); }

void Prefs::applyAppearance() const { Appearance::apply(appearance_); }

// An enabled item clears the note and one awaiting approval replaces it. Any other status leaves
// the note as it is, so an error text just set by setLaunchAtLogin stays visible.
void Prefs::refreshLoginStatus() {
    const LoginItem::Status status = loginItem_.status();
    setLaunchAtLoginState(status == LoginItem::Status::enabled);
    if (status == LoginItem::Status::enabled) setLoginNote(QString());
    else if (status == LoginItem::Status::requiresApproval) setLoginNote(L10n::text("需要你在系統設定允許"));
}

void Prefs::followLoginItem() {
    loginItem_.followRunningCopy();
    refreshLoginStatus();
}

// The requested value is never assigned directly: the status is read again afterwards, so after a
// failure the property shows the item's actual state. The error goes in first because the refresh
// may clear or replace it.
void Prefs::setLaunchAtLogin(bool on) {
    if (auto error = on ? loginItem_.registerItem() : loginItem_.unregisterItem()) setLoginNote(*error);
    refreshLoginStatus();
}

void Prefs::setVisible(PanelItem item, bool visible) {
    const QString raw = PanelItems::rawValue(item);
    // Edits a copy, so that setPanelHidden can still compare it with the old set and signal the
    // change.
    QSet<QString> hidden = panelHidden_;
    if (!visible) {
        hidden.insert(raw);
        setPanelHidden(hidden);
        return;
    }
    hidden.remove(raw);
    setPanelHidden(hidden);
    // Showing gpu in the order cpu, gpu, net gives cpu, net, gpu. This also happens when the item
    // was already visible.
    if (panelOrder_.contains(item)) {
        QList<PanelItem> order = panelOrder_;
        order.removeAll(item);
        order.append(item);
        setPanelOrder(order);
    }
}
