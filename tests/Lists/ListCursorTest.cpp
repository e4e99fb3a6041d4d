/*
 * Checks ListCursor, which reads a table's rows in pages through one index: seek finds the first
 * row at or after a typed key, loads a back page before it and a forward page from it, and
 * fetchForward and fetchBackward add rows at either end while foundRow keeps pointing at the same
 * record. Further tests cover filters with bound values, switching the sort to a column's index,
 * Locate and Locate next, a selection held by key rather than by row position, reading past rows
 * deleted by another connection, and the column layout saved to Settings. Warnings and messages
 * the cursor raises go to the scripted boxes, which a test primes before the call and verifies
 * after.
 */
#include "DataError.h"
#include "Dates.h"
#include "EngineFixture.h"
#include "ListCursor.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "TcpQuery.h"
#include "TestTables.h"
#include "Connection.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// 250 people P000..P249 named Name000..Name249 (so both indexes run alike), every tenth one flagged.
class ListCursorTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db().createTable(peopleDef());
        Transaction tx(db());
        // First Name is "Even" for even i and "Odd" for odd i, Flag is 1 for the 25 rows i = 0,
        // 10, …, 240, and birth is 1950-01-01 plus i days; all 250 inserts commit as one
        // transaction.
        for (int i = 0; i < 250; ++i)
            TcpQuery::exec(db(),
                           QStringLiteral("INSERT INTO KVPAT ([Chart Number], [Last Name], [First Name], [Flag], [Date of Birth]) "
                                          "VALUES (?, ?, ?, ?, ?)"),
                           {Value(chart(i)), Value(QStringLiteral("Name%1").arg(i, 3, 10, QChar(u'0'))),
                            Value(i % 2 ? QStringLiteral("Odd") : QStringLiteral("Even")), Value(i % 10 == 0 ? 1 : 0),
                            Value(QDate(1950, 1, 1).addDays(i))});
        tx.commit();
    }

    static QString chart(int i) { return QStringLiteral("P%1").arg(i, 3, 10, QChar(u'0')); }
    static QString formatBirth(int i) { return formatMdy(QDate(1950, 1, 1).addDays(i)); }

    // Only Chart Number and Last Name name an index, so only they can be sorted; Date of Birth is
    // passed false and starts hidden; Initials has no stored field.
    static ListDefinition people()
    {
        ListDefinition d;
        d.table = QStringLiteral("KVPAT");
        d.window = QStringLiteral("TestList");
        d.grid = QStringLiteral("grdPeople");
        d.keyField = QStringLiteral("Chart Number");
        ListColumn initials = listColumn(QStringLiteral("Initials"), QStringLiteral("Initials"), 50);
        // Worked out from the row itself: "Name001" and "Odd" give "NO".
        initials.compute = [](const ListRow& r) {
            return Value(r.value(QStringLiteral("Last Name")).toString().left(1) + r.value(QStringLiteral("First Name")).toString().left(1));
        };
        d.columns = {
            listColumn(QStringLiteral("Chart Number"), QStringLiteral("Chart"), 70, QStringLiteral("PRIMARY")),
            listColumn(QStringLiteral("Last Name"), QStringLiteral("Last Name"), 120, QStringLiteral("IDXNAME")),
            listColumn(QStringLiteral("First Name"), QStringLiteral("First Name"), 100),
            listColumn(QStringLiteral("Date of Birth"), QStringLiteral("Born"), 80, QString(), false),
            initials,
        };
        return d;
    }

    static QStringList keys(const ListCursor& c)
    {
        QStringList out;
        for (int i = 0; i < c.rowCount(); ++i)
            out << c.row(i).key;
        return out;
    }

    // Both ends are included, so charts(85, 139) is 55 keys.
    static QStringList charts(int from, int to)
    {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << chart(i);
        return out;
    }

    ScriptedMessageBoxes boxes;
};

