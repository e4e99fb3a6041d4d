/*
 * Tests TcpTable, the record-at-a-time cursor over an engine table, along with the table catalog.
 * The fixture creates peopleDef() (KVPAT) and chargesDef(). addPerson appends and posts one KVPAT
 * row, and charts walks the current index from first to eof collecting chart numbers, so most
 * checks compare that list with an expected order. The cases cover index order, ranges, seeks,
 * bookmarks, paging over long scans, date-modified stamping, typed values, errors, nested
 * transactions, positioning after a delete, filters and table creation.
 */
#include "DataError.h"
#include "EngineFixture.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TestTables.h"

#include <gtest/gtest.h>

namespace {

class TcpTableTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db().createTable(peopleDef());
        db().createTable(chargesDef());
    }

    // When no birth date is passed, the default QDate is invalid and is stored as an empty date,
    // which sorts last under BY BIRTH.
    void addPerson(TcpTable& t, const QString& chart, const QString& last, const QString& first, int flag = 0,
                   QDate birth = {})
    {
        t.append();
        t["Chart Number"].setValue(chart);
        t["Last Name"].setValue(last);
        t["First Name"].setValue(first);
        t["Flag"].setValue(flag);
        t["Date of Birth"].setValue(birth);
        t.post();
    }

    // The walk leaves the cursor at eof, so callers that need a current record must reposition.
    QStringList charts(TcpTable& t)
    {
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t["Chart Number"].asString();
        return out;
    }
};

TEST_P(TcpTableTest, OpensByFileNameAndWalksEachIndexInItsOrder)
{
    TcpTable t(db());
    // A table can be opened by its file name, extension included.
    t.setTableName(QStringLiteral("kvpat.adt"));
    t.open();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.eof());
    addPerson(t, "SMIJO000", "Smith", "John", 2, QDate(1970, 1, 1));
    addPerson(t, "ONEMA000", "O'Neil", "Mary", 1, QDate(1980, 5, 5));
    addPerson(t, "SMIAN000", "smith", "Anne", 2, QDate(1990, 3, 3));
    addPerson(t, "BROBO000", "Brown", "Bob", 0);
    EXPECT_EQ(t.recordCount(), 4);

    // With no index set, rows come back in the order they were inserted.
    EXPECT_EQ(charts(t), (QStringList{"SMIJO000", "ONEMA000", "SMIAN000", "BROBO000"}));   // natural order
    t.setIndexName(QStringLiteral("PRIMARY"));
    EXPECT_EQ(charts(t), (QStringList{"BROBO000", "ONEMA000", "SMIAN000", "SMIJO000"}));
    t.setIndexName(QStringLiteral("IDXNAME"));   // case-insensitive
    // Case-insensitive, so 'smith' sorts together with 'Smith' rather than after every capitalised
    // name.
    EXPECT_EQ(charts(t), (QStringList{"BROBO000", "ONEMA000", "SMIAN000", "SMIJO000"}));
    t.setIndexName(QStringLiteral("FULL NAME"));
    EXPECT_EQ(charts(t), (QStringList{"BROBO000", "ONEMA000", "SMIAN000", "SMIJO000"}));
    t.setIndexName(QStringLiteral("IDXFLAG"));   // ties keep insertion order
    // Flags are 0, 1, 2, 2. The two Smiths tie at 2 and keep insertion order: John before Anne.
    EXPECT_EQ(charts(t), (QStringList{"BROBO000", "ONEMA000", "SMIJO000", "SMIAN000"}));
    t.setIndexName(QStringLiteral("BY BIRTH"));  // descending, the empty date last
    // Birth dates 1990, 1980 and 1970 run descending, and Brown's empty date comes after them.
    EXPECT_EQ(charts(t), (QStringList{"SMIAN000", "ONEMA000", "SMIJO000", "BROBO000"}));
    // Because the index runs descending, the range starts at the later date (1990) and ends at the
    // earlier one (1980).
    t.setRange({QDate(1990, 3, 3)}, {QDate(1980, 5, 5)});   // a range runs in the index's order
    EXPECT_EQ(charts(t), (QStringList{"SMIAN000", "ONEMA000"}));
    t.setRange({QDate(1980, 5, 5)}, {QDate(1980, 5, 5)});
    EXPECT_EQ(charts(t), QStringList{"ONEMA000"});
    t.cancelRange();

    // Backwards, and across the ends.
    t.setIndexName(QStringLiteral("PRIMARY"));
    QStringList back;
    // After stepping past the first record, the cursor stays on BROBO000, so next() moves to the
    // second record.
    for (t.last(); !t.bof(); t.prior())
        back << t["Chart Number"].asString();
    EXPECT_EQ(back, (QStringList{"SMIJO000", "SMIAN000", "ONEMA000", "BROBO000"}));
    EXPECT_EQ(t["Chart Number"].asString(), QStringLiteral("BROBO000"));
    t.next();
    EXPECT_EQ(t["Chart Number"].asString(), QStringLiteral("ONEMA000"));
}

