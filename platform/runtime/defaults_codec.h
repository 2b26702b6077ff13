#pragma once
// The text form of one user-defaults value in a suite file: JSON literals for
// texts and text lists, plain literals for booleans and numbers, and
// {"date": ISO-8601} for dates. Integers and doubles stay apart ("2" / "2.0").
#include <QByteArray>
#include <QVariant>

namespace DefaultsCodec {
QByteArray encode(const QVariant& value);
// Text that fits no form reads as a plain text (a hand-edited file stays usable).
QVariant decode(const QByteArray& text);
// Keys are written with '%', '=', '[', ';', '#' and line ends percent-escaped.
QByteArray encodeKey(const QString& key);
QString decodeKey(const QByteArray& text);
}  // namespace DefaultsCodec
