/*
 * Decides whether an update announcement is genuine and turns it into checked fields. read()
 * verifies the Ed25519 signature over the raw bytes first and only then hands them to parse(),
 * which gives up on the whole feed at the first unusable field. The other functions are the
 * policies around that: which URLs and redirects are accepted, how versions are ordered, and what
 * the archive is called on disk. Nothing is kept between calls except the compiled regular
 * expressions.
 */
#include "platform/desktop/update_feed.h"

#include <QChar>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include <openssl/evp.h>

#include <cmath>
#include <memory>

namespace UpdateFeed {
namespace {

constexpr int kEd25519KeyBytes = 32;
constexpr int kEd25519SignatureBytes = 64;
constexpr qsizetype kMaxFileNameChars = 100;

// Decodes base64 and insists on an exact size. White space is trimmed at the ends only: a 64-byte
// signature is 88 characters, and one wrapped onto two lines is refused because the line break
// inside is a decoding error.
std::optional<QByteArray> strictBase64(const QByteArray& text, int expectedBytes) {
    auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedBytes) return std::nullopt;
    return decoded.decoded;
}

// Text that may reach a log line, a settings key or a dialog: no control, format,
// private-use, unassigned or line-breaking characters (newline and tab in notes).
bool isPrintable(const QString& text, bool allowLineBreaks) {
    // Goes by code point, not UTF-16 unit, so a character stored as a surrogate pair is judged by
    // its own category. A carriage return is a control character and is refused even where line
    // breaks are allowed.
    for (char32_t c : text.toUcs4()) {
        if (allowLineBreaks && (c == U'\n' || c == U'\t')) continue;
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph: return false;
        default: break;
        }
    }
    return true;
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

struct EvpKeyDeleter {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct EvpMdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

bool isUrlAllowed(const QUrl& url, bool allowLoopbackHttp) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && allowLoopbackHttp && isLoopbackHost(url.host());
}

bool isRedirectAllowed(const QUrl& from, const QUrl& to, bool allowLoopbackHttp) {
    if (from.scheme().toLower() == QLatin1String("https") && to.scheme().toLower() != QLatin1String("https"))
        return false;
    return isUrlAllowed(to, allowLoopbackHttp);
}

std::optional<QByteArray> decodePublicKey(const QByteArray& base64) { return strictBase64(base64, kEd25519KeyBytes); }

bool verifySignature(const QByteArray& feed, const QByteArray& signatureBase64, const QByteArray& publicKey) {
    if (publicKey.size() != kEd25519KeyBytes) return false;
    const auto signature = strictBase64(signatureBase64, kEd25519SignatureBytes);
    if (!signature) return false;
    std::unique_ptr<EVP_PKEY, EvpKeyDeleter> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()), kEd25519KeyBytes));
    std::unique_ptr<EVP_MD_CTX, EvpMdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!key || !ctx) return false;
    // The digest argument stays null because Ed25519 does its own hashing; OpenSSL then takes the
    // whole message in a single EVP_DigestVerify call, where only a result of 1 means a match.
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->constData()),
                            static_cast<size_t>(signature->size()),
                            reinterpret_cast<const unsigned char*>(feed.constData()),
                            static_cast<size_t>(feed.size())) == 1;
}

// One to eight groups of one to nine digits: "1.2.3" passes, "1." and "1.2-beta" do not. Nine
// digits always fit the 64-bit numbers that compareVersions() uses.
bool isMachineVersion(const QString& version) {
    // Anchored on the whole text: "$" alone would also pass a trailing line feed.
    static const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}(\\.[0-9]{1,9}){0,7}")));
    return version.size() <= maxVersionChars && re.match(version).hasMatch();
}

// Compares part by part as numbers, so "1.10" is above "1.9" (10 against 9) and "1.2" equals
// "1.2.0". A part that is not a number converts to 0.
int compareVersions(const QString& a, const QString& b) {
    const QStringList pa = a.split(u'.'), pb = b.split(u'.');
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qlonglong x = i < pa.size() ? pa[i].toLongLong() : 0;
        const qlonglong y = i < pb.size() ? pb[i].toLongLong() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::variant<UpdateItem, UpdateError> parse(const QByteArray& feed, bool allowLoopbackHttp) {
    const UpdateError bad{UpdateError::Kind::badFeed};
    if (feed.size() > maxFeedBytes) return UpdateError{UpdateError::Kind::tooLarge};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(feed, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return bad;
    const QJsonObject o = doc.object();

    UpdateItem item;
    const QJsonValue version = o.value(QLatin1String("version"));
    const QJsonValue display = o.value(QLatin1String("displayVersion"));
    const QJsonValue url = o.value(QLatin1String("url"));
    const QJsonValue length = o.value(QLatin1String("length"));
    const QJsonValue sha = o.value(QLatin1String("sha256"));
    const QJsonValue notes = o.value(QLatin1String("notes"));
    if (!version.isString() || !display.isString() || !url.isString() || !length.isDouble() || !sha.isString())
        return bad;
    // Notes are optional: absent and null both end up as an empty string, but another type spoils
    // the feed.
    if (!notes.isUndefined() && !notes.isNull() && !notes.isString()) return bad;

    item.version = version.toString();
    if (!isMachineVersion(item.version)) return bad;

    item.displayVersion = display.toString();
    if (item.displayVersion.trimmed().isEmpty() || item.displayVersion.size() > maxDisplayVersionChars ||
        !isPrintable(item.displayVersion, false))
        return bad;

    item.url = QUrl(url.toString(), QUrl::StrictMode);
    if (!isUrlAllowed(item.url, allowLoopbackHttp)) return UpdateError{UpdateError::Kind::insecure};

    const double bytes = length.toDouble();
    // JSON numbers arrive as doubles. The negated range test also catches NaN, and the floor test
    // refuses fractions such as 1.5; the upper limit of 4 GiB is small enough for a double to hold
    // every whole number below it exactly.
    if (!(bytes >= 1 && bytes <= double(maxArchiveBytes)) || std::floor(bytes) != bytes) return bad;
    item.length = static_cast<qint64>(bytes);

    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{64}")));
    // The pattern has to come before the decoding, since fromHex() skips characters that are not
    // hex digits. 64 digits give the 32 raw bytes that the download's digest is compared with.
    if (!hex.match(sha.toString()).hasMatch()) return bad;
    item.sha256 = QByteArray::fromHex(sha.toString().toLatin1());

    item.notes = notes.toString();
    if (item.notes.size() > maxNotesChars || !isPrintable(item.notes, true)) return bad;
    return item;
}

std::variant<UpdateItem, UpdateError> read(const QByteArray& feed, const QByteArray& signatureBase64,
                                           const QByteArray& publicKey, bool allowLoopbackHttp) {
    if (!verifySignature(feed, signatureBase64, publicKey)) return UpdateError{UpdateError::Kind::badSignature};
    return parse(feed, allowLoopbackHttp);
}

QString archiveFileName(const UpdateItem& item) {
    QString name;
    // "My%20App.tar.gz" is decoded and then loses its space, giving "MyApp.tar.gz". Leading dots
    // are stripped after this filter because dropping characters can bring a dot to the front.
    for (QChar c : item.url.fileName(QUrl::FullyDecoded)) {
        const char16_t u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_' ||
            u == '-')
            name += c;
    }
    while (name.startsWith(u'.')) name.remove(0, 1);  // no hidden file, no "." or ".."
    name.truncate(kMaxFileNameChars);
    if (name.isEmpty()) name = QStringLiteral("Pelorin-") + item.version;
    return name;
}

}  // namespace UpdateFeed