TEST_P(TcpTableTest, LongScansPageThroughEveryRowOnceInBothDirections)
{
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVTRN"));
    t.open();
    // One transaction covers all 3000 appends, committed before the scans.
    Transaction tx(db());
    for (int i = 0; i < 3000; ++i) {
        t.append();
        t["Chart Number"].setValue(QStringLiteral("C%1").arg(i % 7));
        t["Date From"].setValue(QDate(2026, 1, 1).addDays(i % 40));
        t["Transaction Type"].setValue(QStringLiteral("A"));
        t["Amount"].setValue(Currency::fromCents(i));
        t.post();
    }
    tx.commit();
    t.setIndexName(QStringLiteral("CHART DATE"));
    QSet<std::int64_t> seen;
    QString lastKey;
    int n = 0;
    for (t.first(); !t.eof(); t.next(), ++n) {
        // Chart numbers C0 to C6 are a single digit, so comparing chart plus ISO date as strings
        // matches the index order.
        const QString key = t["Chart Number"].asString() + t["Date From"].asDate().toString(Qt::ISODate);
        ASSERT_LE(lastKey, key);
        lastKey = key;
        seen.insert(t["Entry Number"].asInteger());
    }
    EXPECT_EQ(n, 3000);
    // 3000 distinct entry numbers prove that no row was repeated or skipped across pages.
    EXPECT_EQ(seen.size(), 3000);
    n = 0;
    for (t.last(); !t.bof(); t.prior())
        ++n;
    EXPECT_EQ(n, 3000);
}

TEST_P(TcpTableTest, SeeksRangesAndBookmarks)
{
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVPAT"));
    t.setIndexName(QStringLiteral("IDXNAME"));
    t.open();
    addPerson(t, "SMIJO000", "Smith", "John");
    addPerson(t, "SMIJA000", "Smithers", "Jane");
    addPerson(t, "ONEMA000", "O'Neil", "Mary");
    addPerson(t, "BROBO000", "Brown", "Bob");

    // A key may be a leading part of the indexed value and matches in any case. The first match in
    // index order is Smith before Smithers.
    EXPECT_TRUE(t.findKey({QStringLiteral("smith")}));           // leading part, any case
    EXPECT_EQ(t["Chart Number"].asString(), QStringLiteral("SMIJO000"));
    EXPECT_TRUE(t.findKey({QStringLiteral("Smith"), QStringLiteral("Jo")}));
    EXPECT_FALSE(t.findKey({QStringLiteral("Smyth")}));
    EXPECT_TRUE(t.findKey({QStringLiteral("O'NEIL")}));
    t.setExactMatch(true);
    // With exact match on, the leading part 'Smit' no longer matches.
    EXPECT_FALSE(t.findKey({QStringLiteral("Smit")}));
    t.setExactMatch(false);

    // Positions on the first key at or after 'P', which here is Smith.
    t.findNearest({QStringLiteral("P")});
    EXPECT_EQ(t["Chart Number"].asString(), QStringLiteral("SMIJO000"));
    t.next();   // a seek reads one row ahead only: the walk goes on from there
    EXPECT_FALSE(t.eof());
    EXPECT_EQ(t["Chart Number"].asString(), QStringLiteral("SMIJA000"));
    t.findNearest({QStringLiteral("Z")});
    // A key beyond every row leaves the cursor at eof.
    EXPECT_TRUE(t.eof());

    t.setRange({QStringLiteral("SMITH")}, {QStringLiteral("SMITH")});
    // The end key is treated as a leading part too, so Smithers falls inside the range.
    EXPECT_EQ(charts(t), (QStringList{"SMIJO000", "SMIJA000"}));   // the end key is a leading part too
    EXPECT_EQ(t.recordCount(), 2);
    t.cancelRange();
    EXPECT_EQ(t.recordCount(), 4);

    t.findKey({QStringLiteral("Brown")});
    const auto mark = t.bookmark();
    t.last();
    // The bookmark restores both the record and the index position: next() continues to O'Neil.
    EXPECT_TRUE(t.gotoBookmark(mark));
    EXPECT_EQ(t["Last Name"].asString(), QStringLiteral("Brown"));
    t.next();
    EXPECT_EQ(t["Last Name"].asString(), QStringLiteral("O'Neil"));

    t.setIndexName(QStringLiteral("PRIMARY"));
    EXPECT_TRUE(t.findKey({QStringLiteral("onema000")}));
    // A key is matched against the leading part of the padded full-name key.
    t.setIndexName(QStringLiteral("FULL NAME"));   // the padded concatenation key
    EXPECT_TRUE(t.findKey({QStringLiteral("SMITH")}));
    EXPECT_EQ(t["Chart Number"].asString(), QStringLiteral("SMIJO000"));
}

