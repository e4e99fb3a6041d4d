/*
 * Formats dates in the program's fixed patterns, giving empty text for a null date. It parses
 * m/d/yyyy and ISO text strictly, through shared digit-run and calendar checks.
 */
#include "Dates.h"

namespace {

// A run of ASCII digits of the given length range, or -1.
int number(QStringView s, qsizetype minLength, qsizetype maxLength)
{
    if (s.size() < minLength || s.size() > maxLength)
        return -1;
    int n = 0;
    for (QChar c : s) {
        // Only ASCII digits count, so full-width or other Unicode digits refuse the run.
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

bool isBlank(QStringView text, QChar separator)
{
    for (QChar c : text) {
        if (!c.isSpace() && c != separator)
            return false;
    }
    return true;
}

std::optional<QDate> makeDate(int year, int month, int day)
{
    // number() marks a bad field with -1, so checking each part for values below 1 catches every
    // refused field, as well as year 0 and a zero month or day.
    if (year < 1 || month < 1 || day < 1)
        return std::nullopt;
    const QDate d(year, month, day);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

QString formatMdy(const QDate& date)
{
    return date.isValid() ? date.toString(u"M/d/yyyy") : QString();
}

QString formatMmDdYyyy(const QDate& date)
{
    return date.isValid() ? date.toString(u"MM/dd/yyyy") : QString();
}

QString formatIsoDate(const QDate& date)
{
    return date.isValid() ? date.toString(u"yyyy-MM-dd") : QString();
}

QString formatYymmdd(const QDate& date)
{
    return date.isValid() ? date.toString(u"yyMMdd") : QString();
}

QString formatIsoDateTime(const QDateTime& dateTime)
{
    return dateTime.isValid() ? dateTime.toString(u"yyyy-MM-dd hh:mm:ss") : QString();
}

QString defaultDocumentNumber(const QDate& programDate)
{
    return (formatYymmdd(programDate) + QStringLiteral("0000")).rightJustified(10, u'0');
}

std::optional<QDate> parseMdy(QStringView text)
{
    // Text that is blank, spaces only, or only slashes (an empty input mask) returns the empty
    // date before any parsing.
    if (isBlank(text, u'/'))
        return QDate();
    const QStringView s = text.trimmed();
    const qsizetype first = s.indexOf(u'/');
    // Only the first two slashes split the text; a third ends up in the year field, which then
    // fails the digit check.
    const qsizetype second = first < 0 ? -1 : s.indexOf(u'/', first + 1);
    if (second < 0)
        return std::nullopt;
    const int month = number(s.mid(0, first), 1, 2);
    const int day = number(s.mid(first + 1, second - first - 1), 1, 2);
    // The year must have exactly four digits, so "2/3/26" is refused rather than guessed.
    const int year = number(s.mid(second + 1), 4, 4);
    return makeDate(year, month, day);
}

std::optional<QDate> parseIsoDate(QStringView text)
{
    if (isBlank(text, u'-'))
        return QDate();
    const QStringView s = text.trimmed();
    // Positions are fixed: exactly ten characters with dashes at 4 and 7, so "2026-2-3" is
    // refused.
    if (s.size() != 10 || s[4] != u'-' || s[7] != u'-')
        return std::nullopt;
    return makeDate(number(s.mid(0, 4), 4, 4), number(s.mid(5, 2), 2, 2), number(s.mid(8, 2), 2, 2));
}
