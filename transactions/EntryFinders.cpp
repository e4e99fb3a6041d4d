/*
 * Answers the entry window's two chart look-ups with direct SQL over KVTRN. The first groups the
 * chart's lines by document number and sums only charge-type amounts. The second filters the
 * chart's lines by optional date, code and amount terms, then labels each hit with its case
 * description, read separately from KVCAS. Both trim and upper-case the chart first and return an
 * empty list for a blank chart without running a query.
 */
#include "EntryFinders.h"

#include "Connection.h"
#include "RowQueries.h"
#include "TcpQuery.h"
#include "TransactionTypes.h"

#include <QHash>
#include <cmath>

using RowQueries::keyColumn;

namespace EntryFinders {

namespace {
const QString Trn = QStringLiteral("KVTRN");
}

QList<DocumentLine> documents(Connection& c, const QString& chart)
{
    QList<DocumentLine> out;
    const QString key = chart.trimmed().toUpper();
    if (key.isEmpty())
        return out;
    // Chart and document written as the terms of IDXDOCUMENT, so both engines answer from it.
    const QString doc = keyColumn(c, Trn, QStringLiteral("Document Number"));
    TcpQuery q(c);
    // %1 is the chart key column, %2 the document key column and %3 a charge-type test on the
    // upper-cased type. Lines with a blank document number are left out, and non-charge lines
    // still count toward First Date but add 0 to Charges.
    q.setSql(QStringLiteral("SELECT %2 AS [Document Number], MIN([Date From]) AS [First Date], "
                            "SUM(CASE WHEN %3 THEN [Amount] ELSE 0 END) AS [Charges] "
                            "FROM KVTRN WHERE %1 = ? AND %2 <> '' "
                            "GROUP BY %2 ORDER BY [First Date] DESC, [Document Number] DESC")
                 .arg(keyColumn(c, Trn, QStringLiteral("Chart Number"), true), doc,
                      TransactionTypes::sqlCharge(QStringLiteral("UPPER([Transaction Type])"))));
    q.setParams({key});
    q.open();
    while (!q.eof()) {
        // Values are read by position, in the SELECT's order: document, first date, charges.
        out.append({q.value(0).toString(), q.value(1).toDate(), q.value(2).toCurrency()});
        q.next();
    }
    return out;
}

QList<CaseLine> findCases(Connection& c, const QString& chart, const CaseCriteria& criteria)
{
    QList<CaseLine> out;
    const QString key = chart.trimmed().toUpper();
    if (key.isEmpty())
        return out;

    // The WHERE text and the parameter list grow together, so each ? lines up with its value:
    // chart first, then date, code and amount when given.
    QString where = QStringLiteral("%1 = ?").arg(keyColumn(c, Trn, QStringLiteral("Chart Number")));
    QList<Value> params{key};
    if (criteria.date.isValid()) {
        where += QStringLiteral(" AND [Date From] = ?");
        params << criteria.date;
    }
    if (const QString code = criteria.code.trimmed().toUpper(); !code.isEmpty()) {
        where += QStringLiteral(" AND UPPER([Procedure Code]) = ?");
        params << code;
    }
    if (criteria.amount) {
        // Amounts are stored as doubles and payments carry their sign: compare magnitudes to the cent.
        where += QStringLiteral(" AND ABS(ABS([Amount]) - ?) < 0.005");
        // A typed -25.00 or 25.00 both bind 25.00, and a stored -25.00 payment gives ABS(25.00 -
        // 25.00) = 0 < 0.005, so it matches.
        params << (*criteria.amount < Currency() ? -*criteria.amount : *criteria.amount);
    }

    // Case descriptions are read once for the chart into a hash instead of being joined. A case
    // number with no KVCAS row gets an empty description.
    QHash<std::int64_t, QString> descriptions;
    for (const RowData& r : RowQueries::selectRows(
             c,
             QStringLiteral("SELECT [Case Number], [Description] FROM KVCAS WHERE %1 = ?")
                 .arg(keyColumn(c, QStringLiteral("KVCAS"), QStringLiteral("Chart Number"), true)),
             {key}))
        descriptions.insert(r.integer(QStringLiteral("Case Number")), r.text(QStringLiteral("Description")));

    TcpQuery q(c);
    q.setSql(QStringLiteral("SELECT [Case Number], [Date From], [Procedure Code], [Amount], [Entry Number] FROM KVTRN "
                            "WHERE %1 ORDER BY [Date From] DESC, [Entry Number] DESC")
                 .arg(where));
    q.setParams(params);
    q.open();
    while (!q.eof()) {
        CaseLine line;
        line.caseNumber = q.value(0).toInt();
        line.caseDescription = descriptions.value(line.caseNumber);
        line.date = q.value(1).toDate();
        line.code = q.value(2).toString();
        line.amount = q.value(3).toCurrency();
        line.entryNumber = q.value(4).toInt();
        out.append(line);
        q.next();
    }
    return out;
}

} // namespace EntryFinders