TEST_P(TcpTableTest, PostStampsDateModifiedUnlessToldNot)
{
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVPAT"));
    t.open();
    addPerson(t, "AAA00000", "Able", "Ann");
    // Posting stamps Date Modified with the fixture clock's current time.
    EXPECT_EQ(t["Date Modified"].asDateTime(), clock.now());
    EXPECT_EQ(t["Patient Type"].asString(), QStringLiteral("Patient"));   // column default
    EXPECT_EQ(t["EntityType"].asInteger(), 1);

    clock.advanceSeconds(3600);
    // The clock is moved on an hour. With stamping turned off on t, the edit keeps the old stamp,
    // which reads back as now minus 3600 seconds.
    t.setDontAddDateModified(true);
    t.edit();
    t["First Name"].setValue(QStringLiteral("Anna"));
    t.post();
    TcpTable u(db());
    u.setTableName(QStringLiteral("KVPAT"));
    u.open();
    EXPECT_EQ(u["First Name"].asString(), QStringLiteral("Anna"));
    EXPECT_EQ(u["Date Modified"].asDateTime(), clock.now().addSecs(-3600));

    u.edit();
    u["First Name"].setValue(QStringLiteral("Annie   "));   // stored right-trimmed
    // u never turned stamping off, so its post stamps the advanced time.
    u.post();
    EXPECT_EQ(u["Date Modified"].asDateTime(), clock.now());
    t.first();
    // t sees the right-trimmed value only after first() fetches the row again.
    EXPECT_EQ(t["First Name"].asString(), QStringLiteral("Annie"));
}

TEST_P(TcpTableTest, TypedFieldsRoundTrip)
{
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVTRN"));
    t.open();
    t.append();
    t["Chart Number"].setValue(QStringLiteral("X"));
    // A date given as text is read month/day/year.
    t["Date From"].setValue(QStringLiteral("2/28/2026"));
    t["Amount"].setValue(QStringLiteral("-1234.5678"));
    t["Insurance 1 Paid"].setValue(true);
    t["Unapplied Amount"].setValue(-12.5);
    t.post();
    const std::int64_t entry = t["Entry Number"].asInteger();
    EXPECT_GT(entry, 0);
    EXPECT_EQ(db().lastAutoInc(), entry);

    TcpTable u(db());
    u.setTableName(QStringLiteral("KVTRN"));
    u.setIndexName(QStringLiteral("PRIMARY"));
    u.open();
    ASSERT_TRUE(u.findKey({entry}));
    EXPECT_EQ(u["Date From"].asDate(), QDate(2026, 2, 28));
    // Currency is held as a raw integer with four decimal places: -1234.5678 becomes -12345678.
    EXPECT_EQ(u["Amount"].asCurrency().raw(), -12345678);
    EXPECT_TRUE(u["Insurance 1 Paid"].asBoolean());
    // A field never set stays null and does not read as false.
    EXPECT_TRUE(u["Guarantor Paid"].isNull());
    EXPECT_DOUBLE_EQ(u["Unapplied Amount"].asFloat(), -12.5);

    // Sums in SQL see plain amounts on both engines.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT SUM([Amount]) FROM KVTRN")).toCurrency().raw(), -12345678);
}

TEST_P(TcpTableTest, BadInputNamesWhatWasWrongAndChangesNothing)
{
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVNOPE"));
    try {
        t.open();
        FAIL() << "opened an unknown table";
    } catch (const DataError& e) {
        EXPECT_EQ(e.code(), DataError::UnknownTable);
        EXPECT_TRUE(e.text().contains(QStringLiteral("KVNOPE")));
    }

    TcpTable p(db());
    p.setTableName(QStringLiteral("KVPAT"));
    p.open();
    p.append();
    try {
        // A nine-character chart number is refused when set, with an error that names the field.
        p["Chart Number"].setValue(QStringLiteral("TOOLONG99"));
        FAIL();
    } catch (const DataError& e) {
        EXPECT_EQ(e.code(), DataError::ValueTooWide);
        EXPECT_TRUE(e.text().contains(QStringLiteral("Chart Number"))) << e.text().toStdString();
    }
    EXPECT_THROW(p["No Such Field"].setValue(1), DataError);
    EXPECT_THROW(p["Flag"].setValue(QStringLiteral("12a")), DataError);
    EXPECT_THROW(p["Date of Birth"].setValue(QStringLiteral("2/30/2026")), DataError);
    p.cancel();
    // After cancel the table is no longer editing, so any assignment throws.
    EXPECT_THROW(p["Flag"].setValue(1), DataError);   // not editing

    p.setFilter(QStringLiteral("Flag > (1"));
    // An unbalanced filter fails when applied and leaves filtering switched off.
    EXPECT_THROW(p.setFiltered(true), DataError);
    EXPECT_FALSE(p.filtered());

    // A unit of work that fails half-way leaves nothing behind.
    try {
        // The duplicate post throws before commit, so the Transaction is destroyed uncommitted and
        // the first row goes too.
        Transaction tx(db());
        addPerson(p, "DUP00000", "One", "A");
        addPerson(p, "dup00000", "Two", "B");   // the unique key is case-insensitive
        tx.commit();
        FAIL() << "a duplicate key was accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.code(), DataError::ConstraintViolation);
    }
    // Cancel clears the append left pending by the failed post.
    p.cancel();
    EXPECT_EQ(p.recordCount(), 0);
}

