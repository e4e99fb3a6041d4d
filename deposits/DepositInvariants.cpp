/*
 * Three practice checks over deposits, listed in a static table of PracticeCheck registrations,
 * each with a number and a title. Each check takes the connection, the batch run and a reporter,
 * and returns at once when the deposit tables are absent. It reports every breach it finds as a
 * kind from DepositInvariants, a table, a row key and an explanation. The checks look for Deposit
 * IDs that name no deposit, for unapplied amounts that differ from the payment plus the money
 * drawn, and for applications that join a payment and a charge of different charts.
 */
#include "DepositInvariants.h"

#include "BatchRun.h"
#include "Connection.h"
#include "Formats.h"
#include "PracticeCheck.h"
#include "RowData.h"
#include "RowStream.h"

#include <QHash>

namespace {

using namespace DepositInvariants;

QString money(Currency amount) { return formatNumber(u"0.00##", amount); }

// The transactions that draw money from their deposit (see DepositInvariants.h).
const QString DrawingTypes =
    QStringLiteral("((t.[Transaction Type] >= 'I' AND t.[Transaction Type] <= 'R') OR t.[Transaction Type] = 'V')");

// Binds the parameters by position, then calls `row` once per result row. The statement is owned
// here and freed on return.
template <typename F>
void eachRow(Connection& c, const QString& sql, const QList<Value>& params, F row)
{
    std::unique_ptr<Statement> st = c.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        st->bind(i, params[i]);
    while (st->next())
        row(*st);
}

bool hasDeposits(Connection& c) { return c.hasTable(QStringLiteral("KVDEP")) && c.hasTable(QStringLiteral("KVTRN")); }

// A Deposit ID of 0 names no deposit and is not checked. The LEFT JOIN with `IS NULL` keeps only
// the rows whose Deposit ID has no KVDEP row.
void checkDepositIds(Connection& c, BatchRun&, const BreachReporter& report)
{
    if (!hasDeposits(c))
        return;
    const struct {
        const char* table;
        const char* key;
    } refs[] = {{"KVTRN", "[Entry Number]"}, {"KVPAX", "[Payment Reference]"}};
    for (const auto& r : refs) {
        const QString table = QString::fromLatin1(r.table);
        const QString sql = QStringLiteral("SELECT t.%1, t.[Deposit ID] FROM %2 t LEFT JOIN KVDEP d ON d.[Entry Number] = t.[Deposit ID] "
                                           "WHERE t.[Deposit ID] <> 0 AND d.[Entry Number] IS NULL ORDER BY t.%1")
                                .arg(QString::fromLatin1(r.key), table);
        eachRow(c, sql, {}, [&](Statement& st) {
            // The key's brackets are cut off for the message, so "[Entry Number]" reports as
            // "Entry Number 42".
            report({MissingDeposit, table,
                    QStringLiteral("%1 %2").arg(QString::fromLatin1(r.key).mid(1).chopped(1)).arg(st.value(0, FieldType::Integer).toInt()),
                    QStringLiteral("Deposit ID %1 is not in KVDEP").arg(st.value(1, FieldType::Integer).toInt())});
        });
    }
}

void checkUnapplied(Connection& c, BatchRun& run, const BreachReporter& report)
{
    if (!hasDeposits(c))
        return;
    const QString drawn = QStringLiteral("SELECT t.[Deposit ID], SUM(t.[Amount]) FROM KVTRN t WHERE t.[Deposit ID] >= ? AND "
                                         "t.[Deposit ID] <= ? AND %1 GROUP BY t.[Deposit ID]")
                              .arg(DrawingTypes);
    RowStream deposits(c, QStringLiteral("KVDEP"),
                       QStringLiteral("[Entry Number], [Payor Type], [Payment Amount], [Unapplied Amount]"),
                       QStringLiteral("Entry Number"));
    while (deposits.nextPage()) {
        const QList<RowData>& page = deposits.page();
        QHash<std::int64_t, Currency> drawnBy;
        Statement& st = c.cached(drawn);
        // The statement is cached across pages, so it is reset before the new bounds are bound.
        st.reset();
        st.bind(0, page.front().integer(QStringLiteral("Entry Number")));
        st.bind(1, page.back().integer(QStringLiteral("Entry Number")));
        while (st.next())
            drawnBy.insert(st.value(0, FieldType::Integer).toInt(), st.value(1, FieldType::Double).toCurrency());
        st.reset();
        for (const RowData& d : page) {
            // Capitation deposits are never applied, so their stored amount is not compared.
            if (d.text(QStringLiteral("Payor Type")).trimmed() == u"Capitation")
                continue;
            const std::int64_t entry = d.integer(QStringLiteral("Entry Number"));
            const Currency payment = d.money(QStringLiteral("Payment Amount"));
            // A deposit with nothing drawn gets a default Currency from the hash, so its expected
            // amount is its payment.
            const Currency expected = roundMoney(payment + drawnBy.value(entry));
            const Currency stored = d.money(QStringLiteral("Unapplied Amount"));
            if (stored != expected)
                report({DepositUnapplied, QStringLiteral("KVDEP"), QStringLiteral("Entry Number %1").arg(entry),
                        QStringLiteral("Unapplied Amount is %1; payment %2 less %3 drawn makes %4")
                            .arg(money(stored), money(payment), money(-drawnBy.value(entry)), money(expected))});
        }
        // Stops the check early when the run declines to go on.
        if (!run.advance(page.size()))
            return;
    }
}

// Only applications drawn from a deposit are compared, and their charts are compared
// case-insensitively. Charts "a100" and "A100" match; "A100" and "B200" are reported.
void checkCrossPatient(Connection& c, BatchRun&, const BreachReporter& report)
{
    if (!hasDeposits(c) || !c.hasTable(QStringLiteral("KVPAX")))
        return;
    const QString sql = QStringLiteral(
        "SELECT x.[Payment Reference], x.[Charge Reference], p.[Chart Number], k.[Chart Number] FROM KVPAX x "
        "JOIN KVTRN p ON p.[Entry Number] = x.[Payment Reference] JOIN KVTRN k ON k.[Entry Number] = x.[Charge Reference] "
        "WHERE x.[Deposit ID] <> 0 AND UPPER(p.[Chart Number]) <> UPPER(k.[Chart Number]) "
        "ORDER BY x.[Payment Reference], x.[Charge Reference]");
    eachRow(c, sql, {}, [&](Statement& st) {
        report({CrossPatient, QStringLiteral("KVPAX"),
                QStringLiteral("Payment Reference %1, Charge Reference %2")
                    .arg(st.value(0, FieldType::Integer).toInt())
                    .arg(st.value(1, FieldType::Integer).toInt()),
                QStringLiteral("the payment is of chart %1, the charge of chart %2")
                    .arg(st.value(2, FieldType::Char).toString().trimmed(), st.value(3, FieldType::Char).toString().trimmed())});
    });
}

const PracticeCheck::Registration registrations[] = {
    {200, QStringLiteral("Deposits named by transactions"), checkDepositIds},
    {210, QStringLiteral("Unapplied amounts of the deposits"), checkUnapplied},
    {220, QStringLiteral("Deposit applications within one patient"), checkCrossPatient},
};

} // namespace
