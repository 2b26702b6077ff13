/*
 * Keeps the typed settings of one suite in an ini file in the config directory, backed by
 * registered defaults that live only in memory. Getters look at the stored value first and then at
 * the registered one; setters go through write, which saves at once. The file is read and written
 * by a custom QSettings format, one key per line, with DefaultsCodec translating keys and values.
 * A mutex in each object guards both the QSettings object and the registered map.
 */
#include "platform/runtime/defaults.h"

#include <QFile>
#include <QFileDevice>
#include <QIODevice>
#include <QSettings>

#include <cstdio>

#include "platform/runtime/defaults_codec.h"
#include "platform/runtime/paths.h"

namespace {

// Section headers are skipped like comments and add no prefix to the keys below them. A line
// without '=' or without a key is passed over, so it does not cost the rest of the file. When a
// key appears twice, the later line wins.
bool readSuite(QIODevice& device, QSettings::SettingsMap& map) {
    while (!device.atEnd()) {
        const QByteArray line = device.readLine().trimmed();
        if (line.isEmpty() || line[0] == '[' || line[0] == ';' || line[0] == '#') continue;
        // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". An '=' that
        // belongs to a key must therefore arrive encoded.
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) continue;
        map.insert(DefaultsCodec::decodeKey(line.left(eq).trimmed()), DefaultsCodec::decode(line.mid(eq + 1)));
    }
    return true;
}

bool writeSuite(QIODevice& device, const QSettings::SettingsMap& map) {
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QByteArray line = DefaultsCodec::encodeKey(it.key()) + '=' + DefaultsCodec::encode(it.value()) + '\n';
        if (device.write(line) != line.size()) return false;
    }
    // Writes are buffered: a full disk shows only here. False keeps the old file.
    auto* file = qobject_cast<QFileDevice*>(&device);
    return !file || file->flush();
}

QSettings::Format suiteFormat() {
    // Registered once per process: each registration takes another of the limited custom format
    // slots in QSettings.
    static const QSettings::Format format = QSettings::registerFormat("ini", readSuite, writeSuite);
    return format;
}

// Turns the suite name into a single path component, so the file stays directly inside the config
// directory: "a/b" becomes "a_b", and ".." becomes "_".
QString fileNameOf(QString suite) {
    suite.replace('/', '_');
    if (suite.isEmpty() || suite == "." || suite == "..") suite = "_";
    return suite;
}

bool isInteger(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::ULongLong;
}

}  // namespace

Defaults::Defaults(const QString& suite) {
    // The directory must exist before the first sync can create the file in it; 0700 keeps it to
    // its owner.
    Paths::makeDirs(Paths::config(), 0700);
    path_ = Paths::config() + "/" + fileNameOf(suite).toStdString() + ".ini";
    settings_ = std::make_unique<QSettings>(QString::fromStdString(path_), suiteFormat());
}

Defaults::~Defaults() = default;

Defaults& Defaults::standard() {
    static Defaults instance(QString::fromLatin1(standardSuite));
    return instance;
}

void Defaults::registerDefaults(const QVariantMap& values) {
    std::lock_guard lock(mutex_);
    // Merges into what was registered before; a repeated key takes the new value.
    for (auto it = values.cbegin(); it != values.cend(); ++it) registered_.insert(it.key(), it.value());
}

QVariant Defaults::object(const QString& key) const {
    std::lock_guard lock(mutex_);
    QVariant v = settings_->value(key);
    return v.isValid() ? v : registered_.value(key);
}

bool Defaults::contains(const QString& key) const {
    std::lock_guard lock(mutex_);
    // Looks at stored values alone: a key that is merely registered gives false here although
    // object returns a value for it.
    return settings_->contains(key);
}

