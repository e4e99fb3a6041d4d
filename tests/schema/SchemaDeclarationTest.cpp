/*
 * Checks the declared practice schema and the relationship code list against fixed expectations.
 * practiceSchema() supplies every table with its definition, friendly name, group and flags, and
 * findSchemaTable looks one up by bare or file-form name, returning null for unknown names. Column
 * counts, first and last column names and index counts guard the written-out tables, estimate
 * tables must match the tables they copy, and the relationship tests fix the order, codes and
 * short form that relationshipCode and shortRelationship derive from a chosen name.
 */
#include "RelationshipCodes.h"
#include "SchemaTable.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Each table must validate, appear once, have a friendly name and group, and be found by its
// lower-case .adt file name.
TEST(SchemaDeclaration, EveryTableIsValidNamedOnceAndFound)
{
    QSet<QString> names;
    for (const SchemaTable& t : practiceSchema()) {
        SCOPED_TRACE(t.def.name.toStdString());
        EXPECT_NO_THROW(t.def.validate());
        EXPECT_FALSE(names.contains(t.def.name));
        names.insert(t.def.name);
        EXPECT_FALSE(t.friendlyName.isEmpty());
        EXPECT_FALSE(t.group.isEmpty());
        // Compares pointers, so the lookup must return the entry held in practiceSchema(), not an
        // equal copy.
        EXPECT_EQ(findSchemaTable(t.def.name.toLower() + QStringLiteral(".adt")), &t);
    }
    EXPECT_EQ(findSchemaTable(QStringLiteral("KVNOPE")), nullptr);

    const SchemaTable* list = findSchemaTable(QStringLiteral("kvdblist.adt"));
    ASSERT_NE(list, nullptr);
    // KVDBLIST is a free table and not required, unlike what the practice itself must contain.
    EXPECT_TRUE(list->freeTable);
    EXPECT_FALSE(list->required);
}

// Counts, ends and index counts of the written-out tables: a dropped or doubled line shows here.
TEST(SchemaDeclaration, TablesHoldTheirColumnsAndIndexes)
{
    struct Case {
        const char* table;
        int columns;
        const char* first;
        const char* last;
        int indexes;
    };
    // Entries are (table, column count, first column, last column, index count); KVPRA and KVOPT
    // declare no indexes.
    const Case cases[] = {
        {"KVPAT", 55, "Chart Number", "Medical Record Number", 8},
        {"KVCAS", 227, "Chart Number", "Other_Provider_Type", 12},
        {"KVADD", 27, "Code", "Inactive", 3},
        {"KVCPD", 17, "Chart Number", "TPLAmount", 1},
        {"KVCCD", 5, "Case Number", "Required Alphanumeric", 1},
        {"KVUBF", 149, "Chart Number", "UB_ID", 2},
        {"KVTRN", 122, "Chart Number", "NDCPrescriptionNumber", 24},
        {"KVCLA", 57, "Claim Number", "Diagnosis_Code8_POA", 13},
        {"KVDEP", 24, "Deposit Date", "Copayment_Code", 8},
        {"KVPAX", 6, "Payment Reference", "Date Modified", 4},
        {"KVSTA", 17, "Statement Number", "Remainder Balance", 8},
        {"KVSTR", 8, "Chart Number", "RepeatID", 4},
        {"KVPRO", 71, "Code 1", "Global_Period_Days", 3},
        {"KVINS", 53, "Code", "Default Billing Method 3", 3},
        {"KVPHY", 59, "Code", "EDI_Receiver", 2},
        {"KVRPH", 59, "Code", "EDI_Receiver", 2},
        {"KVDIA", 11, "Code 1", "Inactive", 2},
        {"KVBCO", 6, "Code", "Inactive", 2},
        {"KVALL", 6, "Insurance Code", "Non_Covered", 2},
        {"KVECR", 71, "Code", "Inactive", 3},
        {"KVPRA", 25, "Practice Name", "Clearinghouse_Selection", 0},
        {"KVOPT", 167, "Remind to Backup on Close", "Copay_Remainder", 0},
        {"KVPRS", 6, "Setting ID", "User Code", 1},
        {"KVMUL", 14, "Code", "Inactive", 2},
        {"KVDEF", 4, "Table", "Date Modified", 1},
        {"KVTRC", 13, "Transmission Component ID", "Response ID", 7},
        {"KVCLD", 15, "Unique ID", "Responsible Payer", 1},
        {"KVUTC", 37, "ID", "Diagnosis_Code_8", 4},
        {"KVUIR", 37, "ID", "Diagnosis_Code_8", 3},
        {"KVDBLIST", 3, "DataSet Name", "GL_Practice_ID", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        const SchemaTable* t = findSchemaTable(QString::fromLatin1(c.table));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->def.fields.size(), c.columns);
        // Checking both ends as well as the count catches a list that lost one column and gained
        // another.
        EXPECT_EQ(t->def.fields.first().name, QString::fromUtf8(c.first));
        EXPECT_EQ(t->def.fields.last().name, QString::fromUtf8(c.last));
        EXPECT_EQ(t->def.indexes.size(), c.indexes);
    }
}

