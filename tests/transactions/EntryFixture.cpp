/*
 * Builds the practice for transaction-entry tests on top of PostingTest. It creates a per-test
 * settings file and a FixedSession for USER1, adds the extra tables and one options row, and seeds
 * a patient, a case, a provider, a carrier, diagnoses and codes. Helper methods insert reference
 * rows by merging default columns with the caller's, post charge and payment lines through a
 * TransactionEntry, edit an option, and count rows. TearDown checks the scripted message boxes
 * before the base tear-down.
 */
#include "EntryFixture.h"

#include "PermissionItems.h"
#include "PracticeDatabase.h"
#include "SchemaTable.h"
#include "TcpQuery.h"
#include "TcpTable.h"

void EntryTest::SetUp()
{
    // This runs before the base setup, and it runs even when that setup then skips the test.
    PracticeDatabase::registerProcedures();
    PostingTest::SetUp();
    if (IsSkipped())
        return;
    // The settings file lives in the fixture's temporary folder, so each test starts without
    // settings left by another.
    m_settings = std::make_unique<Settings>(m_folder.filePath(QStringLiteral("settings.ini")));
    m_session = std::make_unique<FixedSession>(db(), boxes, clock, *m_settings);
    m_session->setUserCode(QStringLiteral("USER1"));
    // Every permission item is granted except UseMultiLink, which follows allowMultiLink. The
    // lambda reads the member on each check, so a test can turn it off midway and the next check
    // sees the change.
    m_session->setPermissionCheck([this](int item) { return item != PermissionItems::UseMultiLink || allowMultiLink; });
    static const QStringList more = {QStringLiteral("KVCLA"), QStringLiteral("KVDEP"), QStringLiteral("KVSTR"),
                                     QStringLiteral("KVTSK"), QStringLiteral("KVMUL"), QStringLiteral("KVPHY"),
                                     QStringLiteral("KVDIA"), QStringLiteral("KVINS")};
    // Only schema tables whose names are in the list are created here.
    for (const SchemaTable& t : practiceSchema())
        if (more.contains(t.def.name))
            db().createTable(t.def);
    // This is the single KVOPT row that setOption later edits through first().
    insert(QStringLiteral("KVOPT"), row({{"Multiply Units Times Amt.", false}, {"Default Location Code", "11"}}));

    addPatient(chart, QStringLiteral("Smith"), QStringLiteral("John"));
    caseNumber = addCase(chart, {{"Facility", "FAC1"}, {"Copayment Amount", 0.0}});
    addProvider(QStringLiteral("DR1"));
    addCarrier(QStringLiteral("MED"), {{"Name", "Medicare"}});
    // J01 is the diagnosis that addChargeLine puts on every line it posts.
    for (const char* d : {"J01", "J02", "J03", "J04"})
        addDiagnosis(QString::fromLatin1(d));
    addCode(QStringLiteral("99213"), {{"Amount A", 100.0}, {"Approved", true}});
    addCode(QStringLiteral("99214"), {{"Amount A", 150.0}, {"Approved", true}});
    addCode(QStringLiteral("LAB"), {{"Type", "C"}, {"Amount A", 30.0}, {"Approved", true}});
    addCode(QStringLiteral("SUPPLY"), {{"Type", "B"}, {"Amount A", 20.0}, {"Taxable", true}, {"Approved", true}});
    addCode(QStringLiteral("TAX"), {{"Type", "G"}, {"Tax Rate", 5.0}, {"Description", "Sales tax"}, {"Approved", true}});
    addCode(QStringLiteral("INS"), {{"Type", "I"}});
    addCode(QStringLiteral("CASH"), {{"Type", "M"}});
    addCode(QStringLiteral("COPAY"), {{"Type", "J"}});
    addCode(QStringLiteral("ADJ"), {{"Type", "S"}, {"Adjustment Amount Negativ", true}});
    addCode(QStringLiteral("TB"), {{"Type", "V"}});
    addCode(QStringLiteral("DED"), {{"Type", "P"}});
    addCode(QStringLiteral("NOTE"), {{"Type", "Z"}});
}

