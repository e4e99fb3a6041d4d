/*
 * Tests the practice database's stored procedures by calling them through EXECUTE PROCEDURE and
 * checking both the rows they return and the tables they change. The fixture creates a practice
 * with a fixed set of tables, and its helpers seed claims, transactions and settings and read
 * values back typed as the procedures store them. Each test seeds rows, runs one procedure under
 * different arguments or settings, and then compares the result rows and the remaining keys. The
 * suite is parameterized, and TM_ENGINE_TEST_SUITE instantiates it, so every TEST_P here runs once
 * for each parameter it supplies.
 */
#include "DataError.h"
#include "PracticeProcedures.h"
#include "SchemaTestSupport.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <gtest/gtest.h>

namespace {

using Rows = QList<QList<Value>>;

// The single row a procedure returns when it finishes, compared whole against its result.
const Rows successful{{0, "Successful"}};

// Fixture that gives each test a fresh practice plus shorthand for the inserts and reads the
// procedure tests repeat.
class PracticeProceduresTest : public PracticeTest
{
protected:
    // The base SetUp may mark the test as skipped, and the early return keeps the practice from
    // being created then. Only the listed tables exist, which is why a call naming KVRUL later
    // fails with UnknownTable.
    void SetUp() override
    {
        PracticeTest::SetUp();
        if (IsSkipped())
            return;
        createPractice({"KVPAT", "KVCAS", "KVTRN", "KVCLA", "KVCLM", "KVCLD", "KVCLC", "KVPRS", "KVTRB", "KVTRC",
                        "KVCLB", "KVPRN", "KVERA", "KVKEY", "KVMUL", "KVAUDIT"});
    }

