/*
 * Turns one typed value into a line of text and back, and escapes the keys that stand beside it.
 * encode picks the form from the variant's type id, while decode has nothing but the shape of the
 * text: it tries booleans, integers, doubles and JSON in that order, then falls back to plain
 * text. A form written by encode must therefore not match an earlier test in decode. The functions
 * share no state.
 */
#include "platform/runtime/defaults_codec.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <charconv>
#include <cmath>

namespace DefaultsCodec {
namespace {

QByteArray jsonLiteral(const QJsonValue& v) {
    // A lone scalar is written inside an array; the brackets are cut off again.
    QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

QByteArray doubleText(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    QByteArray s(buf, static_cast<qsizetype>(end - buf));
    // to_chars gives 2.0 as "2", which decode would take for an integer; the suffix makes it
    // "2.0". Text with an exponent, such as "1e+30", already fails isIntegerText.
    if (!s.contains('.') && !s.contains('e')) s += ".0";
    return s;
}

bool isIntegerText(const QByteArray& t) {
    qsizetype i = (t.startsWith('-') ? 1 : 0);
    if (i >= t.size()) return false;
    for (; i < t.size(); ++i)
        if (t[i] < '0' || t[i] > '9') return false;
    return true;
}

std::optional<double> parseDouble(const QByteArray& t) {
    if (t == "nan" || t == "-nan") return std::nan("");
    if (t == "inf") return HUGE_VAL;
    if (t == "-inf") return -HUGE_VAL;
    if (t.isEmpty()) return std::nullopt;
    double d = 0;
    auto [end, ec] = std::from_chars(t.constData(), t.constData() + t.size(), d);
    // The number must use up the whole text: "2024-01-01" stops after 2024 and so stays a text.
    if (ec != std::errc() || end != t.constData() + t.size()) return std::nullopt;
    return d;
}

QVariant fromJson(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isArray()) {
        QStringList list;
        for (const auto& e : v.toArray()) {
            // One element that is not a text rejects the whole list, and decode then keeps the raw
            // text.
            if (!e.isString()) return {};
            list << e.toString();
        }
        return list;
    }
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        if (o.size() == 1 && o.value("date").isString()) {
            QDateTime dt = QDateTime::fromString(o.value("date").toString(), Qt::ISODateWithMs);
            if (dt.isValid()) return dt;
        }
    }
    return {};
}

}  // namespace

QByteArray encode(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return QByteArray::number(value.toLongLong());
    case QMetaType::ULongLong:
        return QByteArray::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return doubleText(value.toDouble());
    case QMetaType::QStringList:
        return QJsonDocument(QJsonArray::fromStringList(value.toStringList())).toJson(QJsonDocument::Compact);
    case QMetaType::QDateTime: {
        // UTC keeps the instant to the millisecond, but the value's own time zone is not stored.
        QJsonObject o{{"date", value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }
    default:
        // The quotes keep a text apart from the plain literals: the text true is written as "true"
        // in quotes and does not read back as a boolean.
        return jsonLiteral(value.toString());
    }
}

QVariant decode(const QByteArray& raw) {
    const QByteArray t = raw.trimmed();
    if (t == "true") return true;
    if (t == "false") return false;
    if (isIntegerText(t)) {
        qlonglong n = 0;
        auto [end, ec] = std::from_chars(t.constData(), t.constData() + t.size(), n);
        // Digits beyond qlonglong fall through to the double branch, so 9223372036854775808 reads
        // as a double.
        if (ec == std::errc() && end == t.constData() + t.size()) return n;
    }
    if (!t.isEmpty() && (t[0] == '-' || (t[0] >= '0' && t[0] <= '9') || t == "nan" || t == "inf"))
        if (auto d = parseDouble(t)) return *d;
    if (!t.isEmpty() && (t[0] == '"' || t[0] == '[' || t[0] == '{')) {
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson("[" + t + "]", &err);
        // The added brackets let a lone string parse as a document; the size check turns away text
        // such as "a","b", which would parse as two elements.
        if (err.error == QJsonParseError::NoError && doc.array().size() == 1) {
            QVariant v = fromJson(doc.array().at(0));
            if (v.isValid()) return v;
        }
    }
    return QString::fromUtf8(t);
}

QByteArray encodeKey(const QString& key) {
    return key.toUtf8().toPercentEncoding(QByteArray(), "%=[;#\r\n");
}

QString decodeKey(const QByteArray& text) { return QString::fromUtf8(QByteArray::fromPercentEncoding(text)); }

}  // namespace DefaultsCodec