TEST_P(ListCursorTest, PagesBothWaysAcrossPageEdgesFromWhereTheSeekLanded)
{
    ListCursor c(db(), people(), boxes);
    // 40 rows forward from the found row and 15 back before it.
    c.setPageSizes(40, 15);

    c.seek(QString());
    EXPECT_EQ(keys(c), charts(0, 39));
    EXPECT_TRUE(c.atStart());
    // An empty key starts at the first row, so there is nothing earlier to read.
    EXPECT_EQ(c.fetchBackward(), 0);
    while (c.fetchForward() > 0) {
    }
    EXPECT_TRUE(c.atEnd());
    EXPECT_EQ(keys(c), charts(0, 249));

    // A seek reads the back page before the found row and a page from it on.
    c.seek(QStringLiteral("p100"));
    // Lowercase "p100" still finds P100; with P085..P099 in front the found row is index 15, and
    // the 40 forward rows end at P139.
    EXPECT_EQ(c.foundRow(), 15);
    EXPECT_EQ(keys(c), charts(85, 139));
    EXPECT_FALSE(c.atStart());
    int before = 0;
    // Back reads of 7 run until one returns zero: 85 rows in thirteen calls (12 × 7 + 1), each
    // moving foundRow up by its count until it reaches 100.
    while (int n = c.fetchBackward(7))
        before += n;
    EXPECT_EQ(before, 85);
    EXPECT_EQ(c.foundRow(), 100);
    EXPECT_EQ(c.row(c.foundRow()).key, QStringLiteral("P100"));
    EXPECT_EQ(keys(c), charts(0, 139));

    // Past the last key only the rows before the end come.
    c.seek(QStringLiteral("Q"));
    EXPECT_TRUE(c.atEnd());
    // A miss leaves foundRow one past the last row, and only the 15 back rows P235..P249 are
    // loaded.
    EXPECT_EQ(c.foundRow(), c.rowCount());
    EXPECT_EQ(keys(c), charts(235, 249));

    // Without a back page the found row is the first; the rows before it still come when asked.
    c.setPageSizes(40, 0);
    c.seek(QStringLiteral("P2"));
    // "P2" lands on P200, the first key at or after it, at row 0.
    EXPECT_EQ(c.foundRow(), 0);
    EXPECT_EQ(c.row(0).key, QStringLiteral("P200"));
    // An explicit count reads that many earlier rows, putting P195..P199 in front.
    EXPECT_EQ(c.fetchBackward(5), 5);
    EXPECT_EQ(c.row(0).key, QStringLiteral("P195"));
}

TEST_P(ListCursorTest, SeekMatchesTheLeadingPartOfEachPartOfTheIndex)
{
    TcpQuery::exec(db(), QStringLiteral("INSERT INTO KVPAT ([Chart Number], [Last Name], [First Name]) VALUES (?, ?, ?)"),
                   {Value(QStringLiteral("SMIJO000")), Value(QStringLiteral("Smith")), Value(QStringLiteral("John"))});
    // The two Smiths differ only in case, and Anne is expected before John, so the name order
    // ignores case.
    TcpQuery::exec(db(), QStringLiteral("INSERT INTO KVPAT ([Chart Number], [Last Name], [First Name]) VALUES (?, ?, ?)"),
                   {Value(QStringLiteral("SMIAN000")), Value(QStringLiteral("smith")), Value(QStringLiteral("Anne"))});
    ListCursor c(db(), people(), boxes);
    c.setIndex(QStringLiteral("IDXNAME"));
    struct Case {
        const char* typed;
        const char* found;
    };
    // Typed text splits at the comma into a last-name part and a first-name part, each matched by
    // its beginning: "Smith, J" reaches John, while "smith," with an empty first part stops at
    // Anne; "sn" sorts after every last name, so it finds nothing.
    for (const Case& k : {Case{"name12", "P120"}, Case{"NAME2", "P200"}, Case{"smith", "SMIAN000"},
                          Case{"Smith, J", "SMIJO000"}, Case{"smith,", "SMIAN000"}, Case{"sn", ""}}) {
        c.seek(QString::fromUtf8(k.typed));
        const QString want = QString::fromUtf8(k.found);
        if (want.isEmpty()) {
            // An empty expected key means a miss, which shows as foundRow equal to rowCount.
            EXPECT_EQ(c.foundRow(), c.rowCount()) << k.typed;
        } else {
            ASSERT_LT(c.foundRow(), c.rowCount()) << k.typed;
            EXPECT_EQ(c.row(c.foundRow()).key, want) << k.typed;
        }
    }
    EXPECT_EQ(c.sortField(), QStringLiteral("Last Name"));
}

