/*
 * Gathers a read-only overview of a practice: row counts of the main tables and a few money
 * totals, then formats them as aligned text lines. read() fills the counts in a fixed order, using
 * scalarCount for each, and takes the amounts from computePracticeTotals and two SQL sums. Any
 * table that is missing is skipped, which leaves a zero count or a default amount. count() looks a
 * figure up by its label, and lines() turns every figure into a two-column line.
 */
#include "PracticeSummary.h"

#include "Connection.h"
#include "Formats.h"
#include "PracticeTotals.h"
#include "TcpQuery.h"
#include "TransactionTypes.h"

#include <QStringList>
#include <algorithm>

namespace {

std::int64_t scalarCount(Connection& c, const QString& table, const QString& where = {}, const QList<Value>& params = {})
{
    // A missing table counts as 0 instead of making the query fail, so a partial database can
    // still be summarised.
    if (!c.hasTable(table))
        return 0;
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return TcpQuery::scalar(c, sql, params).toInt();
}

} // namespace

PracticeSummary PracticeSummary::read(Connection& c)
{
    PracticeSummary s;
    auto add = [&](const char* name, std::int64_t n) { s.counts.append({QString::fromLatin1(name), n}); };
    // Rows with no Patient Type count as patients. Only the exact value 'Guarantor' moves a row to
    // "Guarantors only", so the two counts add up to all KVPAT rows.
    add("Patients", scalarCount(c, QStringLiteral("KVPAT"), QStringLiteral("[Patient Type] IS NULL OR [Patient Type] <> 'Guarantor'")));
    add("Guarantors only", scalarCount(c, QStringLiteral("KVPAT"), QStringLiteral("[Patient Type] = 'Guarantor'")));
    add("Cases", scalarCount(c, QStringLiteral("KVCAS")));
    // The flag is passed as a bound parameter instead of being written into the SQL.
    add("Cash cases", scalarCount(c, QStringLiteral("KVCAS"), QStringLiteral("[Cash Case] = ?"), {true}));
    add("Transactions", scalarCount(c, QStringLiteral("KVTRN")));
    using TransactionTypes::Class;
    // The leading two spaces make these labels show indented under "Transactions" in lines().
    add("  charges", scalarCount(c, QStringLiteral("KVTRN"), TransactionTypes::sql(Class::Charge)));
    add("  payments", scalarCount(c, QStringLiteral("KVTRN"), TransactionTypes::sql(Class::Payment)));
    add("  adjustments", scalarCount(c, QStringLiteral("KVTRN"), TransactionTypes::sql(Class::RemovableAdjustment)));
    add("  comments", scalarCount(c, QStringLiteral("KVTRN"), TransactionTypes::sql(Class::Comment)));
    add("Applications", scalarCount(c, QStringLiteral("KVPAX")));
    add("Claims", scalarCount(c, QStringLiteral("KVCLA")));
    add("Deposits", scalarCount(c, QStringLiteral("KVDEP")));
    add("Statements", scalarCount(c, QStringLiteral("KVSTA")));
    add("Codes", scalarCount(c, QStringLiteral("KVPRO")));
    add("Carriers", scalarCount(c, QStringLiteral("KVINS")));
    add("Providers", scalarCount(c, QStringLiteral("KVPHY")));
    add("Referring providers", scalarCount(c, QStringLiteral("KVRPH")));
    add("Diagnoses", scalarCount(c, QStringLiteral("KVDIA")));
    add("Allowed amounts", scalarCount(c, QStringLiteral("KVALL")));

    // Without KVTRN the four amounts keep their default values.
    if (c.hasTable(QStringLiteral("KVTRN"))) {
        const PracticeTotals t = computePracticeTotals(c);
        s.charges = t.charges;
        s.payments = t.payments;
        s.adjustments = t.adjustments;
        s.total = t.total;
    }
    if (c.hasTable(QStringLiteral("KVPAT"))) {
        s.patientBalances = TcpQuery::scalar(c, QStringLiteral("SELECT SUM([Patient Reference Balance]) FROM KVPAT")).toCurrency();
        s.patientRemainders = TcpQuery::scalar(c, QStringLiteral("SELECT SUM([Patient_Remainder_Balance]) FROM KVPAT")).toCurrency();
    }
    return s;
}

std::int64_t PracticeSummary::count(const QString& name) const
{
    // Returns the first entry with exactly this label, including any leading spaces such as "
    // charges". An unknown label gives 0.
    for (const auto& [n, v] : counts)
        if (n == name)
            return v;
    return 0;
}

QStringList PracticeSummary::lines() const
{
    QList<QPair<QString, QString>> rows;
    for (const auto& [name, n] : counts)
        rows.append({name, formatNumber(u"#,##0", double(n))});
    auto amount = [&](const char* name, Currency v) { rows.append({QString::fromLatin1(name), formatNumber(u"#,##0.00", v)}); };
    amount("Charges", charges);
    amount("Payments", payments);
    amount("Adjustments", adjustments);
    amount("Total of all transactions", total);
    amount("Patient account balances", patientBalances);
    amount("Patient remainders", patientRemainders);
    // The label column is as wide as the longest label: "Total of all transactions" is 25
    // characters, so every label is padded to 27. Each value is right-aligned in 16 characters.
    qsizetype width = 0;
    for (const auto& r : rows)
        width = std::max(width, r.first.size());
    QStringList out;
    for (const auto& r : rows)
        out << r.first.leftJustified(width + 2) + r.second.rightJustified(16);
    return out;
}
