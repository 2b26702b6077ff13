#pragma once
// The signed update feed: a small JSON object and, beside it, the base64 Ed25519
// signature of its exact bytes. Nothing of the feed is read before the signature
// has been checked; the archive it names is then trusted only through the signed
// length and SHA-256.
#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>
#include <variant>

// An update the feed offers.
struct UpdateItem {
    QString version;         // the machine version: dotted numbers
    QString displayVersion;  // what the user reads
    QUrl url;                // the archive
    qint64 length = 0;       // the archive's size in bytes
    QByteArray sha256;       // the archive's digest, 32 raw bytes
    QString notes;           // plain text; may be empty
};

struct UpdateError {
    enum class Kind {
        insecure,         // a scheme or redirect the policy refuses
        network,          // connection, HTTP status
        timeout,          // the server stopped sending
        tooLarge,         // feed, signature or download over its limit
        badSignature,     // the feed is not signed by the compiled-in key
        badFeed,          // a signed feed whose fields are not usable
        downloadMismatch, // the archive's length or SHA-256 differs from the feed's
        storage,          // the download could not be kept
    };
    Kind kind;
    bool operator==(const UpdateError&) const = default;
};

namespace UpdateFeed {

inline constexpr qint64 maxFeedBytes = 64 * 1024;
inline constexpr qint64 maxSignatureBytes = 1024;
inline constexpr qsizetype maxDisplayVersionChars = 32;
inline constexpr qsizetype maxVersionChars = 32;
inline constexpr qsizetype maxNotesChars = 8000;
inline constexpr qint64 maxArchiveBytes = qint64(4) << 30;

// HTTPS; plain HTTP only for a loopback host and only when allowed.
bool isUrlAllowed(const QUrl& url, bool allowLoopbackHttp);
// A redirect may never go from HTTPS to anything less.
bool isRedirectAllowed(const QUrl& from, const QUrl& to, bool allowLoopbackHttp);

// The 32 raw bytes of an Ed25519 public key given in base64; none when it is not one.
std::optional<QByteArray> decodePublicKey(const QByteArray& base64);

// True when `signatureBase64` (surrounding white space allowed) is a valid Ed25519
// signature of `feed` under `publicKey`.
bool verifySignature(const QByteArray& feed, const QByteArray& signatureBase64, const QByteArray& publicKey);

// The fields of a verified feed, every text checked.
std::variant<UpdateItem, UpdateError> parse(const QByteArray& feed, bool allowLoopbackHttp);

// Signature check first, then parse.
std::variant<UpdateItem, UpdateError> read(const QByteArray& feed, const QByteArray& signatureBase64,
                                           const QByteArray& publicKey, bool allowLoopbackHttp);

// Whether `version` is a machine version (dotted numbers).
bool isMachineVersion(const QString& version);
// <0, 0, >0 as a is lower, equal or greater; missing parts count as 0.
int compareVersions(const QString& a, const QString& b);

// A file name for the archive made only of [A-Za-z0-9._-]: the URL's last path
// segment filtered, else "Pelorin-" + version.
QString archiveFileName(const UpdateItem& item);

}  // namespace UpdateFeed