TEST_P(ListCursorTest, FilterTakesTypedTextAsBoundValuesOnly)
{
    ListCursor c(db(), people(), boxes);
    c.setPageSizes(100, 0);
    // Field names in the filter have no brackets and each ? takes the next value; every multiple
    // of ten is even, so all 25 flagged rows match.
    c.setFilter(QStringLiteral("Flag = ? AND First Name = ?"), {Value(1), Value(QStringLiteral("Even"))});
    c.seek(QString());
    while (c.fetchForward() > 0) {
    }
    QStringList tens;
    for (int i = 0; i < 250; i += 10)
        tens << chart(i);
    EXPECT_EQ(keys(c), tens);
    c.seek(QStringLiteral("P05"));
    EXPECT_EQ(c.row(c.foundRow()).key, QStringLiteral("P050"));

    // Text that would change an expression is only ever a value.
    c.setFilter(QStringLiteral("Last Name = ?"), {Value(QStringLiteral("x' OR 1=1 OR 'a"))});
    c.seek(QString());
    EXPECT_EQ(c.rowCount(), 0);
    // A field may sit inside functions: the upper-cased first six letters equal "NAME24" for
    // Name240..Name249.
    c.setFilter(QStringLiteral("UPPER(LEFT(Last Name, 6)) = ?"), {Value(QStringLiteral("NAME24"))});
    c.seek(QString());
    EXPECT_EQ(keys(c), charts(240, 249));

    // A placeholder without a value, or a value without a placeholder, is a bad filter.
    for (const QList<Value>& params : {QList<Value>{}, QList<Value>{Value(1), Value(2)}}) {
        c.setFilter(QStringLiteral("Flag = ?"), params);
        try {
            c.seek(QString());
            ADD_FAILURE() << "accepted " << params.size() << " values";
        } catch (const DataError& e) {
            EXPECT_EQ(e.code(), DataError::BadFilter);
        }
    }
}

TEST_P(ListCursorTest, SortingSwitchesToTheColumnsIndexAndRefusesOtherColumns)
{
    ListCursor c(db(), people(), boxes);
    c.setPageSizes(30, 5);
    c.seek(QStringLiteral("P120"));
    // First Name and Date of Birth have no index and Initials has no stored field, so each is
    // refused with the same warning.
    for (const char* field : {"First Name", "Initials", "Date of Birth"}) {
        boxes.expectWarning(QStringLiteral("You cannot sort the grid by this field."));
        EXPECT_FALSE(c.sortBy(QString::fromUtf8(field), c.foundRow())) << field;
        boxes.verify();
    }
    EXPECT_EQ(c.index(), QStringLiteral("PRIMARY"));

    // Ordered by name the same record stays current.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [Last Name] = ? WHERE [Chart Number] = ?"),
                   {Value(QStringLiteral("Aardvark")), Value(QStringLiteral("P120"))});
    c.seek(QStringLiteral("P120"));
    ASSERT_TRUE(c.sortBy(QStringLiteral("Last Name"), c.foundRow()));
    EXPECT_EQ(c.index(), QStringLiteral("IDXNAME"));
    EXPECT_EQ(c.sortField(), QStringLiteral("Last Name"));
    EXPECT_EQ(c.row(c.foundRow()).key, QStringLiteral("P120"));
    // With the switch, sortBy keeps the record at the given row current.
    EXPECT_EQ(c.foundRow(), 0);   // Aardvark sorts first: nothing before it
    EXPECT_EQ(c.row(1).key, QStringLiteral("P000"));

    // A window's own refusal text.
    ListDefinition d = people();
    d.sortRefusal = QStringLiteral("The statement lists may not be sorted by this field type");
    ListCursor s(db(), d, boxes);
    boxes.expectWarning(d.sortRefusal);
    // Without a row argument, a column that has no index is still refused, here with the
    // definition's own text.
    EXPECT_FALSE(s.sortBy(QStringLiteral("Initials")));
    boxes.verify();
}

TEST_P(ListCursorTest, SelectionIsKeptByKeyAcrossReReads)
{
    ListCursor c(db(), people(), boxes);
    c.setPageSizes(20, 0);
    c.seek(QString());
    c.setSelected(QStringLiteral("P005"), true);
    c.setSelected(QStringLiteral("P210"), true);   // not read yet
    c.setSelected(QStringLiteral("P007"), true);
    c.setSelected(QStringLiteral("P007"), false);
    c.seek(QStringLiteral("P200"));
    // The seek put P200 at row 0 with no back page; reread(3) reads the rows again and keeps row
    // 3, P203, as the found row.
    c.reread(3);
    EXPECT_EQ(c.row(c.foundRow()).key, QStringLiteral("P203"));
    c.setIndex(QStringLiteral("IDXNAME"));
    // A new index and seek reload every row; the selection survives because it is held by key.
    c.seek(QStringLiteral("Name0"));
    EXPECT_TRUE(c.isSelected(QStringLiteral("P005")));
    EXPECT_TRUE(c.isSelected(QStringLiteral("P210")));
    EXPECT_FALSE(c.isSelected(QStringLiteral("P007")));
    EXPECT_EQ(c.selectedKeys(), (QStringList{QStringLiteral("P005"), QStringLiteral("P210")}));

    // Select All, less one row: every other key of the list, the filter respected.
    c.setFilter(QStringLiteral("Flag = 1"));
    c.seek(QString());
    // Only Flag = 1 rows count, with no placeholder or values; 25 rows match but a page is 20, so
    // selectAll must take keys not yet loaded, and dropping P100 leaves 24.
    c.selectAll();
    c.setSelected(QStringLiteral("P100"), false);
    QStringList want;
    for (int i = 0; i < 250; i += 10)
        if (i != 100)
            want << chart(i);
    EXPECT_EQ(c.selectedKeys(), want);
    EXPECT_FALSE(c.isSelected(QStringLiteral("P100")));
    c.clearSelection();
    EXPECT_FALSE(c.hasSelection());
}

