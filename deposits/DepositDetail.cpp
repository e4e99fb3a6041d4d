/*
 * Builds the deposit detail grid rows from the transaction table and the application table, and
 * turns each row into its column texts. Each payment drawn from the deposit gives one payment row,
 * and the charges it was applied to from this same deposit follow it directly. Patient names are
 * looked up once per chart and kept for the rest of the call.
 */
#include "DepositDetail.h"

#include "Connection.h"
#include "Dates.h"
#include "Formats.h"
#include "RowQueries.h"
#include "TransactionLookup.h"
#include "TransactionTypes.h"

#include <QHash>

QStringList DepositDetail::columnTitles()
{
    return {QStringLiteral("Chart Number"),     QStringLiteral("Patient Name"),     QStringLiteral("Prod/Chrg Code"),
            QStringLiteral("Prod/Chrg Amount"), QStringLiteral("Unapplied"),        QStringLiteral("Transaction Type"),
            QStringLiteral("Dates of Service"), QStringLiteral("Pay/Adj Code"),     QStringLiteral("Pay/Adj Amount")};
}

QList<DepositDetail::Row> DepositDetail::rows(Connection& c, std::int64_t deposit)
{
    QList<Row> out;
    // A zero or negative number names no deposit, so no query is run.
    if (deposit <= 0)
        return out;
    // The filter column comes from RowQueries::keyColumn. Ordering by chart, then entry, fixes the
    // order of the payment rows.
    const QList<RowData> payments = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT [Entry Number], [Chart Number], [Procedure Code], [Amount], [Transaction Type], [Date From], "
                       "[Date To] FROM KVTRN WHERE %1 = ? ORDER BY [Chart Number], [Entry Number]")
            .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Deposit ID"))),
        {deposit});
    QHash<QString, QString> names;
    // Caches each chart's name, including an empty one when no patient is found, so a chart seen
    // on many rows is looked up once. Last Doe, first Jane, initial Q gives "Doe, Jane Q"; with no
    // initial it gives "Doe, Jane".
    auto nameOf = [&](const QString& chart) {
        auto it = names.constFind(chart);
        if (it != names.constEnd())
            return *it;
        QString name;
        if (const auto p = TransactionLookup::findPatient(c, chart)) {
            const QString middle = p->text(QStringLiteral("Middle Initial")).trimmed();
            name = p->text(QStringLiteral("Last Name")).trimmed() + QStringLiteral(", ") + p->text(QStringLiteral("First Name")).trimmed()
                   + (middle.isEmpty() ? QString() : QStringLiteral(" ") + middle);
        }
        names.insert(chart, name);
        return name;
    };
    // Sums every application of a payment, from any deposit, to find what is left unapplied.
    const QString applied = QStringLiteral("SELECT SUM([Payment Amount]) FROM KVPAX WHERE %1 = ?")
                                .arg(RowQueries::keyColumn(c, QStringLiteral("KVPAX"), QStringLiteral("Payment Reference")));
    // Finds the charges the payment was applied to, limited to applications made from this
    // deposit.
    const QString charges = QStringLiteral("SELECT [Charge Reference] FROM KVPAX WHERE %1 = ? AND [Deposit ID] = ? "
                                           "ORDER BY [Charge Reference]")
                                .arg(RowQueries::keyColumn(c, QStringLiteral("KVPAX"), QStringLiteral("Payment Reference")));
    for (const RowData& p : payments) {
        Row r;
        r.entry = p.integer(QStringLiteral("Entry Number"));
        r.chart = p.text(QStringLiteral("Chart Number")).trimmed();
        r.patientName = nameOf(r.chart);
        r.type = p.text(QStringLiteral("Transaction Type")).trimmed();
        r.from = p.date(QStringLiteral("Date From"));
        r.to = p.date(QStringLiteral("Date To"));
        r.payCode = p.text(QStringLiteral("Procedure Code")).trimmed();
        r.payAmount = p.money(QStringLiteral("Amount"));
        // A deductible's own amount is 0: what it recorded sits on its application.
        if (!TransactionTypes::isDeductible(r.type))
            r.unapplied = roundMoney(r.payAmount - RowQueries::cachedScalar(c, applied, {r.entry}).toCurrency());
        out.append(r);
        // Charge rows are appended right after their payment, so the grid reads as a payment
        // followed by its charges.
        for (const RowData& a : RowQueries::selectRows(c, charges, {r.entry, deposit})) {
            const auto charge = TransactionLookup::findTransaction(c, a.integer(QStringLiteral("Charge Reference")));
            if (!charge)
                continue;
            Row cr;
            cr.charge = true;
            cr.entry = charge->integer(QStringLiteral("Entry Number"));
            cr.chart = charge->text(QStringLiteral("Chart Number")).trimmed();
            cr.patientName = nameOf(cr.chart);
            cr.chargeCode = charge->text(QStringLiteral("Procedure Code")).trimmed();
            cr.chargeAmount = charge->money(QStringLiteral("Amount"));
            cr.type = charge->text(QStringLiteral("Transaction Type")).trimmed();
            cr.from = charge->date(QStringLiteral("Date From"));
            cr.to = charge->date(QStringLiteral("Date To"));
            out.append(cr);
        }
    }
    return out;
}

// Payment rows fill Unapplied and the Pay/Adj columns, charge rows fill the Prod/Chrg columns, and
// the other cells are left blank.
QStringList DepositDetail::texts(const Row& r)
{
    auto money = [](Currency c) { return formatNumber(u"#,##0.00", c); };
    // Shows a single date when the end is missing or equals the start; otherwise both dates are
    // joined by " - ".
    QString dates = formatMdy(r.from);
    if (r.to.isValid() && r.to != r.from)
        dates += QStringLiteral(" - ") + formatMdy(r.to);
    return {r.chart,
            r.patientName,
            r.charge ? r.chargeCode : QString(),
            r.charge ? money(r.chargeAmount) : QString(),
            r.charge ? QString() : money(r.unapplied),
            r.type,
            dates,
            r.charge ? QString() : r.payCode,
            r.charge ? QString() : money(r.payAmount)};
}