void EntryTest::TearDown()
{
    // The boxes scripted by the test are verified while the base fixture is still set up.
    boxes.verify();
    PostingTest::TearDown();
}

std::unique_ptr<TransactionEntry> EntryTest::makeEntry(bool viewOnly)
{
    return std::make_unique<TransactionEntry>(*m_session, viewOnly);
}

std::unique_ptr<TransactionEntry> EntryTest::openChart(const QString& c)
{
    auto e = makeEntry();
    // EXPECT rather than ASSERT, so the window is returned and the test goes on even if the chart
    // did not open.
    EXPECT_EQ(e->chooseChart(c), TransactionEntry::ChartResult::Opened);
    return e;
}

void EntryTest::setOption(const char* column, const Value& value)
{
    // Edits the first KVOPT row, which SetUp inserted, and posts it. The session then reloads its
    // options; without the reload it would keep the old value.
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVOPT"));
    t.open();
    t.first();
    t.edit();
    t.setValue(QString::fromUtf8(column), value);
    t.post();
    m_session->reloadOptions();
}

namespace {
// Later names overwrite the defaults. For example, addCarrier("MED", {{"Name", "Medicare"}})
// replaces the default name "Carrier MED" with "Medicare".
void merge(RowData& into, PostingTest::Columns more)
{
    for (const auto& [name, value] : more)
        into.set(QString::fromUtf8(name), value);
}
} // namespace

void EntryTest::addProvider(const QString& code, Columns more)
{
    RowData r = row({{"Code", code}, {"Last Name", "Jones"}, {"EntityType", 1}});
    merge(r, more);
    insert(QStringLiteral("KVPHY"), r);
}

void EntryTest::addDiagnosis(const QString& code, Columns more)
{
    // The description defaults to the code with a prefix, e.g. "Diagnosis J01".
    RowData r = row({{"Code 1", code}, {"Description", QStringLiteral("Diagnosis ") + code}, {"Approved", true}});
    merge(r, more);
    insert(QStringLiteral("KVDIA"), r);
}

void EntryTest::addCarrier(const QString& code, Columns more)
{
    RowData r = row({{"Code", code}, {"Name", QStringLiteral("Carrier ") + code}});
    merge(r, more);
    insert(QStringLiteral("KVINS"), r);
}

int EntryTest::addChargeLine(TransactionEntry& e, const QString& code, const QDate& date)
{
    // The row index from newCharge is returned, so tests can read the line back from the window.
    const int r = e.newCharge();
    e.setChargeValue(r, QStringLiteral("Date From"), date);
    e.setChargeValue(r, QStringLiteral("Date To"), date);
    e.setChargeValue(r, QStringLiteral("Procedure Code"), code);
    e.setChargeValue(r, QStringLiteral("Diagnosis Code 1"), QStringLiteral("J01"));
    e.setChargeValue(r, QStringLiteral("Diagnosis 1"), true);
    e.post();
    return r;
}

int EntryTest::addPaymentLine(TransactionEntry& e, const QString& code, double amount, const QDate& date)
{
    // Unlike addChargeLine, the amount is typed in here.
    const int r = e.newPayment();
    e.setPaymentValue(r, QStringLiteral("Date From"), date);
    e.setPaymentValue(r, QStringLiteral("Date To"), date);
    e.setPaymentValue(r, QStringLiteral("Procedure Code"), code);
    e.setPaymentValue(r, QStringLiteral("Amount"), amount);
    e.post();
    return r;
}

std::int64_t EntryTest::countWhere(const QString& table, const QString& where, const QList<Value>& params)
{
    // The table and condition text are joined into the statement as given, while values are bound
    // from params.
    return TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where, params)
        .toInt();
}
