#pragma once

#include "Currency.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>
#include <variant>

// One field value as the table layer hands it out. Null is its own state; empty text is stored as
// null (an empty field is a null field), so isEmpty() is the test callers usually want.
class Value
{
public:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, Currency, QString, QDate,
                                 QTime, QDateTime, QByteArray>;

    Value() = default;
    Value(bool v) : m_v(v) {}
    Value(int v) : m_v(std::int64_t(v)) {}
    Value(std::int64_t v) : m_v(v) {}
    Value(double v) : m_v(v) {}
    Value(Currency v) : m_v(v) {}
    Value(const QString& v) : m_v(v) {}
    Value(const char* v) : m_v(QString::fromUtf8(v)) {}
    Value(QDate v) { if (v.isValid()) m_v = v; }
    Value(QTime v) { if (v.isValid()) m_v = v; }
    // Time stamps are wall-clock values: kept without a time zone (so reading one costs no zone
    // lookup) and handed out as local time.
    Value(const QDateTime& v)
    {
        if (v.isValid())
            m_v = v.timeSpec() == Qt::UTC ? v : QDateTime(v.date(), v.time(), Qt::UTC);
    }
    Value(const QByteArray& v) : m_v(v) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(m_v); }
    // Null, empty text, empty bytes.
    bool isEmpty() const;

    bool isBool() const { return std::holds_alternative<bool>(m_v); }
    bool isInt() const { return std::holds_alternative<std::int64_t>(m_v); }
    bool isDouble() const { return std::holds_alternative<double>(m_v); }
    bool isCurrency() const { return std::holds_alternative<Currency>(m_v); }
    bool isString() const { return std::holds_alternative<QString>(m_v); }
    bool isDate() const { return std::holds_alternative<QDate>(m_v); }
    bool isTime() const { return std::holds_alternative<QTime>(m_v); }
    bool isDateTime() const { return std::holds_alternative<QDateTime>(m_v); }
    bool isBytes() const { return std::holds_alternative<QByteArray>(m_v); }
    bool isNumeric() const { return isInt() || isDouble() || isCurrency(); }

    // Conversions are lenient the way field access is: null gives the type's empty value.
    QString toString() const;
    std::int64_t toInt() const;
    double toDouble() const;
    Currency toCurrency() const;
    // A rate, percentage or count of units as money meets it: floating values taken to six
    // decimals (the one conversion of such a column), text parsed as a decimal.
    Factor toFactor() const;
    bool toBool() const;
    QDate toDate() const;
    QTime toTime() const;
    QDateTime toDateTime() const;
    QByteArray toBytes() const;

    const Storage& storage() const { return m_v; }
    bool operator==(const Value& other) const;

private:
    Storage m_v;
};