    // By default amount, first date of service and primary billing date are null, and the claim
    // statuses are "1", "" and "". The cleanup test passes "6" for all three statuses to mark a
    // finished claim.
    void addClaim(int claim, Value amount = {}, Value firstDate = {}, const char* status1 = "1",
                  const char* status2 = "", const char* status3 = "", Value billed = {})
    {
        exec(QStringLiteral("INSERT INTO KVCLA ([Claim Number], [Amount], [First Date of Service], [Claim Status 1], "
                            "[Claim Status 2], [Claim Status 3], [Primary Billing Date]) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {claim, amount, firstDate, status1, status2, status3, billed});
    }
    // Every transaction goes to chart SMIJO000, case 1, type "A"; only the claim, amount and start
    // date vary between calls.
    void addTransaction(int claim, double amount, QDate from)
    {
        exec(QStringLiteral("INSERT INTO KVTRN ([Chart Number], [Case Number], [Claim Number], [Amount], [Date From], "
                            "[Transaction Type]) VALUES (?, ?, ?, ?, ?, ?)"),
             {"SMIJO000", 1, claim, amount, from, "A"});
    }
    // Read as Money so the result compares equal to money(); a null amount comes back as an empty
    // Value.
    Value amountOf(int claim)
    {
        return scalarAs(FieldType::Money, QStringLiteral("SELECT [Amount] FROM KVCLA WHERE [Claim Number] = ?"), {claim});
    }
    Value firstDateOf(int claim)
    {
        return scalarAs(FieldType::TimeStamp,
                        QStringLiteral("SELECT [First Date of Service] FROM KVCLA WHERE [Claim Number] = ?"), {claim});
    }
    // Deleting first leaves at most one row per setting. A null value leaves the setting absent,
    // which the procedures read as their default.
    void setSetting(int id, const char* value)
    {
        exec(QStringLiteral("DELETE FROM KVPRS WHERE [Setting ID] = ?"), {id});
        if (value)
            exec(QStringLiteral("INSERT INTO KVPRS ([Setting ID], [Context], [Value]) VALUES (?, ?, ?)"), {id, 0, value});
    }
    // Collects the first column of each row as text, in the order the query returns them, so
    // callers expecting several keys sort in SQL.
    QStringList keysOf(const QString& sql)
    {
        QStringList out;
        for (const QList<Value>& r : rows(sql))
            out << r.value(0).toString();
        return out;
    }
    // The error a call raises, and that it raises one.
    int errorOf(const QString& sql, const QList<Value>& params = {})
    {
        try {
            rows(sql, params);
        } catch (const DataError& e) {
            return e.code();
        }
        // Without an error the test fails here, and the 0 returned also fails any comparison with
        // a real error code.
        ADD_FAILURE() << "no error from " << sql.toStdString();
        return 0;
    }
};

// Builds a Money value from decimal text so expectations compare directly with amountOf.
Value money(const char* amount) { return Value(*Currency::parse(QString::fromLatin1(amount))); }
// A midnight timestamp, which is what firstDateOf returns for a transaction dated with a QDate
// only.
Value day(int y, int m, int d) { return Value(QDateTime(QDate(y, m, d), QTime(0, 0))); }

// SP_SETAMOUNTANDFDOS takes a claim and an operation: operation 1 with claim 0 fills only empty
// amounts and dates, operation 0 for one claim recomputes just that claim, and another operation
// with claim 0 recomputes claim 2 too.
TEST_P(PracticeProceduresTest, AmountAndFirstDateOfServiceFollowTheOperation)
{
    addClaim(1);
    addTransaction(1, 10.125, QDate(2026, 3, 5));
    addTransaction(1, 5.0, QDate(2026, 3, 1));
    addClaim(2, money("99.99"));
    addTransaction(2, 20.0, QDate(2026, 4, 1));
    addClaim(3);
    addClaim(4);
    addTransaction(4, -10.005, QDate(2026, 5, 1));

    // 1: only what is missing.
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(0, 1);")), Rows());
    // 10.125 + 5.0 = 15.125, rounded to 15.13; the first date of service is the earliest
    // transaction date.
    EXPECT_EQ(amountOf(1), money("15.13"));       // a positive half cent rounds up
    EXPECT_EQ(firstDateOf(1), day(2026, 3, 1));
    EXPECT_EQ(amountOf(2), money("99.99"));       // kept although its transactions say otherwise
    EXPECT_EQ(firstDateOf(2), day(2026, 4, 1));
    EXPECT_EQ(amountOf(3), Value());              // no transactions: stays empty
    EXPECT_EQ(firstDateOf(3), Value());
    // -10.005 rounds to -10.00 rather than away from zero to -10.01.
    EXPECT_EQ(amountOf(4), money("-10.00"));      // a negative half cent goes to the even cent

    // Later changes reach a claim only through operation 0 for it, or any other operation.
    addTransaction(1, 1.0, QDate(2026, 2, 1));
    // Operation 1 again only fills gaps, so the new 1.00 transaction does not reach claim 1's
    // existing amount.
    rows(QStringLiteral("EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(0, 1)"));
    EXPECT_EQ(amountOf(1), money("15.13"));
    // Claim 1 with operation 0 recomputes: 1.0 + 10.125 + 5.0 = 16.125 gives 16.13, and the new
    // 2/1 transaction becomes the first date.
    rows(QStringLiteral("EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(?, ?)"), {1, 0});
    EXPECT_EQ(amountOf(1), money("16.13"));
    EXPECT_EQ(firstDateOf(1), day(2026, 2, 1));
    // The previous call named claim 1, so claim 2 keeps its stored 99.99.
    EXPECT_EQ(amountOf(2), money("99.99"));
    // Operation 7 for all claims overwrites claim 2's 99.99 with the 20.00 its one transaction
    // gives.
    rows(QStringLiteral("EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(0, 7)"));
    EXPECT_EQ(amountOf(2), money("20.00"));

    // A claim without transactions loses what it had.
    exec(QStringLiteral("UPDATE KVCLA SET [Amount] = ?, [First Date of Service] = ? WHERE [Claim Number] = ?"),
         {money("5.00"), day(2026, 1, 1), 3});
    // Operation 0 for claim 3 clears both fields because no transaction backs them.
    rows(QStringLiteral("EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(3, 0)"));
    EXPECT_EQ(amountOf(3), Value());
    EXPECT_EQ(firstDateOf(3), Value());
}

// sp_DeleteClaims removes a claim's rows from KVCLM and KVCLD and reports the outcome as result
// rows.
TEST_P(PracticeProceduresTest, DeleteClaimsRemovesMappingAndDetailOfOneClaim)
{
    for (int claim : {7, 8}) {
        exec(QStringLiteral("INSERT INTO KVCLM ([Claim ID], [File Name ID]) VALUES (?, ?)"), {claim, "f"});
        exec(QStringLiteral("INSERT INTO KVCLD ([Unique ID], [Claim ID]) VALUES (?, ?)"), {QString::number(claim), claim});
    }
    // Only claim 7's mapping and detail rows go; claim 8's remain in both tables.
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE sp_DeleteClaims(7)")), successful);
    EXPECT_EQ(keysOf(QStringLiteral("SELECT [Claim ID] FROM KVCLM")), QStringList{"8"});
    EXPECT_EQ(keysOf(QStringLiteral("SELECT [Claim ID] FROM KVCLD")), QStringList{"8"});

    // A NULL claim is accepted, deletes nothing and still reports success.
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE sp_DeleteClaims(NULL)")), successful);
    EXPECT_EQ(count(QStringLiteral("KVCLM")), 1);

    // A failing step undoes the steps before it and is reported ahead of the closing row.
    db().dropTable(QStringLiteral("KVCLD"));
    // With KVCLD gone the detail step fails, giving an error row with a nonzero code and a
    // message, followed by the usual success row.
    const Rows result = rows(QStringLiteral("EXECUTE PROCEDURE sp_DeleteClaims(8)"));
    ASSERT_EQ(result.size(), 2);
    EXPECT_NE(result[0][0].toInt(), 0);
    EXPECT_EQ(result[0][1], Value("An Error occured in Claims Managment Delete Claims while deleting Claims detail information"));
    EXPECT_EQ(result[1], successful[0]);
    // Claim 8's KVCLM row is still there, so its mapping delete did not stay.
    EXPECT_EQ(count(QStringLiteral("KVCLM")), 1);
}

TEST_P(PracticeProceduresTest, ClaimsCleanupRemovesOldFinishedClaimDataOnly)
{
    // Now is 12/12/2026 09:30; 90 days back is 09/13/2026 09:30.
    addClaim(1, {}, {}, "6", "6", "6", QDate(2026, 9, 13));   // billed before the cut-off
    // Billed 9/14 at midnight, later than the 9/13 09:30 cut-off, whereas claim 1's 9/13 midnight
    // is earlier.
    addClaim(2, {}, {}, "6", "6", "6", QDate(2026, 9, 14));   // after it
    addClaim(3, {}, {}, "6", "6", "2", QDate(2026, 1, 1));    // one payer not done
    addClaim(4, {}, {}, "6", "6", "6");                       // never billed: counts as now
    // Each claim gets a KVCLM row so the rows left show which claims the cleanup took.
    for (int claim = 1; claim <= 4; ++claim)
        exec(QStringLiteral("INSERT INTO KVCLM ([Claim ID]) VALUES (?)"), {claim});
    // Change X was processed one minute before the cut-off, Y one minute after, and Z never; each
    // also gets one KVCLD detail row keyed by its Change ID.
    const std::pair<const char*, Value> changes[] = {
        {"X", QDateTime(QDate(2026, 9, 13), QTime(9, 29))},
        {"Y", QDateTime(QDate(2026, 9, 13), QTime(9, 31))},
        {"Z", Value()},
    };
    for (const auto& [id, processed] : changes) {
        exec(QStringLiteral("INSERT INTO KVCLC ([Change ID], [Date Processed]) VALUES (?, ?)"), {id, processed});
        exec(QStringLiteral("INSERT INTO KVCLD ([Unique ID], [Change ID]) VALUES (?, ?)"),
             {QString::fromLatin1(id) + u'1', id});
    }

    // Off, or no days: nothing goes.
    setSetting(40, "0");
    // Setting 40 set to "0" switches the cleanup off.
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE sp_ClaimsManagementClaimsCleanup()")), successful);
    setSetting(40, nullptr);
    // With setting 40 absent, setting 41 holds the days; "0" days deletes nothing either.
    setSetting(41, "0");
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE sp_ClaimsManagementClaimsCleanup()")), successful);
    // 4 KVCLM rows + 3 KVCLC + 3 KVCLD = 10, so nothing was removed.
    EXPECT_EQ(count(QStringLiteral("KVCLM")) + count(QStringLiteral("KVCLC")) + count(QStringLiteral("KVCLD")), 10);

    setSetting(41, nullptr);   // missing rows: on, 90 days
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE sp_ClaimsManagementClaimsCleanup()")), successful);
    // Only claim 1 goes: all three statuses are 6 and it was billed before the cut-off. Claim 3
    // has an unfinished status and claim 4 was never billed.
    EXPECT_EQ(keysOf(QStringLiteral("SELECT [Claim ID] FROM KVCLM ORDER BY [Claim ID]")), (QStringList{"2", "3", "4"}));
    // X, processed before the cut-off, loses both its change row and its detail; Z, never
    // processed, stays.
    EXPECT_EQ(keysOf(QStringLiteral("SELECT [Change ID] FROM KVCLC ORDER BY [Change ID]")), (QStringList{"Y", "Z"}));
    EXPECT_EQ(keysOf(QStringLiteral("SELECT [Change ID] FROM KVCLD ORDER BY [Change ID]")), (QStringList{"Y", "Z"}));
    // The cleanup leaves the claims themselves in KVCLA.
    EXPECT_EQ(count(QStringLiteral("KVCLA")), 4);
}

TEST_P(PracticeProceduresTest, TransmissionCleanupRemovesOldBatchesRunsAndRemittances)
{
    // 60 days back from 12/12/2026 09:30 is 10/13/2026 09:30.
    const QDateTime old(QDate(2026, 10, 1), QTime(8, 0));
    const QDateTime recent(QDate(2026, 11, 1), QTime(8, 0));
    // Batch B1 started before the cut-off, B2 after it, and B3 has no start time; each gets one
    // component row in KVTRC.
    const std::pair<const char*, Value> batches[] = {{"B1", old}, {"B2", recent}, {"B3", Value()}};
    for (const auto& [id, start] : batches) {
        exec(QStringLiteral("INSERT INTO KVTRB ([Transmission Batch ID], [Start Time]) VALUES (?, ?)"), {id, start});
        exec(QStringLiteral("INSERT INTO KVTRC ([Transmission Component ID], [Transmission Batch ID]) VALUES (?, ?)"),
             {QString::fromLatin1(id) + u'c', id});
    }
    struct Run {
        const char* id;
        QDateTime date;
        int method, status;
    };
    // Only R1 is old with method 10 and status 1; R2 differs by method, R3 by status, and R4 is
    // recent. Each run also gets a KVCLB row.
    const Run runs[] = {{"R1", old, 10, 1}, {"R2", old, 0, 1}, {"R3", old, 10, 2}, {"R4", recent, 10, 1}};
    for (const Run& r : runs) {
        exec(QStringLiteral("INSERT INTO KVPRN ([Run ID], [Date Run], [Method], [Run Status]) VALUES (?, ?, ?, ?)"),
             {r.id, r.date, r.method, r.status});
        exec(QStringLiteral("INSERT INTO KVCLB ([Run ID]) VALUES (?)"), {r.id});
    }
    // Remittances are (id, date posted, status): only 1 is both old and status 1.
    const std::tuple<int, QDateTime, int> remits[] = {{1, old, 1}, {2, old, 0}, {3, recent, 1}};
    for (const auto& [id, posted, status] : remits)
        exec(QStringLiteral("INSERT INTO KVERA ([Unique ID], [Date Posted], [Status]) VALUES (?, ?, ?)"), {id, posted, status});

    // On with no days stops before anything; off deletes nothing.
    setSetting(38, nullptr);
    setSetting(39, "0");
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE sp_ClaimsManagementTransmissionCleanup()")),
              (Rows{{1, "No setting days configured"}}));
    // Setting 38 at "0" turns it off: success, and nothing is deleted.
    setSetting(38, "0");
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE sp_ClaimsManagementTransmissionCleanup()")), successful);
    // 3 batches + 4 runs + 3 remittances = 10 rows still present.
    EXPECT_EQ(count(QStringLiteral("KVTRB")) + count(QStringLiteral("KVPRN")) + count(QStringLiteral("KVERA")), 10);

    setSetting(38, "1");
    setSetting(39, "60");
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE sp_ClaimsManagementTransmissionCleanup()")), successful);
    // B1 goes along with its component; B3, with no start time, stays.
    EXPECT_EQ(keysOf(QStringLiteral("SELECT [Transmission Batch ID] FROM KVTRB ORDER BY 1")), (QStringList{"B2", "B3"}));
    EXPECT_EQ(keysOf(QStringLiteral("SELECT [Transmission Batch ID] FROM KVTRC ORDER BY 1")), (QStringList{"B2", "B3"}));
    EXPECT_EQ(keysOf(QStringLiteral("SELECT [Run ID] FROM KVPRN ORDER BY 1")), (QStringList{"R2", "R3", "R4"}));
    EXPECT_EQ(keysOf(QStringLiteral("SELECT [Run ID] FROM KVCLB ORDER BY 1")), (QStringList{"R2", "R3", "R4"}));
    EXPECT_EQ(keysOf(QStringLiteral("SELECT [Unique ID] FROM KVERA ORDER BY 1")), (QStringList{"2", "3"}));
}

// SP_NextPrimaryKey reserves a block of the given size from a counter kept per application ID and
// returns the first and last key of that block.
TEST_P(PracticeProceduresTest, NextPrimaryKeyHandsOutBlocksPerApplication)
{
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE SP_NextPrimaryKey(10, 'Billing')")), (Rows{{1, 10}}));
    // The ID matches regardless of case, so BILLING continues Billing's counter at 11 and ends at
    // 11 + 5 - 1 = 15, while LAB starts its own counter at 1.
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE SP_NextPrimaryKey(?, ?)"), {5, "BILLING"}), (Rows{{11, 15}}));
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE SP_NextPrimaryKey(3, 'LAB')")), (Rows{{1, 3}}));
    // Another workstation continues where this one stopped.
    auto other = openAnother();
    // A second connection reads the result columns FirstKey and LastKey by name and continues the
    // shared counter at 16.
    TcpQuery q(*other);
    q.setSql(QStringLiteral("EXECUTE PROCEDURE SP_NextPrimaryKey(2, 'billing')"));
    q.open();
    EXPECT_EQ(q.value(QStringLiteral("FirstKey")), Value(16));
    EXPECT_EQ(q.value(QStringLiteral("LastKey")), Value(17));

    // A block that would run past the largest key is refused and leaves the counter as it was.
    exec(QStringLiteral("UPDATE KVKEY SET [Next Key] = ? WHERE [App ID] = ?"), {2147483600, "LAB"});
    // 2147483600 + 100 would pass 2147483647, the largest 32-bit int, so the call fails with
    // EngineError.
    EXPECT_EQ(errorOf(QStringLiteral("EXECUTE PROCEDURE SP_NextPrimaryKey(100, 'LAB')")), DataError::EngineError);
    // A one-key block still starts at 2147483600, which shows the refused call left the counter
    // unchanged.
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE SP_NextPrimaryKey(1, 'LAB')")), (Rows{{2147483600, 2147483600}}));
}

TEST_P(PracticeProceduresTest, KstarBosInsertsOrUpdatesByTheTableKey)
{
    const QString call = QStringLiteral("EXECUTE PROCEDURE KSTAR_BOS(?, ?, ?)");
    // KSTAR_BOS takes name=value lines and a table given either as a file name or a bare name; an
    // unknown Code is inserted.
    EXPECT_EQ(rows(call, {1, "Code=OFFICE0000\nDescription=Office visit\nLink Code 1=99213\n", "kvmul.adt"}),
              (Rows{{"Inserted"}}));
    // The key matches regardless of case, CRLF line ends are accepted, a literal \n in a value
    // becomes a newline, and an empty value stores null.
    EXPECT_EQ(rows(call, {1, "Code=office0000\r\nDescription=Office\\nvisit\r\nLink Code 1=", "KVMUL"}),
              (Rows{{"Updated"}}));
    TcpTable mul(db());
    mul.setTableName(QStringLiteral("KVMUL"));
    mul.open();
    // A single record shows the second call updated rather than inserted.
    EXPECT_EQ(mul.recordCount(), 1);
    mul.first();
    // The update leaves the stored key as the insert spelled it.
    EXPECT_EQ(mul.value(QStringLiteral("Code")), Value("OFFICE0000"));
    EXPECT_EQ(mul.value(QStringLiteral("Description")), Value("Office\nvisit"));
    EXPECT_TRUE(mul["Link Code 1"].isNull());
    // Date Modified is set by the procedure although no call gave it.
    EXPECT_FALSE(mul["Date Modified"].isNull());

    // A case is numbered by the database; with its number it is updated.
    const Rows inserted = rows(call, {1, "Chart Number=SMIJO000\nDescription=Back pain\nCash Case=F", "KVCAS"});
    // Without a Case Number the database assigns one, and the reply is "Inserted" followed by that
    // number.
    ASSERT_EQ(inserted.size(), 1);
    // The text after the first space is the assigned case number.
    const QString number = inserted[0][0].toString().section(u' ', 1);
    EXPECT_EQ(inserted[0][0].toString(), QStringLiteral("Inserted ") + number);
    // Giving that number updates the same case, and the reply carries the number after "Updated".
    EXPECT_EQ(rows(call, {1, QStringLiteral("Chart Number=SMIJO000\nCase Number=%1\nCash Case=T").arg(number), "KVCAS"}),
              (Rows{{QStringLiteral("Updated ") + number}}));
    // The text T is stored as a logical true.
    EXPECT_EQ(scalarAs(FieldType::Logical, QStringLiteral("SELECT [Cash Case] FROM KVCAS")), Value(true));
}

// Every malformed call must fail with its own DataError code and leave the seeded data as it was.
TEST_P(PracticeProceduresTest, BadCallsAreRefusedAndChangeNothing)
{
    // The 2.00 transaction disagrees with the 1.00 amount, so any SP_SETAMOUNTANDFDOS call that
    // ran would show.
    addClaim(1, money("1.00"));
    addTransaction(1, 2.0, QDate(2026, 1, 1));
    rows(QStringLiteral("EXECUTE PROCEDURE KSTAR_BOS(1, 'Code=A1\nDescription=First', 'KVMUL')"));

    struct Case {
        const char* sql;
        int error;
    };
    // Wrong argument counts or types, a fractional or NULL number, an empty block or an
    // application ID of 11 characters fail; KSTAR_BOS also refuses unknown or unlisted tables,
    // unknown field names, a key given twice, a missing key, a line without '=', a non-logical
    // Inactive, a value too wide, an unknown case number, a case without a chart, KVAUDIT, and
    // empty text.
    const Case cases[] = {
        {"EXECUTE PROCEDURE sp_NoSuchThing()", DataError::UnknownProcedure},
        {"EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(1)", DataError::BadArguments},
        {"EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS('one', 0)", DataError::BadArguments},
        {"EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(1, NULL)", DataError::BadArguments},
        {"EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(1.5, 0)", DataError::BadArguments},
        {"EXECUTE PROCEDURE sp_DeleteClaims(1, 2)", DataError::BadArguments},
        {"EXECUTE PROCEDURE sp_ClaimsManagementClaimsCleanup(1)", DataError::BadArguments},
        {"EXECUTE PROCEDURE SP_NextPrimaryKey(0, 'A')", DataError::BadArguments},
        {"EXECUTE PROCEDURE SP_NextPrimaryKey(1, '')", DataError::BadArguments},
        {"EXECUTE PROCEDURE SP_NextPrimaryKey(1, 'ELEVENCHARS')", DataError::BadArguments},
        {"EXECUTE PROCEDURE sp_DisableTriggers('KVNOPE')", DataError::UnknownTable},
        {"EXECUTE PROCEDURE KSTAR_BOS(NULL, 'Code=B', 'KVMUL')", DataError::BadArguments},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Code=B', 'KVNOPE')", DataError::UnknownTable},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Code=B', 'KVDBLIST')", DataError::UnknownTable},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Code=B', 'KVRUL')", DataError::UnknownTable},   // not in this practice
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Code=A1\nColour=red', 'KVMUL')", DataError::UnknownField},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Code=A1\nDescription] = 1; DROP TABLE KVMUL; --=x', 'KVMUL')",
         DataError::UnknownField},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Code=A1\nDescription=Changed\nCode=A2', 'KVMUL')", DataError::BadArguments},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Description=No key', 'KVMUL')", DataError::BadArguments},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Code=A1\nDescription', 'KVMUL')", DataError::BadArguments},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Code=A1\nInactive=maybe', 'KVMUL')", DataError::BadArguments},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Code=A1\nDescription=Changed\nLink Code 1=ELEVENCHARS', 'KVMUL')",
         DataError::ValueTooWide},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Chart Number=SMIJO000\nCase Number=999\nCash Case=F', 'KVCAS')",
         DataError::BadArguments},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Case Number=5\nCash Case=F', 'KVCAS')", DataError::BadArguments},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, 'Table Name=KVPAT', 'KVAUDIT')", DataError::BadArguments},
        {"EXECUTE PROCEDURE KSTAR_BOS(1, '', 'KVMUL')", DataError::BadArguments},
    };
    // The trailing SQL is printed with any mismatch, naming the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(QString::fromUtf8(c.sql)), c.error) << c.sql;

    // The amount is still the seeded 1.00.
    EXPECT_EQ(amountOf(1), money("1.00"));
    // The KVMUL row has neither Description "Changed" nor a Link Code, so calls that failed
    // partway changed no field.
    EXPECT_EQ(rows(QStringLiteral("SELECT [Code], [Description], [Link Code 1], [Inactive] FROM KVMUL")),
              (Rows{{"A1", "First", Value(), false}}));
    EXPECT_EQ(count(QStringLiteral("KVCAS")), 0);
    // Refused key requests leave KVKEY without any counter row.
    EXPECT_EQ(count(QStringLiteral("KVKEY")), 0);
}

