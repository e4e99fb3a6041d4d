/*
 * Wraps the field, index and table constructors of SchemaTable.h in short free functions taking C
 * strings, so a table is declared as a list of calls. Field names are converted from UTF-8 and
 * forwarded to charField or typedField with a not-null flag. Table names go through Latin-1.
 */
#pragma once

// Shorthands for the table declarations of the practice schema (used by the *Tables.cpp files only).

#include "SchemaTable.h"

namespace schema_decl {

// Passing NotNull selects the overloads that set the not-null flag; the tag carries no value.
enum NotNullTag { NotNull };

inline FieldDef text(const char* name, int width, Value def = {})
{
    return charField(QString::fromUtf8(name), width, false, std::move(def));
}
inline FieldDef text(const char* name, int width, NotNullTag, Value def = {})
{
    return charField(QString::fromUtf8(name), width, true, std::move(def));
}
inline FieldDef field(const char* name, FieldType type, Value def = {})
{
    return typedField(QString::fromUtf8(name), type, false, std::move(def));
}
inline FieldDef field(const char* name, FieldType type, NotNullTag, Value def = {})
{
    return typedField(QString::fromUtf8(name), type, true, std::move(def));
}
// An amount that Currency::parse cannot read becomes a default-constructed Currency rather than an
// error.
inline Value money(const char* amount) { return Value(Currency::parse(QString::fromLatin1(amount)).value_or(Currency())); }

// uniqueIndex sets the first of the two flags and descendingIndex the second; none of these
// helpers sets both.
inline IndexDef index(const char* tag, const char* key)
{
    return IndexDef{QString::fromUtf8(tag), QString::fromUtf8(key), false, false};
}
inline IndexDef uniqueIndex(const char* tag, const char* key)
{
    return IndexDef{QString::fromUtf8(tag), QString::fromUtf8(key), true, false};
}
inline IndexDef descendingIndex(const char* tag, const char* key)
{
    return IndexDef{QString::fromUtf8(tag), QString::fromUtf8(key), false, true};
}

inline SchemaTable table(const char* name, const char* friendlyName, const char* group)
{
    SchemaTable t;
    t.def.name = QString::fromLatin1(name);
    t.friendlyName = QString::fromUtf8(friendlyName);
    t.group = QString::fromUtf8(group);
    return t;
}

// The same table under another name (the estimate copies of transactions and claims).
inline SchemaTable renamed(SchemaTable t, const char* name, const char* friendlyName, const char* group)
{
    // t arrives by value, so fields and indexes carry over while the source table stays unchanged.
    t.def.name = QString::fromLatin1(name);
    t.friendlyName = QString::fromUtf8(friendlyName);
    t.group = QString::fromUtf8(group);
    return t;
}

} // namespace schema_decl
