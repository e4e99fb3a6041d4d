/*
 * Builds two table definitions, one of people and one of charges, for tests to create and query.
 * Each function returns a fresh TableDef by value, so a test may alter its copy without touching
 * another's. The people table carries text, date, numeric, flag and time-stamp fields plus five
 * indexes. The charges table has an auto-increment key and a compound index.
 */
#pragma once

#include "TableDef.h"

// Small tables shaped like the practice's own, for exercising the layer.
inline TableDef peopleDef()
{
    TableDef def;
    def.name = QStringLiteral("KVPAT");
    // Field names mix spaces with one underscored name. Two entries pass extra arguments beyond
    // the name and the type or length, so both helper forms are exercised.
    def.fields = {
        charField(QStringLiteral("Chart Number"), 8),
        charField(QStringLiteral("Last Name"), 20),
        charField(QStringLiteral("First Name"), 15),
        charField(QStringLiteral("Middle Initial"), 1),
        charField(QStringLiteral("Social Security Number"), 11),
        charField(QStringLiteral("Patient Type"), 9, false, QStringLiteral("Patient")),
        typedField(QStringLiteral("Date of Birth"), FieldType::Date),
        typedField(QStringLiteral("Patient Reference Balance"), FieldType::Double),
        typedField(QStringLiteral("Patient_Remainder_Balance"), FieldType::CurDouble),
        typedField(QStringLiteral("Flag"), FieldType::Integer),
        typedField(QStringLiteral("Inactive"), FieldType::Logical),
        typedField(QStringLiteral("Date Modified"), FieldType::TimeStamp),
        typedField(QStringLiteral("EntityType"), FieldType::Integer, true, 1),
    };
    // Index expressions join key parts with semicolons and wrap text keys in UPPER. FULL NAME
    // spells the function in mixed case and concatenates fields with literals before a second key.
    def.indexes = {
        {QStringLiteral("PRIMARY"), QStringLiteral("UPPER(Chart Number)"), true, false},
        {QStringLiteral("IDXNAME"), QStringLiteral("UPPER(Last Name);UPPER(First Name)"), false, false},
        {QStringLiteral("FULL NAME"),
         QStringLiteral("Upper(Last Name + ', ' +First Name + ' ' + Middle Initial);UPPER(Chart Number)"), false, false},
        {QStringLiteral("IDXFLAG"), QStringLiteral("Flag"), false, false},
        {QStringLiteral("BY BIRTH"), QStringLiteral("Date of Birth"), false, true},
    };
    return def;
}

inline TableDef chargesDef()
{
    TableDef def;
    def.name = QStringLiteral("KVTRN");
    def.fields = {
        typedField(QStringLiteral("Entry Number"), FieldType::AutoInc),
        charField(QStringLiteral("Chart Number"), 8),
        typedField(QStringLiteral("Date From"), FieldType::Date),
        charField(QStringLiteral("Transaction Type"), 1),
        typedField(QStringLiteral("Amount"), FieldType::Money),
        typedField(QStringLiteral("Insurance 1 Paid"), FieldType::Logical),
        typedField(QStringLiteral("Guarantor Paid"), FieldType::Logical),
        typedField(QStringLiteral("Unapplied Amount"), FieldType::Double),
        typedField(QStringLiteral("Date Modified"), FieldType::TimeStamp),
    };
    // CHART DATE joins text, date and text parts, mixing upper-cased and plain keys in one index.
    def.indexes = {
        {QStringLiteral("PRIMARY"), QStringLiteral("Entry Number"), true, false},
        {QStringLiteral("CHART DATE"), QStringLiteral("UPPER(Chart Number);Date From;UPPER(Transaction Type)"), false, false},
    };
    return def;
}
