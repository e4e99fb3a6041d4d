#include "PatientDue.h"
#include "PostingFixture.h"
#include "RowQueries.h"
#include "TcpTable.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The eight flags the condition reads, in the order of a combination's digits.
const char* const Flags[] = {"Guarantor Responsible", "Guarantor Paid",      "Insurance 1 Paid",
                             "Insurance 2 Paid",      "Insurance 3 Paid",    "Accept Assignment 1",
                             "Accept Assignment 2",   "Accept Assignment 3"};
constexpr int FlagCount = 8;

// The condition as the rule states it, in plain two-valued C++: the oracle for combinations
// without nulls.
bool oracle(const bool f[FlagCount], bool enforce)
{
    const bool gr = f[0], gp = f[1], p1 = f[2], p2 = f[3], p3 = f[4], a1 = f[5], a2 = f[6], a3 = f[7];
    if (!enforce)
        return gr && p1 && p2 && p3 && !gp;
    return gr && (p1 || !a1) && (((p2 || !a2) && (p1 || !a1)) || !a1)
           && (((p3 || !a3) && ((p2 || !a2) && (p1 || !a1))) || (!a1 || !a2)) && !gp;
}

class PatientDueTest : public PostingTest
{
};

// Every combination of the eight flags, each true, false or null, stored as charges (and, for the
// table filter's own test, as payments too). The SQL form, the in-memory form and the table filter
// must pick the same rows, with and without "Enforce Accept Assignment"; without nulls they must
// also agree with the rule as stated.
TEST_P(PatientDueTest, SqlRecordFilterAndTableFilterAgreeOnEveryCombination)
{
    int combos = 1;
    for (int i = 0; i < FlagCount; ++i)
        combos *= 3;

    // Each combination once as a charge ("A") and, every 7th, once more as a payment ("I").
    QHash<std::int64_t, RowData> stored;
    {
        Transaction tx(db());
        TcpTable t(db());
        t.setTableName(QStringLiteral("KVTRN"));
        t.open();
        for (int combo = 0; combo < combos; ++combo) {
            for (const char* type : {"A", "I"}) {
                if (*type == 'I' && combo % 7)
                    continue;
                RowData r;
                r.set(QStringLiteral("Chart Number"), QStringLiteral("DUE"));
                r.set(QStringLiteral("Transaction Type"), QString::fromLatin1(type));
                r.set(QStringLiteral("Case Number"), combo);
                for (int i = 0, k = combo; i < FlagCount; ++i, k /= 3)
                    r.set(QString::fromLatin1(Flags[i]), k % 3 == 2 ? Value() : Value(k % 3 == 1));
                t.append();
                r.writeTo(t);
                t.post();
                stored.insert(t.field(QStringLiteral("Entry Number")).asInteger(), r);
            }
        }
        tx.commit();
    }

    const QList<RowData> readBack = RowQueries::selectRows(db(), QStringLiteral("SELECT * FROM KVTRN"));
    ASSERT_EQ(readBack.size(), stored.size());
    for (bool enforce : {false, true}) {
        SCOPED_TRACE(enforce ? "enforce accept assignment" : "plain");

        // SQL.
        const FilterExpression::Sql sql = PatientDue::sql(db().kind(), enforce);
        QSet<std::int64_t> bySql;
        for (const RowData& r : RowQueries::selectRows(
                 db(), QStringLiteral("SELECT [Entry Number] FROM KVTRN WHERE ") + sql.text, sql.params))
            bySql.insert(r.integer(QStringLiteral("Entry Number")));

        // In memory, over rows as read back from the table (nulls and all).
        QSet<std::int64_t> inMemory, charges;
        int checkedAgainstOracle = 0;
        for (const RowData& r : readBack) {
            const std::int64_t entry = r.integer(QStringLiteral("Entry Number"));
            const bool due = PatientDue::matches(r, enforce);
            EXPECT_EQ(due, PatientDue::matches(stored.value(entry), enforce)) << entry;
            if (due)
                inMemory.insert(entry);
            if (due && r.text(QStringLiteral("Transaction Type")) == u"A")
                charges.insert(entry);
            bool values[FlagCount];
            bool anyNull = false;
            for (int i = 0; i < FlagCount; ++i) {
                const Value v = r.value(QString::fromLatin1(Flags[i]));
                anyNull |= v.isNull();
                values[i] = v.toBool();
            }
            if (!anyNull) {
                EXPECT_EQ(due, oracle(values, enforce)) << entry;
                ++checkedAgainstOracle;
            }
        }
        EXPECT_GT(checkedAgainstOracle, 256);
        EXPECT_EQ(bySql, inMemory);
        EXPECT_FALSE(inMemory.isEmpty());

        // The table filter, which also keeps to charges.
        TcpTable t(db());
        t.setTableName(QStringLiteral("KVTRN"));
        t.open();
        t.setFilter(PatientDue::tableFilter(enforce));
        t.setFiltered(true);
        QSet<std::int64_t> byTable;
        for (t.first(); !t.eof(); t.next())
            byTable.insert(t.field(QStringLiteral("Entry Number")).asInteger());
        EXPECT_EQ(byTable, charges);
    }
}

TEST(PatientDue, TextForms)
{
    EXPECT_EQ(PatientDue::recordFilter(false),
              QStringLiteral("[Guarantor Responsible] = true AND [Insurance 1 Paid] = true AND "
                             "[Insurance 2 Paid] = true AND [Insurance 3 Paid] = true AND [Guarantor Paid] = false"));
    EXPECT_EQ(PatientDue::tableFilter(false),
              QStringLiteral("[Transaction Type] <= 'H' .AND. ([Guarantor Responsible] = .T. .AND. "
                             "[Insurance 1 Paid] = .T. .AND. [Insurance 2 Paid] = .T. .AND. "
                             "[Insurance 3 Paid] = .T. .AND. [Guarantor Paid] = .F.)"));
    EXPECT_TRUE(PatientDue::tableFilter(true).contains(QStringLiteral("[Accept Assignment 2] = .F.")));
}

// The primary does not accept assignment and has not paid yet.
TEST(PatientDue, CarrierNotAcceptingAssignmentDoesNotHoldThePatientBack)
{
    RowData r;
    r.set(QStringLiteral("Guarantor Responsible"), true);
    r.set(QStringLiteral("Guarantor Paid"), false);
    r.set(QStringLiteral("Insurance 1 Paid"), false);
    r.set(QStringLiteral("Insurance 2 Paid"), true);
    r.set(QStringLiteral("Insurance 3 Paid"), true);
    r.set(QStringLiteral("Accept Assignment 1"), false);
    r.set(QStringLiteral("Accept Assignment 2"), true);
    r.set(QStringLiteral("Accept Assignment 3"), true);
    EXPECT_TRUE(PatientDue::matches(r, true));
    EXPECT_FALSE(PatientDue::matches(r, false));
    r.set(QStringLiteral("Accept Assignment 1"), true);
    EXPECT_FALSE(PatientDue::matches(r, true));
}

TM_ENGINE_TEST_SUITE(PatientDueTest);

} // namespace