TEST_P(TcpTableTest, NestedTransactionRollsBackOnlyItsOwnWork)
{
    TcpTable p(db());
    p.setTableName(QStringLiteral("KVPAT"));
    p.open();
    {
        Transaction outer(db());
        addPerson(p, "OUT00000", "Outer", "A");
        {
            // Destroyed without commit, the inner transaction undoes only IN000000. The outer
            // commit keeps OUT00000.
            Transaction inner(db());
            addPerson(p, "IN000000", "Inner", "B");
        }   // rolled back
        outer.commit();
    }
    EXPECT_EQ(charts(p), QStringList{"OUT00000"});
}

TEST_P(TcpTableTest, DeleteMovesToTheNextRecord)
{
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVPAT"));
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.open();
    for (const char* c : {"A", "B", "C"})
        addPerson(t, c, c, c);
    ASSERT_TRUE(t.findKey({QStringLiteral("B")}));
    // Removing B moves to the next record, C.
    t.remove();
    EXPECT_EQ(t["Chart Number"].asString(), QStringLiteral("C"));
    t.remove();
    // Removing the last record in index order moves back to A and sets eof.
    EXPECT_EQ(t["Chart Number"].asString(), QStringLiteral("A"));
    EXPECT_TRUE(t.eof());
    t.prior();   // nothing before A
    EXPECT_TRUE(t.bof());
    // Removing the only remaining row leaves no current record and an empty table.
    t.remove();
    EXPECT_FALSE(t.hasRecord());
    EXPECT_TRUE(t.isEmpty());
}

TEST_P(TcpTableTest, FilterIsNormalisedAndApplied)
{
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVPAT"));
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.open();
    addPerson(t, "A", "Able", "", 1, QDate(2000, 1, 1));
    addPerson(t, "B", "Baker", "Bo", 2);
    addPerson(t, "C", "Cole", "Cy", 3, QDate(2010, 6, 1));
    // Only A has an empty first name.
    t.setFilter(QStringLiteral("First Name = ''"));
    t.setFiltered(true);
    EXPECT_EQ(charts(t), QStringList{"A"});
    // Dot operators, CTOD('') for an empty date, bracketed names, double-quoted dates and NOT are
    // all accepted. B has no birth date, and C has Flag 3.
    t.setFilter(QStringLiteral("Date of Birth = CTOD('') .OR. Flag >= 3"));
    EXPECT_EQ(charts(t), (QStringList{"B", "C"}));
    t.setFilter(QStringLiteral("[Date of Birth] > CTOD(\"12/31/1999\") AND NOT (Flag = 3)"));
    EXPECT_EQ(charts(t), QStringList{"A"});
    // While the filter is on, recordCount counts only matching rows.
    EXPECT_EQ(t.recordCount(), 1);
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 3);
}

TEST_P(TcpTableTest, CreateTableFromDefinitionsRefusesBadOnes)
{
    TableDef bad;
    bad.name = QStringLiteral("KVBAD");
    bad.fields = {charField(QStringLiteral("Code"), 5)};
    bad.indexes = {{QStringLiteral("PRIMARY"), QStringLiteral("UPPER(Nope)"), true, false}};
    // An index expression that names an unknown field is refused, and so is one with an unclosed
    // parenthesis. Neither failure leaves a table behind.
    EXPECT_THROW(db().createTable(bad), DataError);
    bad.indexes = {{QStringLiteral("PRIMARY"), QStringLiteral("UPPER(Code"), true, false}};
    EXPECT_THROW(db().createTable(bad), DataError);
    EXPECT_FALSE(db().hasTable(QStringLiteral("KVBAD")));
    EXPECT_THROW(db().createTable(peopleDef()), DataError);   // exists already

    // The catalog is read back by a new connection.
    auto other = openAnother();
    // A fresh connection reads the stored definition back, looked up by file name, and it equals
    // the one used to create the table.
    EXPECT_EQ(other->tableDef(QStringLiteral("kvpat.adt")), peopleDef());
}

TM_ENGINE_TEST_SUITE(TcpTableTest);

} // namespace
