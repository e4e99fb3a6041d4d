/*
 * Builds a small practice database for the master-file tests, with helpers that fill it and read
 * it back. SetUp must run first: it creates only the listed tables from the practice schema, then
 * writes a settings file in the temporary folder and builds a FixedSession whose permission check
 * is answered from `permissions`. Each add helper starts from a row of default columns, sets the
 * caller's `more` columns after those defaults through merge, and writes the row with insert. The
 * readers go back through TransactionLookup, TcpQuery or a plain SELECT.
 */
#include "MasterFileFixture.h"

#include "SchemaTable.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionLookup.h"

void MasterFileTest::SetUp()
{
    EngineTest::SetUp();
    // A skipped test leaves the database, settings and session unbuilt, so no helper that uses the
    // session may run after this point.
    if (IsSkipped())
        return;
    static const QStringList needed = {
        QStringLiteral("KVPAT"), QStringLiteral("KVCAS"), QStringLiteral("KVTRN"), QStringLiteral("KVSTA"),
        QStringLiteral("KVBCO"), QStringLiteral("KVDIA"), QStringLiteral("KVINS"), QStringLiteral("KVOPT"),
        QStringLiteral("KVCCD"), QStringLiteral("KVUBF"), QStringLiteral("DQAPP"), QStringLiteral("DQRPT")};
    // Tables whose names are not in `needed` are never created, so a helper aimed at any other
    // table has nothing to write to.
    for (const SchemaTable& t : practiceSchema())
        if (needed.contains(t.def.name))
            db().createTable(t.def);
    m_settings = std::make_unique<Settings>(m_folder.filePath(QStringLiteral("settings.ini")));
    m_session = std::make_unique<FixedSession>(db(), boxes, clock, *m_settings);
    // Every item the logic asks about is appended to permissions.asked, duplicates included; it is
    // allowed unless a test put it in permissions.denied beforehand.
    m_session->setPermissionCheck([this](int item) {
        permissions.asked << item;
        return !permissions.denied.contains(item);
    });
    m_session->setUserCode(permissions.user);
}


RowData MasterFileTest::row(Columns columns)
{
    RowData r;
    for (const auto& [name, value] : columns)
        r.set(QString::fromUtf8(name), value);
    return r;
}

std::int64_t MasterFileTest::insert(const QString& table, const RowData& values)
{
    TcpTable t(db());
    t.setTableName(table);
    t.open();
    // The row is appended, filled from `values`, then posted; an autoIncField below zero means the
    // table has no counter, and the answer is then 0.
    t.append();
    values.writeTo(t);
    t.post();
    const int autoInc = t.def().autoIncField();
    return autoInc < 0 ? 0 : db().lastAutoInc();
}

void MasterFileTest::insertCharts(const QStringList& charts)
{
    Transaction tx(db());
    // A single cached statement is reset before each bind so it can run again. All rows are
    // committed together, which keeps thousands of charts, as in the chart-number tests, in one
    // transaction.
    Statement& st = db().cached(QStringLiteral("INSERT INTO KVPAT ([Chart Number], [Last Name], [EntityType]) VALUES (?, ?, 1)"));
    for (const QString& chart : charts) {
        st.reset();
        st.bind(0, chart);
        st.bind(1, QStringLiteral("Filler"));
        st.next();
    }
    // Resets the statement once more after its last run, before the commit.
    st.reset();
    tx.commit();
}

void MasterFileTest::setOption(const char* column, const Value& value)
{
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVOPT"));
    t.open();
    // KVOPT is expected to hold at most one row: the first call appends it and later calls edit
    // it. The reload afterwards makes the session read the new value.
    if (t.hasRecord())
        t.edit();
    else
        t.append();
    t.setValue(QString::fromUtf8(column), value);
    t.post();
    m_session->reloadOptions();
}

namespace {
void merge(RowData& into, MasterFileTest::Columns more)
{
    // Sets the caller's columns after the defaults; which value a repeated column keeps is up to
    // RowData::set.
    for (const auto& [name, value] : more)
        into.set(QString::fromUtf8(name), value);
}
} // namespace

void MasterFileTest::addPatient(const QString& chart, const QString& last, const QString& first, Columns more)
{
    // The defaults give each patient EntityType 1 and Sex Female unless `more` sets them.
    RowData r = row({{"Chart Number", chart}, {"Last Name", last}, {"First Name", first}, {"EntityType", 1},
                     {"Sex", "Female"}});
    merge(r, more);
    insert(QStringLiteral("KVPAT"), r);
}

std::int64_t MasterFileTest::addCase(const QString& chart, Columns more)
{
    RowData r = row({{"Chart Number", chart},
                     {"Guarantor", chart},
                     {"Description", "Checkup"},
                     {"Cash Case", false},
                     {"Print Patient Statements", true},
                     {"Price Code", "A"}});
    merge(r, more);
    return insert(QStringLiteral("KVCAS"), r);
}

std::int64_t MasterFileTest::addCharge(const QString& chart, std::int64_t caseNumber, double amount, Columns more)
{
    // The defaults give every charge a fixed service date and Statement Number 0 unless `more`
    // changes them.
    RowData r = row({{"Chart Number", chart},
                     {"Case Number", caseNumber},
                     {"Transaction Type", "A"},
                     {"Procedure Code", "99213"},
                     {"Date From", QDate(2026, 11, 2)},
                     {"Amount", amount},
                     {"Statement Number", 0}});
    merge(r, more);
    return insert(QStringLiteral("KVTRN"), r);
}

std::int64_t MasterFileTest::addStatement(const QString& guarantor, const QString& status)
{
    return insert(QStringLiteral("KVSTA"), row({{"Chart Number", guarantor}, {"Status", status}, {"Statement Type", "S"}}));
}

void MasterFileTest::addDiagnosis(const QString& code, bool inactive)
{
    insert(QStringLiteral("KVDIA"), row({{"Code 1", code}, {"Description", "Diagnosis"}, {"Inactive", inactive}}));
}

void MasterFileTest::addCarrier(const QString& code, bool inactive)
{
    insert(QStringLiteral("KVINS"), row({{"Code", code}, {"Name", "Carrier"}, {"Inactive", inactive}}));
}

RowData MasterFileTest::patient(const QString& chart)
{
    // A chart with no patient yields an empty RowData, not a failure; caseRow and transaction
    // behave the same way.
    return TransactionLookup::findPatient(db(), chart).value_or(RowData());
}

RowData MasterFileTest::caseRow(std::int64_t caseNumber)
{
    return TransactionLookup::findCase(db(), caseNumber).value_or(RowData());
}

RowData MasterFileTest::transaction(std::int64_t entry)
{
    return TransactionLookup::findTransaction(db(), entry).value_or(RowData());
}

std::int64_t MasterFileTest::count(const QString& table)
{
    // The table name is placed directly into the SQL, so only table names belong here.
    return TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

QStringList MasterFileTest::chartNumbers()
{
    QStringList out;
    TcpQuery q(db());
    // Sorted by chart number, so tests can compare the list against an ordered expectation.
    q.setSql(QStringLiteral("SELECT [Chart Number] FROM KVPAT ORDER BY [Chart Number]"));
    for (q.open(); !q.eof(); q.next())
        out << q.value(0).toString();
    return out;
}
