/*
 * Tests the services that sit on top of the data engines: the record checksum, saved field
 * defaults, audit triggers and their append-only log, procedures called through EXECUTE PROCEDURE,
 * bound query values, a lost server connection, SQLite hot-journal recovery, and the server-type
 * and data-not-found helpers used when connecting. The parameterised LayerServicesTest fixture
 * creates peopleDef() (KVPAT) and chargesDef() on each engine. Each test drives TcpTable, TcpQuery
 * or the service object on that connection, then reads the result back with plain SQL. The plain
 * TEST cases need no fixture.
 */
#include "AuditTriggers.h"
#include "Checksum.h"
#include "Connection.h"
#include "DataConnector.h"
#include "DataError.h"
#include "EngineFixture.h"
#include "FieldDefaults.h"
#include "ScriptedMessageBoxes.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TestTables.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(RecordChecksum, IsTheFirstTwentyBase64CharactersOfMd5)
{
    // The expected value is built here without the code under test: MD5 over the chart number,
    // last name and third value joined with no separator, then Base64, then cut to 20 characters.
    const QByteArray md5 = QCryptographicHash::hash("SMIJO000Smith1", QCryptographicHash::Md5);
    const QString expected = QString::fromLatin1(md5.toBase64()).left(20);
    EXPECT_EQ(recordChecksum(QStringLiteral("SMIJO000"), QStringLiteral("Smith"), QStringLiteral("1")), expected);
    EXPECT_EQ(expected.size(), 20);
    // Trailing spaces on the last name are dropped before hashing, so 'Smith   ' gives the same
    // checksum as 'Smith'.
    EXPECT_EQ(recordChecksum(QStringLiteral("SMIJO000"), QStringLiteral("Smith   "), QStringLiteral("1")), expected);
}

class LayerServicesTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // When the base fixture skipped this engine there is no usable connection, so table
        // creation must not run.
        if (IsSkipped())
            return;
        db().createTable(peopleDef());
        db().createTable(chargesDef());
    }
};

// Every field set on the posted row is a candidate, but the expected KVDEF list leaves out the
// chart number, SSN, both balances and also Date of Birth. It keeps EntityType and Patient Type,
// which were filled by column defaults on append.
TEST_P(LayerServicesTest, SavedDefaultsNeverHoldTheChartNumberSsnOrBalances)
{
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVPAT"));
    t.open();
    t.append();
    t["Chart Number"].setValue(QStringLiteral("SMIJO000"));
    t["Last Name"].setValue(QStringLiteral("Smith"));
    t["Social Security Number"].setValue(QStringLiteral("123-45-6789"));
    t["Patient Reference Balance"].setValue(12.5);
    t["Patient_Remainder_Balance"].setValue(7.25);
    t["Date of Birth"].setValue(QDate(1970, 1, 1));
    t["Flag"].setValue(3);
    t["Inactive"].setValue(true);
    t.post();

    ScriptedMessageBoxes boxes;
    boxes.expectAsk(QStringLiteral("Are you sure you want to save these fields as defaults for all new records?"),
                    MessageBoxes::No);
    t.saveDefaults(boxes);
    // Answering No must not even create KVDEF, so the table first appears on a confirmed save.
    EXPECT_FALSE(db().hasTable(QStringLiteral("KVDEF")));   // No: nothing saved

    boxes.expectAsk(QStringLiteral("Are you sure you want to save these fields as defaults for all new records?"),
                    MessageBoxes::Yes);
    t.saveDefaults(boxes);
    QStringList saved;
    TcpQuery q(db());
    q.setSql(QStringLiteral("SELECT [Field] FROM KVDEF WHERE [Table] = ? ORDER BY [Field]"));
    q.addParam(QStringLiteral("KVPAT"));
    for (q.open(); !q.eof(); q.next())
        saved << q.value(0).toString();
    // Rows come back ordered by field name, which is why the expected list is alphabetical.
    EXPECT_EQ(saved, (QStringList{"EntityType", "Flag", "Inactive", "Last Name", "Patient Type"}));

    t.append();
    // Loading onto a freshly appended row restores the saved values and leaves the excluded fields
    // null.
    t.loadDefaults();
    EXPECT_EQ(t["Last Name"].asString(), QStringLiteral("Smith"));
    EXPECT_EQ(t["Flag"].asInteger(), 3);
    EXPECT_TRUE(t["Inactive"].asBoolean());
    EXPECT_TRUE(t["Chart Number"].isNull());
    EXPECT_TRUE(t["Social Security Number"].isNull());
    EXPECT_TRUE(t["Patient Reference Balance"].isNull());
    // Cancel drops the appended row, so first() below lands on the original record again.
    t.cancel();

    // A field emptied before saving loses its default.
    t.first();
    t.edit();
    t["Flag"].clear();
    t.post();
    boxes.expectAsk(QStringLiteral("Are you sure you want to save these fields as defaults for all new records?"),
                    MessageBoxes::Yes);
    t.saveDefaults(boxes);
    // Saving again with Flag cleared deletes its KVDEF row rather than storing an empty default.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVDEF WHERE [Field] = 'Flag'")).toInt(), 0);

    boxes.expectInform(QStringLiteral("Default values have been removed."));
    // Removal only informs, with no question asked, and afterwards KVDEF has no rows at all.
    t.removeDefaults(boxes);
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVDEF")).toInt(), 0);
}

