/*
 * Builds the deposit fixture on top of the posting fixture. SetUp adds five more practice tables,
 * opens a CLERK session with fixed options, and seeds carriers, an address, payment codes of each
 * type and one patient with a case. The row helpers insert KVDEP and KVCLA rows from defaults that
 * the caller's columns override, and read rows back by key. workstation() and holdRecord() model a
 * second user: a separate connection and session, and a record lock kept by the returned table.
 * SetUp must have run before any helper, since the helpers use settings, session and the created
 * tables.
 */
#include "DepositFixture.h"

#include "PracticeCheck.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "SchemaTable.h"

#include <gtest/gtest.h>

void DepositTest::SetUp()
{
    // The base fixture opens the database and may skip the test. Returning on skip keeps the steps
    // below from touching a database that was never set up.
    PostingTest::SetUp();
    if (IsSkipped())
        return;
    // Only these five tables are created from the practice schema. A name the schema does not list
    // is passed over silently, because the loop only acts on what practiceSchema() returns.
    static const QStringList more = {QStringLiteral("KVDEP"), QStringLiteral("KVCLA"), QStringLiteral("KVINS"),
                                     QStringLiteral("KVADD"), QStringLiteral("KVCLU")};
    for (const SchemaTable& t : practiceSchema())
        if (more.contains(t.def.name))
            db().createTable(t.def);
    // The settings file lives in the temporary directory, so each test starts from a fresh file.
    // workstation() dereferences this object, so it must exist before any workstation is opened.
    settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("settings.ini")));
    // The session keeps references to db(), boxes, clock and *settings, so those must outlive it.
    session = std::make_unique<FixedSession>(db(), boxes, clock, *settings);
    session->setUserCode(QStringLiteral("CLERK"));
    // The program date is what an empty deposit-list date falls back to. It also matches the
    // Deposit Date that addDeposit writes by default, so day filters find those deposits.
    session->setProgramDate(QDate(2026, 12, 10));
    // The options are copied into the session. workstation() copies the session's current options
    // again, so a test that changes them before opening a workstation passes the change on.
    PracticeOptions options;
    options.set(QStringLiteral("Mark Completed Claims Done"), true);
    options.set(QStringLiteral("Default Check Paymnt Code"), QStringLiteral("CHK"));
    options.set(QStringLiteral("Default Cash Payment Code"), QStringLiteral("CASH"));
    options.set(QStringLiteral("Credit Card Payment Code"), QStringLiteral("CARD"));
    options.set(QStringLiteral("Check_Copayment_Code"), QStringLiteral("CHKCO"));
    options.set(QStringLiteral("Patient Write Off Code"), QStringLiteral("WO"));
    session->setOptions(options);

    // MED carries every default code and is the carrier that addDeposit and addClaim name. BCB has
    // only payment and write-off defaults and serves as a secondary carrier. OLD is marked
    // inactive.
    insert(QStringLiteral("KVINS"), row({{"Code", "MED"}, {"Name", "Medicare"}, {"Default Payment Code", "INSPAY"},
                                         {"Default Write Off Code", "INSADJ"}, {"Default Withhold Code", "WH"},
                                         {"Default Deductible Code", "DED"}, {"Default Take Back Code", "TB"}}));
    insert(QStringLiteral("KVINS"), row({{"Code", "BCB"}, {"Name", "Blue Plan"}, {"Default Payment Code", "BCPAY"},
                                         {"Default Write Off Code", "INSADJ"}}));
    insert(QStringLiteral("KVINS"), row({{"Code", "OLD"}, {"Name", "Old Carrier"}, {"Inactive", true}}));
    insert(QStringLiteral("KVADD"), row({{"Code", "ATT1"}, {"Name", "Law Office"}, {"Type", "Attorney"}}));
    // One payment code of every type the pick lists know, and the adjustments.
    for (const char* type : {"I", "J", "K", "L", "M", "N", "O", "P", "Q", "S", "T", "U", "V"})
        addCode(QStringLiteral("PAY") + QString::fromLatin1(type), {{"Type", type}});
    // These are the codes named by the carriers' defaults, the practice options and addDeposit, so
    // every code a default deposit refers to exists. A deposit pointed at a code not added here,
    // such as GONE, makes the save fail.
    addCode(QStringLiteral("INSPAY"), {{"Type", "I"}});
    addCode(QStringLiteral("BCPAY"), {{"Type", "I"}});
    addCode(QStringLiteral("CHK"), {{"Type", "N"}});
    addCode(QStringLiteral("CHKCO"), {{"Type", "K"}});
    addCode(QStringLiteral("INSADJ"), {{"Type", "T"}});
    addCode(QStringLiteral("WO"), {{"Type", "S"}});
    addCode(QStringLiteral("WH"), {{"Type", "U"}});
    addCode(QStringLiteral("DED"), {{"Type", "P"}});
    addCode(QStringLiteral("TB"), {{"Type", "V"}});
    addPatient(chart, QStringLiteral("Smith"), QStringLiteral("John"));
    // The case's primary covers 80 percent. The allowed-amount tests rest on this share: 64.00
    // paid at 80% gives 80.00 allowed.
    caseNumber = addCase(chart, {{"Percent Covered A #1", 80.0}});
}

