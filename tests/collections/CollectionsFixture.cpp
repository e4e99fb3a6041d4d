/*
 * Sets up the collections fixture on the posting fixture and supplies its builders. These add a
 * patient with a case, a charge that carriers have settled and that is billed to the guarantor,
 * stored balances, and transactions found by procedure code. SetUp must run first, because every
 * builder goes through db() and the tables and session it prepares.
 */
#include "CollectionsFixture.h"

#include "Balances.h"
#include "RowQueries.h"
#include "SchemaTable.h"
#include "TcpQuery.h"

void CollectionsTest::SetUp()
{
    PostingTest::SetUp();
    if (IsSkipped())
        return;
    // Creates only the practice tables that are still missing, so tables the posting fixture
    // already made are left as they are.
    for (const SchemaTable& t : practiceSchema())
        if (!db().hasTable(t.def.name))
            db().createTable(t.def);
    // Settings come from a file in the fixture's temporary folder. The session is built over the
    // database, the scripted message boxes and the fixture's clock.
    settings = std::make_unique<Settings>(work.filePath(QStringLiteral("settings.ini")));
    session = std::make_unique<FixedSession>(db(), boxes, clock, *settings);
    session->setUserCode(QStringLiteral("CLERK"));
}

std::int64_t CollectionsTest::addAccount(const QString& chart, Columns caseColumns)
{
    addPatient(chart, QStringLiteral("Last ") + chart, QStringLiteral("First"));
    return addCase(chart, caseColumns);
}

std::int64_t CollectionsTest::addOwedCharge(const QString& chart, std::int64_t caseNumber, double amount, const QDate& date,
                                            Columns more)
{
    // Both statement dates are set five days after the service date.
    const std::int64_t entry = addCharge(chart, caseNumber, amount,
                                         {{"Date From", date},
                                          {"Date To", date},
                                          {"Insurance 1 Paid", true},
                                          {"Date of First Statement", date.addDays(5)},
                                          {"Date of Last Statement", date.addDays(5)}});
    // Each extra column is written by its own UPDATE after the insert, so it can override the
    // defaults above. The column name is spliced into the SQL text, while the value is bound.
    for (const auto& [name, value] : more)
        TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [%1] = ? WHERE [Entry Number] = ?").arg(QString::fromUtf8(name)),
                       {value, entry});
    return entry;
}

void CollectionsTest::storeBalances(const QString& chart)
{
    Balances::updatePatientBalances(db(), chart, false);
}

QList<RowData> CollectionsTest::rowsWithCode(const QString& chart, const QString& code)
{
    // Rows are ordered by entry number, so callers can index them in posting order.
    return RowQueries::selectRows(db(),
                                  QStringLiteral("SELECT * FROM KVTRN WHERE [Chart Number] = ? AND [Procedure Code] = ? "
                                                 "ORDER BY [Entry Number]"),
                                  {chart, code});
}