TEST_P(LayerServicesTest, AuditTriggersAreRepairedAndRecordChanges)
{
    AuditTriggers audit(db());
    audit.create(QStringLiteral("KVPATUPDATE_AUDIT"), QStringLiteral("KVTRN"), QStringLiteral("UPDATE"));
    // The trigger made on the wrong table (KVPATUPDATE_AUDIT attached to KVTRN) is dropped first.
    // Then the update and delete triggers for KVPAT and KVTRN are created, in the order listed. A
    // second check finds nothing left to create.
    const AuditTriggers::Report report = audit.check();
    EXPECT_EQ(report.dropped, QStringList{"KVPATUPDATE_AUDIT"});
    EXPECT_EQ(report.created, (QStringList{"KVPATUPDATE_AUDIT", "KVPATDELETE_AUDIT", "KVTRNUPDATE_AUDIT",
                                           "KVTRNDELETE_AUDIT"}));
    EXPECT_EQ(audit.find(QStringLiteral("KVPATUPDATE_AUDIT")).table, QStringLiteral("KVPAT"));
    EXPECT_TRUE(audit.check().created.isEmpty());   // all in place now

    // The user code set on the connection is what each audit row records.
    db().setUserCode(QStringLiteral("ANN"));
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVPAT"));
    t.open();
    t.append();
    t["Chart Number"].setValue(QStringLiteral("A"));
    t["Last Name"].setValue(QStringLiteral("Old"));
    t.post();
    t.edit();
    t["Last Name"].setValue(QStringLiteral("New"));
    t.post();
    TcpQuery q(db());
    q.setSql(QStringLiteral("SELECT [Table Name], [Event], [Row Values], [User Code] FROM KVAUDIT"));
    q.open();
    // Only the edit writes a row here, since the insert is not audited. Its Row Values hold the
    // value before the change ('Old').
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("KVPAT"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("UPDATE"));
    EXPECT_TRUE(q.value(2).toString().contains(QStringLiteral("Old")));
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("ANN"));
    q.close();

    // Switched off for this connection only while a batch runs; the switching is in the log.
    TcpQuery::exec(db(), QStringLiteral("EXECUTE PROCEDURE sp_DisableTriggers('KVPAT', NULL, FALSE, 0);"));
    t.edit();
    t["Last Name"].setValue(QStringLiteral("Quiet"));
    t.post();
    TcpQuery::exec(db(), QStringLiteral("EXECUTE PROCEDURE sp_EnableTriggers('kvpat.adt', NULL, FALSE, 0)"));
    t.remove();
    q.setSql(QStringLiteral("SELECT [Table Name], [Event], [User Code] FROM KVAUDIT ORDER BY [Audit ID]"));
    q.open();
    QStringList log;
    for (; !q.eof(); q.next())
        log << q.value(0).toString() + u' ' + q.value(1).toString() + u' ' + q.value(2).toString();
    EXPECT_EQ(log, (QStringList{"KVPAT UPDATE ANN", "KVPAT OFF ANN", "KVPAT ON ANN", "KVPAT DELETE ANN"}));
}

