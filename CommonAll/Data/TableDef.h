#pragma once

#include "Value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Column types of the practice tables.
enum class FieldType {
    Char,      // fixed-width text; stored right-trimmed, width enforced by the layer
    Memo,      // text of any length
    Integer,   // 32-bit
    Short,     // 16-bit
    AutoInc,   // assigned by the database on insert
    Double,    // floating point
    CurDouble, // floating point holding money
    Money,     // exact, four decimals
    Logical,
    Date,
    Time,
    TimeStamp,
    Binary,
};

QString fieldTypeName(FieldType type);
std::optional<FieldType> fieldTypeFromName(const QString& name);
bool isTextType(FieldType type);
bool isNumberType(FieldType type);

struct FieldDef {
    QString name;
    FieldType type = FieldType::Char;
    int size = 0;             // width of Char columns; 0 otherwise
    bool notNull = false;
    Value defaultValue;       // null: no default

    bool operator==(const FieldDef&) const = default;
};

// One part of an index key: an expression of fields and literals joined by '+', optionally UPPER.
// Field values inside a concatenation are padded to their width, as fixed-width text is.
struct IndexTerm {
    bool literal = false;
    QString text;             // field name, or the literal's text
    bool operator==(const IndexTerm&) const = default;
};
struct IndexPart {
    QList<IndexTerm> terms;
    bool upper = false;
    bool operator==(const IndexPart&) const = default;
};

struct IndexDef {
    QString name;             // tag name, e.g. "PRIMARY", "FULL NAME"
    QString key;              // key expression as written: "UPPER(Last Name);UPPER(First Name)"
    bool unique = false;
    bool descending = false;

    // The key parsed into parts; throws DataError for a malformed key.
    QList<IndexPart> parts() const;
    bool operator==(const IndexDef&) const = default;
};

struct TableDef {
    QString name;             // upper case, e.g. "KVPAT"
    QList<FieldDef> fields;
    QList<IndexDef> indexes;

    int fieldIndex(const QString& fieldName) const;   // case-insensitive; -1 when missing
    const FieldDef* field(const QString& fieldName) const;
    const IndexDef* index(const QString& tagName) const;
    bool hasField(const QString& fieldName) const { return fieldIndex(fieldName) >= 0; }
    int autoIncField() const;                           // -1 when none

    // Checks names, widths and index keys; throws DataError naming what is wrong.
    void validate() const;

    QByteArray toJson() const;
    static TableDef fromJson(const QByteArray& json);
    bool operator==(const TableDef&) const = default;
};

// Builder helpers for declaring tables in code.
FieldDef charField(const QString& name, int width, bool notNull = false, Value def = {});
FieldDef typedField(const QString& name, FieldType type, bool notNull = false, Value def = {});

// "kvpat.adt", "KVPAT.ADT", "kvpat" -> "KVPAT"
QString tableNameFromFile(const QString& fileOrName);
