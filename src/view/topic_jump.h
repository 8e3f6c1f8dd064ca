#pragma once

#include <QString>

#include <optional>

// The jump box text as a signed 32-bit number: leading spaces, then an
// optional sign and decimal digits, or "$", "x", "X", "0x", "0X" and one to
// eight hexadecimal digits taken as a 32-bit pattern. Anything else, a
// trailing blank included, is no number.
std::optional<qint32> parseTopicNumber(const QString &text);

QString topicMissingMessage(const QString &boxText);
QString notANumberMessage(const QString &boxText);

// "#" followed by the row number: the anchor of a topic's row.
QString rowAnchor(qint64 rowNumber);