// sp_DisableTriggers and sp_EnableTriggers switch off and on the UPDATE auditing of one table,
// named either bare or as a file name.
TEST_P(PracticeProceduresTest, TriggerSwitchesSilenceTheAuditOfOneTable)
{
    // The insert comes before the switch; only UPDATE events are counted, so any audit of the
    // insert is left out.
    exec(QStringLiteral("INSERT INTO KVPAT ([Chart Number], [Last Name], [EntityType]) VALUES (?, ?, ?)"),
         {"SMIJO000", "Smith", 1});
    const QString changes = QStringLiteral("SELECT COUNT(*) FROM KVAUDIT WHERE [Event] = 'UPDATE'");
    rows(QStringLiteral("EXECUTE PROCEDURE sp_DisableTriggers('KVPAT')"));
    exec(QStringLiteral("UPDATE KVPAT SET [Last Name] = ?"), {"Smyth"});
    // No UPDATE event was logged while the triggers were off.
    EXPECT_EQ(scalar(changes).toInt(), 0);
    rows(QStringLiteral("EXECUTE PROCEDURE sp_EnableTriggers('kvpat.adt')"));
    exec(QStringLiteral("UPDATE KVPAT SET [Last Name] = ?"), {"Smith"});
    EXPECT_EQ(scalar(changes).toInt(), 1);
    // Both switches are in the log too.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM KVAUDIT WHERE [Event] IN ('OFF', 'ON')")).toInt(), 2);
}

// Instantiates the parameterized tests above; without it no TEST_P in this file runs.
TM_ENGINE_TEST_SUITE(PracticeProceduresTest);

} // namespace