// KVTRNE and KVCLAE must equal KVTRN and KVCLA in both fields and indexes, so a change to either
// original has to reach its copy.
TEST(SchemaDeclaration, EstimateTablesCopyTransactionsAndClaims)
{
    for (const auto& [estimate, original] : {std::pair{"KVTRNE", "KVTRN"}, std::pair{"KVCLAE", "KVCLA"}}) {
        const SchemaTable* e = findSchemaTable(QString::fromLatin1(estimate));
        const SchemaTable* o = findSchemaTable(QString::fromLatin1(original));
        ASSERT_TRUE(e && o);
        EXPECT_EQ(e->def.fields, o->def.fields);
        EXPECT_EQ(e->def.indexes, o->def.indexes);
    }
}

// The 26 codes keep a fixed order: Self is first with 18, Other is fourth with G8, and the last is
// code 43.
TEST(RelationshipCodes, ListInOrderWithCodes)
{
    const QList<RelationshipCode>& list = relationshipCodes();
    ASSERT_EQ(list.size(), 26);
    EXPECT_EQ(list.first().name, u"Self");
    EXPECT_EQ(list.first().code, u"18");
    EXPECT_EQ(list[3].name, u"Other");
    EXPECT_EQ(list[3].code, u"G8");
    EXPECT_EQ(list.last().name, u"Child Where Insured Has No Financial Responsibility");
    EXPECT_EQ(list.last().code, u"43");
    // shortRelationship("") gives "Self", so NewCaseRelationship is Self and its code is
    // relationshipCode("Self"), which is "18".
    EXPECT_EQ(NewCaseRelationship, shortRelationship(QString()));
    EXPECT_EQ(NewCaseRelationshipCode, relationshipCode(NewCaseRelationship));
}

// Self, Spouse and Child keep their names as the short relationship, Adopted Child shares Child's
// code 19, every other name becomes Other, and an empty name gives an empty code but Self.
TEST(RelationshipCodes, ChosenNameGivesCodeAndShortRelationship)
{
    struct Case {
        const char* name;
        const char* code;
        const char* relationship;
    };
    const Case cases[] = {
        {"", "", "Self"},
        {"Self", "18", "Self"},
        {"Spouse", "01", "Spouse"},
        {"Child", "19", "Child"},
        {"Adopted Child", "19", "Child"},
        {"Grandfather or Grandmother", "04", "Other"},
        {"Stepdaughter", "17", "Other"},
        {"Other Adult", "G8", "Other"},
        {"Foster Child", "10", "Other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(relationshipCode(QString::fromUtf8(c.name)), QString::fromUtf8(c.code));
        EXPECT_EQ(shortRelationship(QString::fromUtf8(c.name)), QString::fromUtf8(c.relationship));
    }
}

} // namespace
