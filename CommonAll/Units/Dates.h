#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// Date text of the program. A null QDate is the empty date: it formats to "" and blank text parses
// to it. Parsers are strict: a date that does not exist on the calendar ("2/30/2026") is refused,
// and years must have four digits.

// "2/3/2026": how dates are shown and typed.
QString formatMdy(const QDate& date);
// "02/03/2026".
QString formatMmDdYyyy(const QDate& date);
// "2026-02-03": dates written into query text and files.
QString formatIsoDate(const QDate& date);
// "260203".
QString formatYymmdd(const QDate& date);
// "2026-02-03 14:05:09": timestamps compared as text. A null QDateTime gives "".
QString formatIsoDateTime(const QDateTime& dateTime);

// The document number a new visit gets when none was given: the date as "yymmdd" followed by
// "0000", ten characters (all zeros for the empty date).
QString defaultDocumentNumber(const QDate& programDate);

// m/d/yyyy or mm/dd/yyyy. Blank text (or a blank mask such as "  /  /    ") is the empty date;
// std::nullopt means the text is not a date.
std::optional<QDate> parseMdy(QStringView text);
// yyyy-mm-dd; blank text is the empty date.
std::optional<QDate> parseIsoDate(QStringView text);