// The audit log only grows: its rows cannot be changed or removed on either engine; on the server,
// only the triggers write change rows, and a switch set by hand instead of through the log does not
// silence anything.
TEST_P(LayerServicesTest, AuditLogIsAppendOnlyAndItsSwitchCannotBeForged)
{
    // check() puts the triggers in place before any data is written, so the UPDATE below is
    // audited.
    AuditTriggers(db()).check();
    db().setUserCode(QStringLiteral("ANN"));
    TcpQuery::exec(db(), QStringLiteral("INSERT INTO KVPAT ([Chart Number], [Last Name]) VALUES ('A', 'Old')"));
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [Last Name] = 'New'"));
    auto auditRows = [&] { return TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVAUDIT")).toInt(); };
    ASSERT_EQ(auditRows(), 1);

    // Both an UPDATE and a DELETE on the log must fail, and the single row must survive each
    // attempt.
    for (const char* tamper : {"UPDATE KVAUDIT SET [User Code] = 'BOB'", "DELETE FROM KVAUDIT"}) {
        EXPECT_THROW(TcpQuery::exec(db(), QString::fromLatin1(tamper)), DataError) << tamper;
        EXPECT_EQ(auditRows(), 1) << tamper;
    }
    // The remaining checks cover server-side guarantees and run on PostgreSQL only.
    if (db().kind() != EngineKind::Postgres)
        return;

    EXPECT_THROW(TcpQuery::exec(db(), QStringLiteral("TRUNCATE kvaudit")), DataError);
    EXPECT_THROW(TcpQuery::exec(db(), QStringLiteral(
                     "INSERT INTO KVAUDIT ([Table Name], [Record ID], [Event], [User Code]) VALUES ('KVPAT', 1, 'UPDATE', 'BOB')")),
                 DataError);
    // Switched off by hand, past the procedure: the change is still audited.
    for (const char* forged : {"SELECT set_config('tollmark.audit_off_kvpat', 'on', false)",
                               "SELECT set_config('tollmark.audit_off_kvpat', '1', false)"}) {
        // Setting the switch directly, whether to 'on' or '1', silences nothing: each of the two
        // UPDATEs still adds a row, taking the count from 1 to 3.
        TcpQuery::exec(db(), QString::fromLatin1(forged));
        TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [Last Name] = 'Sneaky'"));
    }
    EXPECT_EQ(auditRows(), 3);
    // A switch row written directly is a real switch, stamped with the server's view of the session.
    TcpQuery::exec(db(), QStringLiteral("SELECT set_config('tollmark.audit_off_kvpat', '', false)"));
    // The insert of an OFF row is accepted, but its values are replaced: the table name reads back
    // as KVPAT, the user as the connection's ANN rather than BOB, and Row Values begins with
    // 'process ' instead of 'nobody'.
    TcpQuery::exec(db(), QStringLiteral(
        "INSERT INTO KVAUDIT ([Table Name], [Event], [User Code], [Row Values]) VALUES ('kvpat', 'OFF', 'BOB', 'nobody')"));
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [Last Name] = 'Quiet'"));
    // Four rows means the three earlier ones plus the OFF row. The UPDATE after it was silenced,
    // so the inserted switch took effect.
    EXPECT_EQ(auditRows(), 4);
    TcpQuery q(db());
    q.setSql(QStringLiteral("SELECT [Table Name], [User Code], [Row Values] FROM KVAUDIT WHERE [Event] = 'OFF'"));
    q.open();
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("KVPAT"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("ANN"));
    EXPECT_TRUE(q.value(2).toString().startsWith(QStringLiteral("process "))) << q.value(2).toString().toStdString();
}

TEST_P(LayerServicesTest, ProceduresAreReachedThroughExecuteProcedure)
{
    // Registers an in-memory procedure taking two arguments that returns them as one row with
    // columns A and B.
    db().procedures().add(QStringLiteral("SP_Echo"), 2, [](Connection&, const QList<Value>& args) {
        ProcedureResult r;
        r.columns = {QStringLiteral("A"), QStringLiteral("B")};
        r.rows.append(args);
        return r;
    });
    TcpQuery q(db());
    // The lowercase name still finds SP_Echo. Both a bound ? and a literal with a doubled quote
    // reach the procedure, and the trailing semicolon is accepted.
    q.setSql(QStringLiteral("EXECUTE PROCEDURE sp_echo(?, 'it''s');"));
    q.addParam(42);
    q.open();
    ASSERT_FALSE(q.eof());
    // Column lookup by name ignores case: "a" finds column A.
    EXPECT_EQ(q.value(QStringLiteral("a")).toInt(), 42);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("it's"));

    struct Case { const char* sql; int code; };
    // Each statement must fail at open with its own code: an unknown procedure, one argument too
    // few, an unclosed argument list, a ? with no bound value, and an unknown table passed to the
    // trigger procedure.
    const Case bad[] = {
        {"EXECUTE PROCEDURE SP_Nothing(1)", DataError::UnknownProcedure},
        {"EXECUTE PROCEDURE SP_Echo(1)", DataError::BadArguments},
        {"EXECUTE PROCEDURE SP_Echo(1, 2", DataError::BadArguments},
        {"EXECUTE PROCEDURE SP_Echo(1, ?)", DataError::BadArguments},   // no value bound
        {"EXECUTE PROCEDURE sp_DisableTriggers('KVNOPE')", DataError::UnknownTable},
    };
    for (const Case& c : bad) {
        TcpQuery b(db());
        b.setSql(QString::fromUtf8(c.sql));
        try {
            b.open();
            // Reached only if open did not throw. The loop still goes on to the next case.
            ADD_FAILURE() << c.sql;
        } catch (const DataError& e) {
            EXPECT_EQ(e.code(), c.code) << c.sql << ": " << e.what();
        }
    }
}