TEST_P(ListCursorTest, LocateAndLocateNextGoOnFromTheCurrentRowWithoutWrapping)
{
    ListCursor c(db(), people(), boxes);
    c.setPageSizes(20, 3);
    c.seek(QString());
    // Within the rows read.
    ASSERT_TRUE(c.locate(QStringLiteral("Last Name"), QStringLiteral("name01"), true, 0));
    EXPECT_EQ(c.row(c.foundRow()).key, QStringLiteral("P010"));
    ASSERT_TRUE(c.locateNext(c.foundRow()));
    EXPECT_EQ(c.row(c.foundRow()).key, QStringLiteral("P011"));
    // The current row itself counts for Locate, not for Locate next.
    ASSERT_TRUE(c.locate(QStringLiteral("Last Name"), QStringLiteral("NAME011"), false, c.foundRow()));
    EXPECT_EQ(c.row(c.foundRow()).key, QStringLiteral("P011"));
    // Far beyond them: one query, and the rows start around the find.
    ASSERT_TRUE(c.locate(QStringLiteral("Last Name"), QStringLiteral("Name24"), true, c.foundRow()));
    EXPECT_EQ(c.row(c.foundRow()).key, QStringLiteral("P240"));
    EXPECT_EQ(c.foundRow(), 3);
    // P240 is the first find; Locate next then finds P241..P249, nine more, before the miss.
    int found = 1;
    boxes.expectInform(ListCursor::NotFoundText);
    while (c.locateNext(c.foundRow()))
        ++found;
    // The miss at the end says so, and the list stays where it was.
    EXPECT_EQ(found, 10);
    EXPECT_EQ(c.row(c.foundRow()).key, QStringLiteral("P249"));
    boxes.verify();

    // Other types: a date, a number; a text that is not a date finds nothing.
    c.seek(QString());
    // A date is searched by its shown text: formatBirth(77) finds P077.
    ASSERT_TRUE(c.locate(QStringLiteral("Date of Birth"), formatBirth(77), false, 0));
    EXPECT_EQ(c.row(c.foundRow()).key, QStringLiteral("P077"));
    boxes.expectInform(ListCursor::NotFoundText);
    EXPECT_FALSE(c.locate(QStringLiteral("Date of Birth"), QStringLiteral("soon"), false, 0));
    boxes.expectInform(ListCursor::NotFoundText);
    // From P077 on, "Name03" could only match Name030..Name039, which lie before it; without
    // wrapping the search misses.
    EXPECT_FALSE(c.locate(QStringLiteral("Last Name"), QStringLiteral("Name03"), true, c.foundRow()));
    boxes.expectWarning(QStringLiteral("You cannot search by this field."));
    // Initials has no stored field, so it gets a warning rather than the not-found message.
    EXPECT_FALSE(c.locate(QStringLiteral("Initials"), QStringLiteral("NE"), true, 0));
    boxes.verify();
}

TEST_P(ListCursorTest, ReadingGoesOnPastRowsDeletedByAnotherWorkstation)
{
    ListCursor c(db(), people(), boxes);
    c.setPageSizes(10, 0);
    c.seek(QStringLiteral("P100"));
    // A second connection deletes the last loaded row P109, the next row P110 and P099 just before
    // the list.
    auto other = openAnother();
    TcpQuery::exec(*other, QStringLiteral("DELETE FROM KVPAT WHERE [Chart Number] IN (?, ?, ?)"),
                   {Value(QStringLiteral("P109")), Value(QStringLiteral("P110")), Value(QStringLiteral("P099"))});
    // The forward read goes on after the vanished P109, skips P110 and brings P111..P120.
    EXPECT_EQ(c.fetchForward(), 10);
    EXPECT_EQ(c.row(10).key, QStringLiteral("P111"));
    // Backward reading skips the deleted P099 the same way, putting P097 and P098 in front.
    EXPECT_EQ(c.fetchBackward(2), 2);
    EXPECT_EQ(c.row(0).key, QStringLiteral("P097"));
}