// Returns the first value that `pick` accepts, so a stored value of the wrong type does not hide a
// good registered one. With the string "abc" stored and the integer 5 registered, integer gives 5.
// The fallback is used when neither fits.
template <class T, class Pick>
T Defaults::typed(const QString& key, T fallback, Pick pick) const {
    std::lock_guard lock(mutex_);
    for (const QVariant& v : {settings_->value(key), registered_.value(key)})
        if (std::optional<T> got = pick(v)) return *got;
    return fallback;
}

bool Defaults::boolean(const QString& key) const {
    return typed<bool>(key, false, [](const QVariant& v) -> std::optional<bool> {
        if (v.typeId() == QMetaType::Bool) return v.toBool();
        return std::nullopt;
    });
}

qint64 Defaults::integer(const QString& key) const {
    return typed<qint64>(key, 0, [](const QVariant& v) -> std::optional<qint64> {
        if (isInteger(v)) return v.toLongLong();
        return std::nullopt;
    });
}

double Defaults::doubleValue(const QString& key) const {
    return typed<double>(key, 0.0, [](const QVariant& v) -> std::optional<double> {
        // Integers are accepted here, so a stored 3 reads as 3.0. The reverse does not hold:
        // integer ignores a stored 3.0 and moves on to the registered value.
        if (v.typeId() == QMetaType::Double || isInteger(v)) return v.toDouble();
        return std::nullopt;
    });
}

QString Defaults::string(const QString& key) const {
    return typed<QString>(key, QString(), [](const QVariant& v) -> std::optional<QString> {
        if (v.typeId() == QMetaType::QString) return v.toString();
        return std::nullopt;
    });
}

QStringList Defaults::stringList(const QString& key) const {
    return typed<QStringList>(key, QStringList(), [](const QVariant& v) -> std::optional<QStringList> {
        if (v.typeId() == QMetaType::QStringList) return v.toStringList();
        return std::nullopt;
    });
}

std::optional<QDateTime> Defaults::date(const QString& key) const {
    // T is itself an optional here, so `pick` returns two layers: an empty outer one means the
    // type did not fit, and typed goes on to the next value.
    return typed<std::optional<QDateTime>>(key, std::nullopt,
                                           [](const QVariant& v) -> std::optional<std::optional<QDateTime>> {
                                               if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
                                               return std::nullopt;
                                           });
}

void Defaults::write(const QString& key, const QVariant& value) {
    std::lock_guard lock(mutex_);
    settings_->setValue(key, value);
    // Saves now instead of waiting for the event loop, and also merges in what other processes
    // wrote to the file. A failed save shows in status only after this.
    settings_->sync();
    // The value stays in memory; the file keeps what it held before.
    if (settings_->status() == QSettings::AccessError)
        std::fprintf(stderr, "pelorin: a settings file could not be saved; it keeps what it held before\n");
}

void Defaults::setBool(const QString& key, bool value) { write(key, value); }
// Stored as a 64-bit LongLong, one of the types isInteger accepts on the way back.
void Defaults::setInteger(const QString& key, qint64 value) { write(key, QVariant::fromValue<qlonglong>(value)); }
void Defaults::setDouble(const QString& key, double value) { write(key, value); }
void Defaults::setString(const QString& key, const QString& value) { write(key, value); }
void Defaults::setStringList(const QString& key, const QStringList& value) { write(key, value); }
void Defaults::setDate(const QString& key, const QDateTime& value) { write(key, value); }

// Drops the stored value only; getters then see the registered default again.
void Defaults::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    settings_->remove(key);
    settings_->sync();
}

void Defaults::removePersistentDomain() {
    std::lock_guard lock(mutex_);
    settings_->clear();
    // The cleared state is synced before the file is deleted, so no pending change is left to
    // write the file again afterwards. Registered defaults stay in place.
    settings_->sync();
    QFile::remove(QString::fromStdString(path_));
}

void Defaults::reload() {
    std::lock_guard lock(mutex_);
    // Picks up changes other processes made to the file, and writes out any still pending here.
    settings_->sync();
}