// Inserts an insurance check deposit from MED with the carrier's default codes and check 5531,
// dated the program date. It returns the new entry number.
std::int64_t DepositTest::addDeposit(Columns columns)
{
    RowData r = row({{"Deposit Date", QDate(2026, 12, 10)}, {"Payor Type", "Insurance"}, {"Payment Method", "Check"},
                     {"Insurance Code", "MED"}, {"Payor Name", "Medicare"}, {"Payment Code", "INSPAY"},
                     {"Adjustment Code", "INSADJ"}, {"Deductible Code", "DED"}, {"Withhold Code", "WH"},
                     {"Take Back Code", "TB"}, {"Check Number", "5531"}, {"Deposit Code", "A"}});
    // r.set replaces the default of the same name, so a caller can blank a code, for example
    // passing an empty Withhold Code.
    for (const auto& [name, value] : columns)
        r.set(QString::fromUtf8(name), value);
    return insert(QStringLiteral("KVDEP"), r);
}

RowData DepositTest::depositRow(std::int64_t entry)
{
    // A missing entry gives an empty RowData rather than a failure, so callers see default field
    // values.
    return RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVDEP WHERE [Entry Number] = ?"), {entry}).value_or(RowData());
}

std::int64_t DepositTest::addClaim(const QString& c, std::int64_t caseNo, Columns more)
{
    // A claim starts with MED as primary, a first status of "1" and the other two statuses blank,
    // and the caller's columns override these.
    RowData r = row({{"Chart Number", c}, {"Case Number", caseNo}, {"Insurance Carrier 1", "MED"},
                     {"Claim Status 1", "1"}, {"Claim Status 2", " "}, {"Claim Status 3", " "}});
    for (const auto& [name, value] : more)
        r.set(QString::fromUtf8(name), value);
    return insert(QStringLiteral("KVCLA"), r);
}

RowData DepositTest::claimRow(std::int64_t claim)
{
    return RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVCLA WHERE [Claim Number] = ?"), {claim}).value_or(RowData());
}

QStringList DepositTest::breaches()
{
    QStringList out;
    // Runs the practice check over the whole database, so the result covers rows written by every
    // step and every workstation connection.
    for (const Breach& b : PracticeCheck::breaches(db()))
        out << b.text();
    return out;
}

std::unique_ptr<DepositTest::Workstation> DepositTest::workstation()
{
    auto w = std::make_unique<Workstation>();
    // The workstation has its own connection and message boxes. It shares this fixture's clock and
    // settings and starts under user NURSE with a copy of the clerk session's options. It must not
    // outlive the fixture, because its session refers to the clock and settings held here.
    w->db = openAnother();
    w->session = std::make_unique<FixedSession>(*w->db, w->boxes, clock, *settings);
    w->session->setUserCode(QStringLiteral("NURSE"));
    w->session->setOptions(session->options());
    return w;
}

std::unique_ptr<TcpTable> DepositTest::holdRecord(Connection& other, const QString& table, std::int64_t entry)
{
    // Opens the table on the other connection and positions it exactly on the entry through
    // IDXENTRYNUMBER.
    auto t = std::make_unique<TcpTable>(other);
    t->setTableName(table);
    t->setIndexName(QStringLiteral("IDXENTRYNUMBER"));
    t->setExactMatch(true);
    t->open();
    // A failed find or lock is recorded as a test failure, but the table is still returned and the
    // test goes on.
    EXPECT_TRUE(t->findKey({entry}));
    EXPECT_EQ(t->lockRecord(), LockResult::Acquired);
    return t;
}
