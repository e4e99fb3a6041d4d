/*
 * Reads and writes the fixed date and time texts the engines exchange, renders constants as SQL
 * literals, quotes identifiers and builds record-lock keys. The parsers check characters at fixed
 * offsets and give an invalid value at the first unexpected one. The formatters pad with zeros
 * into small stack buffers.
 */
#include "EngineCommon.h"

#include "Engine.h"

#include <QCryptographicHash>

namespace engine_detail {

namespace {
// Reads exactly n characters as a decimal number, or gives -1 if any of them is not a digit: "07"
// gives 7, "7a" gives -1.
inline int digits(const char* s, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}
} // namespace

QDate parseIsoDate(const char* s, int len)
{
    // Only the first ten characters are read. Digits that name no real day still give a QDate,
    // which then reports itself invalid.
    if (len < 10 || s[4] != '-' || s[7] != '-')
        return {};
    const int y = digits(s, 4), m = digits(s + 5, 2), d = digits(s + 8, 2);
    if (y < 0 || m < 0 || d < 0)
        return {};
    return QDate(y, m, d);
}

QTime parseIsoTime(const char* s, int len)
{
    if (len < 8 || s[2] != ':' || s[5] != ':')
        return {};
    const int h = digits(s, 2), mi = digits(s + 3, 2), se = digits(s + 6, 2);
    if (h < 0 || mi < 0 || se < 0)
        return {};
    int ms = 0;
    // At most three fraction digits are read, and short ones are scaled up: ".5" gives ms 5,
    // multiplied by 10 twice to 500, while ".1234" reads only "123".
    if (len > 9 && s[8] == '.') {
        int n = std::min(3, len - 9);
        ms = digits(s + 9, n);
        if (ms < 0)
            return {};
        for (; n < 3; ++n)
            ms *= 10;
    }
    return QTime(h, mi, se, ms);
}

QDateTime parseIsoTimestamp(const char* s, int len)
{
    const QDate d = parseIsoDate(s, len);
    if (!d.isValid())
        return {};
    // Text of 10 to 18 characters counts as midnight. Longer text has its time at offset 11, after
    // a separator that is not checked, and the result is always UTC.
    if (len < 19)
        return QDateTime(d, QTime(0, 0), Qt::UTC);
    return QDateTime(d, parseIsoTime(s + 11, len - 11), Qt::UTC);
}

namespace {
// Writes exactly width digits from the right, zero-padded, so 7 at width 2 becomes "07"; the
// pointer ends past them.
inline void put(char*& p, int v, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        p[i] = char('0' + v % 10);
        v /= 10;
    }
    p += width;
}
inline void putDate(char*& p, QDate d)
{
    put(p, d.year(), 4);
    *p++ = '-';
    put(p, d.month(), 2);
    *p++ = '-';
    put(p, d.day(), 2);
}
inline void putTime(char*& p, QTime t)
{
    put(p, t.hour(), 2);
    *p++ = ':';
    put(p, t.minute(), 2);
    *p++ = ':';
    put(p, t.second(), 2);
    *p++ = '.';
    // Milliseconds are always written, so times come out as HH:MM:SS.mmm.
    put(p, t.msec(), 3);
}
} // namespace

QString formatDate(QDate d)
{
    char buf[16];
    char* p = buf;
    putDate(p, d);
    return QString::fromLatin1(buf, p - buf);
}

QString formatTime(QTime t)
{
    char buf[16];
    char* p = buf;
    putTime(p, t);
    return QString::fromLatin1(buf, p - buf);
}

QString formatTimestamp(const QDateTime& dt)
{
    char buf[32];
    char* p = buf;
    putDate(p, dt.date());
    *p++ = ' ';
    putTime(p, dt.time());
    return QString::fromLatin1(buf, p - buf);
}

QString literalSql(const Value& v, FieldType type, bool booleanWords)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    switch (type) {
    case FieldType::Logical:
        return booleanWords ? (v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"))
                            : (v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
    case FieldType::Integer: case FieldType::Short: case FieldType::AutoInc:
        return QString::number(v.toInt());
    case FieldType::Double: case FieldType::CurDouble:
        // Seventeen significant digits read back as the same double.
        return QString::number(v.toDouble(), 'g', 17);
    case FieldType::Money:
        return v.toCurrency().toString();
    case FieldType::Date:
        return u'\'' + formatDate(v.toDate()) + u'\'';
    default: {
        QString s = v.toString();
        // Quotes inside the text are doubled, so it's becomes 'it''s'.
        s.replace(u'\'', QLatin1String("''"));
        return u'\'' + s + u'\'';
    }
    }
}

std::int64_t recordLockKey(const QString& scope, const QString& table, std::int64_t rowid)
{
    // The table name is upper-cased before hashing, so the key ignores its case. The first four
    // hash bytes, read big-endian, form the high half.
    const QByteArray h = QCryptographicHash::hash((scope + u'.' + table.toUpper()).toUtf8(),
                                                  QCryptographicHash::Md5);
    std::uint32_t high = 0;
    for (int i = 0; i < 4; ++i)
        high = (high << 8) | std::uint8_t(h[i]);
    high &= 0x3fffffffu;   // keep the key positive and clear of the top bit
    return std::int64_t((std::uint64_t(high) << 32) | (std::uint64_t(rowid) & 0xffffffffu));
}

} // namespace engine_detail

QString quoteIdent(const QString& name)
{
    QString n = name;
    n.replace(u'"', QLatin1String("\"\""));
    return u'"' + n + u'"';
}