TEST_P(LayerServicesTest, QueriesBindValuesAndReportBadStatements)
{
    // Both values are bound, not spliced into the SQL, so the quote and the embedded statement are
    // stored as plain text and read back unchanged.
    TcpQuery::exec(db(), QStringLiteral("INSERT INTO KVPAT ([Chart Number], [Last Name], [EntityType]) VALUES (?, ?, 1)"),
                   {QStringLiteral("X1"), QStringLiteral("O'; DROP TABLE KVPAT")});
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [Last Name] FROM KVPAT WHERE [Chart Number] = ?"),
                               {QStringLiteral("X1")}).toString(),
              QStringLiteral("O'; DROP TABLE KVPAT"));
    EXPECT_THROW(TcpQuery::scalar(db(), QStringLiteral("SELECT [No Column] FROM KVPAT")), DataError);
    // A ? with no value supplied fails, just like an unknown column.
    EXPECT_THROW(TcpQuery::scalar(db(), QStringLiteral("SELECT * FROM KVPAT WHERE [Chart Number] = ?")), DataError);
    const QDateTime server = db().serverTime();
    EXPECT_TRUE(server.isValid());
}

TEST_P(LayerServicesTest, LostServerConnectionGivesAClearErrorAndKeepsNothing)
{
    if (!isPostgres())
        GTEST_SKIP() << "only a server connection can be lost";
    auto victim = openAnother();
    // The victim connection's own server process id, so the main connection can end exactly that
    // session.
    const std::int64_t pid = TcpQuery::scalar(*victim, QStringLiteral("SELECT pg_backend_pid()")).toInt();
    // The first insert stays uncommitted inside the open transaction.
    victim->begin();
    TcpQuery::exec(*victim, QStringLiteral("INSERT INTO KVPAT ([Chart Number], [EntityType]) VALUES ('LOST', 1)"));
    TcpQuery::scalar(db(), QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
    try {
        TcpQuery::exec(*victim, QStringLiteral("INSERT INTO KVPAT ([Chart Number], [EntityType]) VALUES ('LOST2', 1)"));
        FAIL() << "wrote over a dead connection";
    } catch (const DataError& e) {
        // The statement after the kill must fail with ConnectionLost and readable text, not a
        // generic error.
        EXPECT_EQ(e.code(), DataError::ConnectionLost) << e.what();
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("The connection to the database server was lost"))) << e.what();
    }
    victim.reset();
    // A count of 0 shows the uncommitted 'LOST' row went away with the dead session.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVPAT")).toInt(), 0);
}

