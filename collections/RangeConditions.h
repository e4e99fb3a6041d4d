#pragma once

#include "Value.h"

#include <QList>
#include <QString>
#include <QStringList>

// The "from .. to" conditions the collection list's filter and Add Items share: each side only
// when given, the typed value always a parameter.
namespace RangeConditions {

inline void add(QStringList& parts, QList<Value>& params, const QString& expression, const Value& from, const Value& to)
{
    if (!from.isEmpty()) {
        parts << expression + QStringLiteral(" >= ?");
        params << from;
    }
    if (!to.isEmpty()) {
        parts << expression + QStringLiteral(" <= ?");
        params << to;
    }
}

// A typed code compared upper-cased; nothing typed is no bound.
inline Value upperText(const QString& s) { return s.trimmed().isEmpty() ? Value() : Value(s.trimmed().toUpper()); }

} // namespace RangeConditions
