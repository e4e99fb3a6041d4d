/*
 * Converts a Value, a variant of null, bool, integer, double, Currency, text, date, time,
 * date-time or bytes, into each requested type. Each accessor visits the held alternative and
 * falls back to a zero, false or invalid result where no conversion applies. Text is trimmed
 * before numeric or boolean parsing, and the date forms read back what toString writes. Emptiness
 * treats null, empty text and empty bytes alike, and equality builds on it.
 */
#include "Value.h"

#include <cmath>

namespace {
// Merges several lambdas into one visitor, so std::visit calls the lambda whose parameter fits the
// held alternative; the deduction guide lets Overload{...} be written without template arguments.
template <class... Ts> struct Overload : Ts... { using Ts::operator()...; };
template <class... Ts> Overload(Ts...) -> Overload<Ts...>;
}

bool Value::isEmpty() const
{
    // A zero number, false, or an invalid date still counts as not empty.
    if (isNull())
        return true;
    if (auto s = std::get_if<QString>(&m_v))
        return s->isEmpty();
    if (auto b = std::get_if<QByteArray>(&m_v))
        return b->isEmpty();
    return false;
}

QString Value::toString() const
{
    // There is no catch-all lambda here, so adding an alternative to the variant fails to compile
    // until it gets a case.
    return std::visit(Overload{
        [](std::monostate) { return QString(); },
        [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); },
        [](std::int64_t v) { return QString::number(v); },
        [](double v) { return QString::number(v, 'g', 15); },
        [](Currency v) { return v.toString(); },
        [](const QString& v) { return v; },
        [](QDate v) { return v.toString(Qt::ISODate); },
        [](QTime v) { return v.toString(QStringLiteral("HH:mm:ss.zzz")); },
        [](const QDateTime& v) { return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); },
        [](const QByteArray& v) { return QString::fromUtf8(v); },
    }, m_v);
}

std::int64_t Value::toInt() const
{
    return std::visit(Overload{
        [](std::monostate) -> std::int64_t { return 0; },
        [](bool v) -> std::int64_t { return v ? 1 : 0; },
        [](std::int64_t v) { return v; },
        [](double v) { return std::int64_t(std::llround(v)); },
        // Nearest whole unit, halves away from zero, without a trip through floating point.
        [](Currency v) {
            // Integer division truncates toward zero, so the negative case is negated first to
            // keep rounding symmetric: 2.5 units gives (2.5·Scale + Scale/2) / Scale = 3, and -2.5
            // gives -3.
            const std::int64_t half = Currency::Scale / 2;
            return v.raw() < 0 ? -((-v.raw() + half) / Currency::Scale) : (v.raw() + half) / Currency::Scale;
        },
        [](const QString& v) { return std::int64_t(v.trimmed().toLongLong()); },
        [](auto) -> std::int64_t { return 0; },
    }, m_v);
}

double Value::toDouble() const
{
    return std::visit(Overload{
        [](std::monostate) { return 0.0; },
        [](bool v) { return v ? 1.0 : 0.0; },
        [](std::int64_t v) { return double(v); },
        [](double v) { return v; },
        [](Currency v) { return v.toDouble(); },
        [](const QString& v) { return v.trimmed().toDouble(); },
        [](auto) { return 0.0; },
    }, m_v);
}

Currency Value::toCurrency() const
{
    return std::visit(Overload{
        [](std::monostate) { return Currency(); },
        [](std::int64_t v) { return Currency::fromUnits(v); },
        [](double v) { return Currency::fromDouble(v); },
        [](Currency v) { return v; },
        [](const QString& v) { return Currency::parse(v).value_or(Currency()); },
        [](auto) { return Currency(); },
    }, m_v);
}

Factor Value::toFactor() const
{
    return std::visit(Overload{
        [](std::int64_t v) { return Factor::fromInt(v); },
        [](double v) { return Factor::fromDouble(v); },
        [](Currency v) { return Factor::fromRaw(v.raw() * (Factor::Scale / Currency::Scale)); },
        [](const QString& v) {
            if (const auto f = Factor::parse(v))
                return *f;
            bool ok = false;   // "1e2" or more than six decimals: the nearest millionth
            const double d = v.trimmed().toDouble(&ok);
            return ok ? Factor::fromDouble(d) : Factor();
        },
        [](auto) { return Factor(); },
    }, m_v);
}

bool Value::toBool() const
{
    return std::visit(Overload{
        [](bool v) { return v; },
        [](std::int64_t v) { return v != 0; },
        [](double v) { return v != 0.0; },
        [](Currency v) { return !v.isZero(); },
        [](const QString& v) {
            // Spellings are matched case-insensitively after trimming; every other text, including
            // "on" or "no", is false.
            const QString t = v.trimmed().toUpper();
            return t == u"T" || t == u"TRUE" || t == u"Y" || t == u"YES" || t == u"1" || t == u".T.";
        },
        [](auto) { return false; },
    }, m_v);
}

QDate Value::toDate() const
{
    if (auto d = std::get_if<QDate>(&m_v))
        return *d;
    if (auto dt = std::get_if<QDateTime>(&m_v))
        return dt->date();
    if (auto s = std::get_if<QString>(&m_v))
        return QDate::fromString(s->left(10), Qt::ISODate);
    return {};
}

QTime Value::toTime() const
{
    if (auto t = std::get_if<QTime>(&m_v))
        return *t;
    if (auto dt = std::get_if<QDateTime>(&m_v))
        return dt->time();
    if (auto s = std::get_if<QString>(&m_v))
        return QTime::fromString(*s, Qt::ISODateWithMs);
    return {};
}

QDateTime Value::toDateTime() const
{
    // The value is rebuilt from its date and time alone, so any time zone the held value carried
    // is not kept.
    if (auto dt = std::get_if<QDateTime>(&m_v))
        return QDateTime(dt->date(), dt->time());
    if (auto d = std::get_if<QDate>(&m_v))
        return QDateTime(*d, QTime(0, 0));
    if (auto s = std::get_if<QString>(&m_v)) {
        QString t = *s;
        // This turns the space separator that toString writes into the ISO "T", so that form
        // parses back.
        t.replace(u' ', u'T');
        return QDateTime::fromString(t, Qt::ISODateWithMs);
    }
    return {};
}

QByteArray Value::toBytes() const
{
    if (auto b = std::get_if<QByteArray>(&m_v))
        return *b;
    if (auto s = std::get_if<QString>(&m_v))
        return s->toUtf8();
    return {};
}

bool Value::operator==(const Value& other) const
{
    // A null and an empty text compare equal.
    if (isEmpty() && other.isEmpty())
        return true;
    if (isNumeric() && other.isNumeric()) {
        // If either side is Currency, both are compared as Currency, so a double is first
        // converted to Currency.
        if (isCurrency() || other.isCurrency())
            return toCurrency() == other.toCurrency();
        if (isInt() && other.isInt())
            return toInt() == other.toInt();
        return toDouble() == other.toDouble();
    }
    // In all other cases, the two values must hold the same alternative with equal contents, so
    // the integer 1 and the text "1" differ.
    return m_v == other.m_v;
}