// A writer killed in the middle of a transaction (before the file switches to WAL, as a practice
// being created) leaves a hot journal. A read-only look at the file rolls it back first and sees
// the file as it was before that transaction, instead of failing as if the file were unwritable.
TEST(SqliteFiles, AReadOnlyOpenRecoversAHotJournalLeftByAKilledWriter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString live = dir.filePath(QStringLiteral("live.db"));
    const QString crashed = dir.filePath(QStringLiteral("crashed.db"));
    auto c = Connection::openSqlite(live, true);
    // DELETE mode keeps a rollback journal file next to the database while a transaction runs,
    // which the copies below depend on.
    c->execDirect(QStringLiteral("PRAGMA journal_mode=DELETE"));
    c->execDirect(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT)"));
    c->execDirect(QStringLiteral("INSERT INTO t (body) VALUES ('kept')"));
    // A transaction large enough to spill changed pages into the file before it commits; the
    // files copied at that moment are what a kill leaves.
    c->execDirect(QStringLiteral("PRAGMA cache_size=2"));
    // With a two-page cache, the 3000 rows of 500-character zero-padded bodies cannot stay in
    // memory, so changed pages reach the file while the transaction is still open.
    c->execDirect(QStringLiteral("BEGIN IMMEDIATE"));
    c->execDirect(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                 "INSERT INTO t (body) SELECT printf('%0500d', i) FROM n"));
    ASSERT_TRUE(QFile::exists(live + QStringLiteral("-journal")));
    // The database and its journal are copied together mid-transaction. That pair is the state a
    // killed writer leaves behind.
    ASSERT_TRUE(QFile::copy(live, crashed));
    ASSERT_TRUE(QFile::copy(live + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
    // The live file is rolled back and closed so that only the copy is inspected below.
    c->execDirect(QStringLiteral("ROLLBACK"));
    c.reset();

    auto look = Connection::openSqlite(crashed, false, true);
    // A count of 1 means only the 'kept' row is seen: the journal was applied before reading, and
    // the spilled rows are gone.
    EXPECT_EQ(TcpQuery::scalar(*look, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
    EXPECT_TRUE(look->integrityProblems().isEmpty());
}

TM_ENGINE_TEST_SUITE(LayerServicesTest);

// ---- connecting to the root folder

TEST(DataConnector, ServerTypeMustBeSpecified)
{
    EXPECT_EQ(serverTypeFromSetting(QStringLiteral("local")), ServerType::Local);
    // Setting values match case-insensitively: 'local' and 'REMOTE' both resolve.
    EXPECT_EQ(serverTypeFromSetting(QStringLiteral("REMOTE")), ServerType::Remote);
    try {
        // An empty setting is an error with a fixed message, not a default.
        serverTypeFromSetting(QString());
        FAIL();
    } catch (const DataError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("Server type has not been specified"));
    }
}

TEST(DataConnector, DataNotFoundPromptTexts)
{
    // With the flag set, the details name the folder the user lacks rights to.
    DataNotFoundPrompt p(QStringLiteral("/srv/data"), true);
    EXPECT_EQ(p.details(), QStringLiteral("You do not have rights to /srv/data."));
    EXPECT_EQ(p.height(), 100);
    EXPECT_EQ(p.detailsCaption(), QStringLiteral("&Details >>"));
    p.toggleDetails();
    // Showing details grows the prompt from 100 to 183, and the caption arrows flip from >> to <<.
    EXPECT_EQ(p.height(), 183);
    EXPECT_EQ(p.detailsCaption(), QStringLiteral("&Details <<"));
    // The file name is stripped and backslashes become forward slashes.
    EXPECT_EQ(DataConnector::practiceFolder(QStringLiteral("C:\\Data\\Medical\\kvddf.add")), QStringLiteral("C:/Data/Medical"));
}

} // namespace
