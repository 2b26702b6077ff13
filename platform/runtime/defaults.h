#pragma once
// User defaults: one suite per file under the app's config folder, with
// registered defaults kept in memory. Values keep their type in the file
// (booleans, integers, doubles, texts, text lists, dates), so a value of the
// wrong type can be told apart and read as the registered default instead.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QSettings;

class Defaults {
public:
    // The suite file is Paths::config()/<suite>.ini; a suite name that is not a
    // plain file name has its slashes replaced.
    explicit Defaults(const QString& suite);
    ~Defaults();
    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    // The application's own suite.
    static Defaults& standard();
    static constexpr const char* standardSuite = "com.tamsel.pelorin";

    const std::string& filePath() const { return path_; }

    // Values used when the key is absent or holds another type. Kept in
    // memory only, like a registration domain.
    void registerDefaults(const QVariantMap& values);

    // The stored value, else the registered one, else an invalid variant.
    // Integers read as qlonglong, doubles as double, lists as QStringList.
    QVariant object(const QString& key) const;
    bool contains(const QString& key) const;  // stored (not registered)

    bool boolean(const QString& key) const;              // false when neither fits
    qint64 integer(const QString& key) const;            // 0 when neither fits
    double doubleValue(const QString& key) const;        // integers count; 0 when neither fits
    QString string(const QString& key) const;            // empty when neither fits
    QStringList stringList(const QString& key) const;    // empty when neither fits
    std::optional<QDateTime> date(const QString& key) const;

    // Each write reaches the file before the call returns.
    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    void setDate(const QString& key, const QDateTime& value);
    void remove(const QString& key);
    // Forgets every stored value of the suite and deletes its file; registered
    // defaults stay. A later write creates the file again.
    void removePersistentDomain();

    // Rereads the file (values written by another instance or process).
    void reload();

private:
    void write(const QString& key, const QVariant& value);
    template <class T, class Pick>
    T typed(const QString& key, T fallback, Pick pick) const;

    std::string path_;
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
    QVariantMap registered_;
};
