#pragma once

#include "Engine.h"
#include "TableDef.h"
#include "Value.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class Clock;

// A record filter in the expression language the windows write: field names bare ("Unapplied
// Amount > 0") or in brackets, '...' and "..." strings, numbers, true/false, .T./.F., null,
// AND/OR/NOT and .AND./.OR./.NOT., comparisons, + - * /, and the functions CTOD, DTOS, UPPER, LOWER,
// TRIM, RTRIM, LTRIM, ALLTRIM, EMPTY, LEFT, SUBSTR, YEAR, MONTH, DAY, TODAY/DATE.
//
// One parsed expression is used three ways that always agree: rendered as SQL with bound parameters,
// evaluated over an in-memory row, and shown as normalised text. Comparisons follow SQL's
// three-valued logic in both forms, so a null field behaves the same in memory as in the database.
class FilterExpression
{
public:
    // The normalisation applied when a filter is switched on: every empty literal '' or "" becomes
    // null, and CTOD('') as a whole becomes null.
    static QString normalize(const QString& text);

    // Parses the normalised form of text against the given fields; throws DataError(BadFilter)
    // naming the problem for a malformed expression or an unknown field.
    FilterExpression(const QString& text, const QList<FieldDef>& fields, const Clock* clock = nullptr);
    // The same with ? placeholders, each taking the next of `params`: what a user typed goes in as a
    // value and is never read as part of the expression.
    FilterExpression(const QString& text, const QList<FieldDef>& fields, const QList<Value>& params,
                     const Clock* clock = nullptr);
    ~FilterExpression();
    FilterExpression(FilterExpression&&) noexcept;
    FilterExpression& operator=(FilterExpression&&) noexcept;

    struct Sql {
        QString text;
        QList<Value> params;
    };
    // column(i) renders field i; the default is the bracketed field name.
    Sql toSql(EngineKind kind, const std::function<QString(int)>& column = {}) const;

    using RowReader = std::function<Value(int field)>;
    // True only when the expression is true for the row (unknown counts as false).
    bool matches(const RowReader& row) const;
    Value evaluate(const RowReader& row) const;

    const QString& text() const { return m_text; }

    struct Node;

private:
    QString m_text;
    QList<FieldDef> m_fields;
    std::unique_ptr<Node> m_root;
};