TEST_P(ListCursorTest, LayoutRoundTripsThroughTheGridDefaultsKey)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    {
        ListCursor c(db(), people(), boxes);
        EXPECT_EQ(c.visibleFields(), (QStringList{"Chart Number", "Last Name", "First Name", "Initials"}));
        EXPECT_EQ(c.hiddenFields(), QStringList{"Date of Birth"});
        // Date of Birth is inserted at position 1; adding a field already shown, or one not in the
        // definition, returns false.
        EXPECT_TRUE(c.addField(QStringLiteral("Date of Birth"), 1));
        EXPECT_FALSE(c.addField(QStringLiteral("Date of Birth")));
        EXPECT_FALSE(c.addField(QStringLiteral("No Such Field")));
        EXPECT_TRUE(c.removeField(QStringLiteral("Initials")));
        // The order is Chart Number, Date of Birth, Last Name, First Name; moving 0 to 3 puts
        // Chart Number last.
        c.moveField(0, 3);
        c.setWidth(QStringLiteral("Last Name"), 155);
        ASSERT_TRUE(c.sortBy(QStringLiteral("Last Name")));
        c.saveLayout(settings);
    }
    // The key joins the definition's window and grid names under Grid Defaults.
    const QString key = QStringLiteral("Grid Defaults\\TestList\\grdPeople");
    EXPECT_EQ(settings.readString(key, QStringLiteral("Column 0 Field")), QStringLiteral("Date of Birth"));
    EXPECT_EQ(settings.readString(key, QStringLiteral("Sort Field")), QStringLiteral("Last Name"));

    ListCursor c(db(), people(), boxes);
    c.loadLayout(settings);
    EXPECT_EQ(c.visibleFields(), (QStringList{"Date of Birth", "Last Name", "First Name", "Chart Number"}));
    EXPECT_EQ(c.width(QStringLiteral("Last Name")), 155);
    // A width never changed keeps the definition's 70, and the saved sort field brings back Last
    // Name's index.
    EXPECT_EQ(c.width(QStringLiteral("Chart Number")), 70);
    EXPECT_EQ(c.index(), QStringLiteral("IDXNAME"));
    // One column always stays.
    for (const QString& f : QStringList{"Date of Birth", "Last Name", "First Name"})
        EXPECT_TRUE(c.removeField(f));
    EXPECT_FALSE(c.removeField(QStringLiteral("Chart Number")));

    // A layout naming columns the window no longer has keeps the ones it knows.
    settings.writeString(key, QStringLiteral("Column 0 Field"), QStringLiteral("Gone"));
    ListCursor d(db(), people(), boxes);
    d.loadLayout(settings);
    // The saved order was Date of Birth, Last Name, First Name, Chart Number; "Gone" replaces the
    // first and is dropped, the rest keep their order.
    EXPECT_EQ(d.visibleFields(), (QStringList{"Last Name", "First Name", "Chart Number"}));
}

TEST_P(ListCursorTest, ValuesShowInTheListsFormats)
{
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [Patient_Remainder_Balance] = ?, [Inactive] = ? WHERE [Chart Number] = ?"),
                   {Value(12.5), Value(true), Value(QStringLiteral("P001"))});
    ListDefinition d = people();
    d.columns << listColumn(QStringLiteral("Patient_Remainder_Balance"), QStringLiteral("Remainder"), 80);
    d.inactiveField = QStringLiteral("Inactive");
    ListCursor c(db(), d, boxes);
    c.seek(QStringLiteral("P001"));
    const ListRow& r = c.row(c.foundRow());
    // Money shows with two decimals and is right-aligned.
    EXPECT_EQ(c.text(r, *d.column(QStringLiteral("Patient_Remainder_Balance"))), QStringLiteral("12.50"));
    EXPECT_TRUE(c.rightAligned(*d.column(QStringLiteral("Patient_Remainder_Balance"))));
    // P001 was born 1950-01-02, shown month first without leading zeros.
    EXPECT_EQ(c.text(r, *d.column(QStringLiteral("Date of Birth"))), QStringLiteral("1/2/1950"));
    EXPECT_EQ(c.text(r, *d.column(QStringLiteral("Initials"))), QStringLiteral("NO"));
    EXPECT_TRUE(c.inactive(r));
    // P002, the next row, has no Inactive value set.
    EXPECT_FALSE(c.inactive(c.row(c.foundRow() + 1)));
    // Flag is not a column of the list, so reading it from a row throws DataError.
    EXPECT_THROW(r.value(QStringLiteral("Flag")), DataError);
}

} // namespace

TM_ENGINE_TEST_SUITE(ListCursorTest);
