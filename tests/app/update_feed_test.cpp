// The feed's signature and fields, without a network.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <variant>

#include "platform/desktop/update_feed.h"
#include "tests/app/update_test_support.h"

namespace {

using Kind = UpdateError::Kind;
// Just the form matters here, 64 lower-case hex digits, since no test in this file hashes an
// archive.
const QString kSha = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

// The accepted baseline. Each call builds a new object, so a test can spoil one field without
// touching the others' data.
QJsonObject validFeed() {
    return QJsonObject{{"version", "45"},
                       {"displayVersion", "2.1"},
                       {"url", "https://example.org/dl/Pelorin-2.1.tar.gz"},
                       {"length", 1234},
                       {"sha256", kSha},
                       {"notes", "Faster scans.\nFewer bugs."}};
}

// QJsonObject keeps its keys sorted, so equal objects give equal bytes; signing one call's result
// and reading another's depends on that.
QByteArray bytes(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

TEST(UpdateFeed, ValidFeedGivesItsFields) {
    auto result = UpdateFeed::parse(bytes(validFeed()), false);
    ASSERT_TRUE(std::holds_alternative<UpdateItem>(result));
    const UpdateItem& item = std::get<UpdateItem>(result);
    EXPECT_EQ(item.version, "45");
    EXPECT_EQ(item.displayVersion, "2.1");
    EXPECT_EQ(item.url, QUrl("https://example.org/dl/Pelorin-2.1.tar.gz"));
    EXPECT_EQ(item.length, 1234);
    // The item holds the digest as raw bytes. toHex() writes lower case, which is how kSha is
    // written.
    EXPECT_EQ(item.sha256.toHex(), kSha.toLatin1());
    EXPECT_EQ(item.notes, "Faster scans.\nFewer bugs.");
}

// Each case changes one field of the valid feed, so a refusal can be blamed on that field.
// Accepted neighbours mark the limits: 32 characters of display version pass and 33 don't.
TEST(UpdateFeed, FieldsThatCannotBeTrustedAreRefused) {
    struct Case {
        const char* name;
        const char* field;
        QJsonValue value;  // undefined: the field is removed
        bool allowLoopbackHttp;
        std::optional<Kind> expected;  // none: accepted
    };
    // The trailing line feeds matter because a regular expression's $ also matches just before a
    // final line feed, so a pattern ending in it would let "45\n" through.
    const Case cases[] = {
        {"no version", "version", QJsonValue::Undefined, false, Kind::badFeed},
        {"version as a number", "version", 45, false, Kind::badFeed},
        {"version with letters", "version", "2.1-beta", false, Kind::badFeed},
        {"version with a path", "version", "../45", false, Kind::badFeed},
        {"dotted version", "version", "2.10.3", false, std::nullopt},
        {"version with a trailing line feed", "version", "45\n", false, Kind::badFeed},
        {"dotted version with a trailing line feed", "version", "2.0\n", false, Kind::badFeed},
        {"empty display version", "displayVersion", "", false, Kind::badFeed},
        {"display version with a newline", "displayVersion", "2.1\nforged line", false, Kind::badFeed},
        {"display version with a direction override", "displayVersion", QString::fromUtf8("2.1\u202e"), false,
         Kind::badFeed},
        {"display version of 33 characters", "displayVersion", QString(33, u'x'), false, Kind::badFeed},
        {"display version of 32 characters", "displayVersion", QString(32, u'x'), false, std::nullopt},
        {"CJK display version", "displayVersion", QString::fromUtf8("2.1 正式版"), false, std::nullopt},
        {"archive over plain http", "url", "http://example.org/a.tar.gz", false, Kind::insecure},
        {"archive over plain http on loopback, not allowed", "url", "http://127.0.0.1:8/a", false, Kind::insecure},
        {"archive over plain http on loopback, allowed", "url", "http://127.0.0.1:8/a", true, std::nullopt},
        {"archive over plain http elsewhere, loopback allowed", "url", "http://192.0.2.1/a", true, Kind::insecure},
        {"archive from a file", "url", "file:///etc/passwd", true, Kind::insecure},
        {"zero length", "length", 0, false, Kind::badFeed},
        {"negative length", "length", -5, false, Kind::badFeed},
        {"fractional length", "length", 1.5, false, Kind::badFeed},
        {"length as text", "length", "1234", false, Kind::badFeed},
        {"short digest", "sha256", kSha.left(63), false, Kind::badFeed},
        {"digest that is not hex", "sha256", QString(64, u'g'), false, Kind::badFeed},
        {"digest with a trailing line feed", "sha256", kSha + "\n", false, Kind::badFeed},
        {"no notes", "notes", QJsonValue::Undefined, false, std::nullopt},
        {"notes with a bell", "notes", "ding\a", false, Kind::badFeed},
        {"notes as a list", "notes", QJsonArray{1, 2}, false, Kind::badFeed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject feed = validFeed();
        // Removing the field tests its absence: a feed without a version is refused, one without
        // notes is accepted.
        if (c.value.isUndefined()) feed.remove(c.field);
        else feed[c.field] = c.value;
        auto result = UpdateFeed::parse(bytes(feed), c.allowLoopbackHttp);
        if (!c.expected) {
            EXPECT_TRUE(std::holds_alternative<UpdateItem>(result));
        } else {
            // The assertion must stop the test here, since std::get throws when the variant holds
            // the other type.
            ASSERT_TRUE(std::holds_alternative<UpdateError>(result));
            EXPECT_EQ(std::get<UpdateError>(result).kind, *c.expected);
        }
    }
}

// The oversized case appends 65536 spaces to a valid feed. White space after the object is legal
// JSON, so the size is the one reason left to refuse it, and the kind must be tooLarge, not
// badFeed.
TEST(UpdateFeed, WholeDocumentsThatAreNotAFeed) {
    const struct {
        const char* name;
        QByteArray feed;
        Kind expected;
    } cases[] = {
        {"empty", "", Kind::badFeed},
        {"a list", "[1,2]", Kind::badFeed},
        {"broken JSON", "{\"version\":", Kind::badFeed},
        {"over 64 KiB", bytes(validFeed()) + QByteArray(64 * 1024, ' '), Kind::tooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = UpdateFeed::parse(c.feed, false);
        ASSERT_TRUE(std::holds_alternative<UpdateError>(result));
        EXPECT_EQ(std::get<UpdateError>(result).kind, c.expected);
    }
}

// Runs each combination of feed, signature and key through verifySignature() alone and through
// read(), which must report badSignature before it looks at the fields.
TEST(UpdateFeed, SignatureIsCheckedBeforeAnyField) {
    testsupport::Ed25519Key key, other;
    const QByteArray feed = bytes(validFeed());
    QByteArray changed = feed;
    // Flips one bit and keeps the length. Compact output starts with {"displayVersion", so byte 10
    // is the "e" of "Version" and becomes "d": still valid JSON, and just the signature can tell.
    changed[10] = char(changed[10] ^ 1);
    // The helper returns base64 with a line feed. An Ed25519 signature is 64 bytes, or 88 base64
    // characters; the 40 kept in the cut case decode to 30 bytes.
    const QByteArray signature = key.sign(feed);
    const struct {
        const char* name;
        QByteArray feed;
        QByteArray signature;
        QByteArray publicKey;
        bool valid;
    } cases[] = {
        {"signed", feed, signature, key.publicKey(), true},
        {"signature with white space around", feed, "  " + signature.trimmed() + "\r\n", key.publicKey(), true},
        {"one feed byte changed", changed, signature, key.publicKey(), false},
        {"signed by another key", feed, other.sign(feed), key.publicKey(), false},
        {"signature cut short", feed, signature.left(40), key.publicKey(), false},
        {"signature that is not base64", feed, "not a signature!", key.publicKey(), false},
        {"no signature", feed, "", key.publicKey(), false},
        {"key of the wrong size", feed, signature, key.publicKey().left(31), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdateFeed::verifySignature(c.feed, c.signature, c.publicKey), c.valid);
        auto result = UpdateFeed::read(c.feed, c.signature, c.publicKey, false);
        if (!c.valid) {
            ASSERT_TRUE(std::holds_alternative<UpdateError>(result));
            EXPECT_EQ(std::get<UpdateError>(result).kind, Kind::badSignature);
        }
    }
    // A signed feed with bad fields is still refused.
    QJsonObject bad = validFeed();
    // This feed is signed correctly, so the error has to come from the field check and be badFeed,
    // not badSignature.
    bad["version"] = "two";
    auto result = UpdateFeed::read(bytes(bad), key.sign(bytes(bad)), key.publicKey(), false);
    ASSERT_TRUE(std::holds_alternative<UpdateError>(result));
    EXPECT_EQ(std::get<UpdateError>(result).kind, Kind::badFeed);
}

// A raw Ed25519 key is 32 bytes. Text that decodes to 31 bytes, to nothing or not at all gives an
// empty optional.
TEST(UpdateFeed, PublicKeyDecoding) {
    testsupport::Ed25519Key key;
    EXPECT_EQ(UpdateFeed::decodePublicKey(key.publicKey().toBase64()), key.publicKey());
    EXPECT_FALSE(UpdateFeed::decodePublicKey(""));
    EXPECT_FALSE(UpdateFeed::decodePublicKey(key.publicKey().left(31).toBase64()));
    EXPECT_FALSE(UpdateFeed::decodePublicKey("@@@@"));
}

// Parts compare as numbers, so 2.10 is above 2.9 although it sorts below it as text. Missing parts
// count as zero: 2.1 equals 2.1.0.
TEST(UpdateFeed, VersionOrder) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"2.1", "2.1", 0},    {"2.1", "2.1.0", 0}, {"2.10", "2.9", 1}, {"1.0.0", "45", -1},
        {"45", "1.0.0", 1},   {"0.9", "1.0.0", -1}, {"1.0.1", "1.0", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int order = UpdateFeed::compareVersions(c.a, c.b);
        // Reduces the result to its sign, -1, 0 or 1, so compareVersions() may return any
        // magnitude.
        EXPECT_EQ((order > 0) - (order < 0), c.order);
    }
}

// The decision needs both ends of the hop. Loopback http may lead to loopback http on another port
// or up to https, while https may not drop to http even with the loopback allowance.
TEST(UpdateFeed, RedirectPolicy) {
    const struct {
        const char* from;
        const char* to;
        bool allowLoopbackHttp;
        bool allowed;
    } cases[] = {
        {"https://a.example/f", "https://b.example/f", false, true},
        {"https://a.example/f", "http://b.example/f", false, false},
        {"https://a.example/f", "http://127.0.0.1/f", true, false},  // never down from https
        {"http://127.0.0.1/f", "http://127.0.0.1:9/g", true, true},
        {"http://127.0.0.1/f", "http://localhost/g", true, true},
        {"http://127.0.0.1/f", "http://192.0.2.1/f", true, false},
        {"http://127.0.0.1/f", "https://b.example/f", true, true},
        {"https://a.example/f", "ftp://a.example/f", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        EXPECT_EQ(UpdateFeed::isRedirectAllowed(QUrl(c.from), QUrl(c.to), c.allowLoopbackHttp), c.allowed);
    }
}

// The last path segment is percent-decoded first and then filtered: "Pelorin 2.1 (beta).tar.gz"
// loses its spaces and brackets, and the decoded "../../.bashrc" loses slashes and leading dots to
// become "bashrc". When nothing is left, the name is built from the version.
TEST(UpdateFeed, ArchiveFileNameIsMadeOfSafeCharacters) {
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"https://e.org/dl/Pelorin-2.1.tar.gz", "Pelorin-2.1.tar.gz"},
        {"https://e.org/dl/Pelorin%202.1%20(beta).tar.gz", "Pelorin2.1beta.tar.gz"},
        {"https://e.org/dl/..%2F..%2F.bashrc", "bashrc"},
        {"https://e.org/dl/..", "Pelorin-45"},
        {"https://e.org/", "Pelorin-45"},
        {"https://e.org/dl/%E6%9B%B4%E6%96%B0.zip", "zip"},
        {"https://e.org/dl/a;rm%20-rf%20$HOME", "arm-rfHOME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        UpdateItem item;
        // Needed for the fallback name, as in "Pelorin-45" for a URL that ends in a slash.
        item.version = "45";
        item.url = QUrl(c.url);
        EXPECT_EQ(UpdateFeed::archiveFileName(item).toStdString(), c.name);
    }
}

}  // namespace
