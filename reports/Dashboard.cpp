#include "Dashboard.h"

#include "ClaimStatus.h"
#include "Connection.h"
#include "Engine.h"
#include "InsuranceAgingReport.h"
#include "PatientAgingReport.h"
#include "Session.h"
#include "TransactionTypes.h"

#include <QLocale>
#include <QMap>

namespace Dashboard {

namespace {

Currency ticks(Statement& st, int column)
{
    return Currency::fromRaw(st.value(column, FieldType::Integer).toInt());
}

// The classes as the practice totals count them: a take-back gives money back, so it is counted
// with the payments; the other adjustments are what the practice chose not to collect.
QString paymentCondition()
{
    return QStringLiteral("(%1 OR %2)").arg(TransactionTypes::sqlPayment(), TransactionTypes::sql(TransactionTypes::Class::TakeBack));
}

QString adjustmentCondition()
{
    return QStringLiteral("([Transaction Type] IN ('S', 'T', 'U', 'W', 'X'))");
}

QList<Month> monthsUpTo(Connection& c, const QDate& asOf)
{
    QList<Month> months;
    const QDate last(asOf.year(), asOf.month(), 1);
    for (int i = 11; i >= 0; --i)
        months << Month{last.addMonths(-i), {}, {}, {}};
    // One pass over the year's dates; the days are put into their months here, which keeps the
    // SQL free of either engine's date functions.
    const QString amount = moneyTicksSql(c.kind(), QStringLiteral("COALESCE([Amount], 0)"));
    const QString sql = QStringLiteral("SELECT [Date From], SUM(CASE WHEN %1 THEN %4 ELSE 0 END), SUM(CASE WHEN %2 THEN %4 ELSE 0 END), "
                                       "SUM(CASE WHEN %3 THEN %4 ELSE 0 END) FROM KVTRN WHERE [Date From] >= ? AND [Date From] <= ? "
                                       "GROUP BY [Date From]")
                            .arg(TransactionTypes::sqlCharge(), paymentCondition(), adjustmentCondition(), amount);
    Statement& st = c.cached(sql);
    st.reset();
    st.bind(0, Value(months.front().first));
    st.bind(1, Value(asOf));   // lines dated after it are not yet part of the month
    while (st.next()) {
        const QDate day = st.value(0, FieldType::Date).toDate();
        const int at = int((day.year() - months.front().first.year()) * 12 + day.month() - months.front().first.month());
        if (at < 0 || at >= months.size())
            continue;
        months[at].charges += ticks(st, 1);
        months[at].payments += ticks(st, 2);
        months[at].adjustments += ticks(st, 3);
    }
    st.reset();
    return months;
}

QList<StatusCount> claimsByStatus(Connection& c)
{
    QMap<int, int> counts;   // by the status's code, "Other" last
    constexpr int Other = 99;
    for (int position = 1; position <= 3; ++position) {
        const QString carrier = QStringLiteral("[Insurance Carrier %1]").arg(position);
        Statement& st = c.cached(QStringLiteral("SELECT %1, COUNT(*) FROM KVCLA WHERE %2 IS NOT NULL AND %2 <> '' GROUP BY %1")
                                     .arg(QLatin1Char('[') + ClaimStatuses::column(position) + QLatin1Char(']'), carrier));
        st.reset();
        while (st.next()) {
            const auto status = ClaimStatuses::fromCode(st.value(0).toString().trimmed());
            counts[status ? int(*status) : Other] += int(st.value(1, FieldType::Integer).toInt());
        }
        st.reset();
    }
    QList<StatusCount> out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out << StatusCount{it.key() == Other ? QStringLiteral("Other") : ClaimStatuses::name(ClaimStatus(it.key())), it.value()};
    return out;
}

} // namespace

QString Month::caption() const { return QLocale::c().toString(first, QStringLiteral("MMM yyyy")); }

Currency Aging::total() const
{
    Currency sum;
    for (const Currency& a : amounts)
        sum += a;
    return sum;
}

Figures compute(Session& session, const QDate& asOfGiven)
{
    Connection& c = session.connection();
    Figures f;
    f.asOf = asOfGiven.isValid() ? asOfGiven : session.programDate();
    f.months = monthsUpTo(c, f.asOf);

    const PatientAgingReport patient(session, f.asOf);
    const PatientAgingReport::Totals pt = patient.totals();
    f.patientAging.captions = patient.columns().captions();
    f.patientAging.amounts = pt.buckets;
    f.patientUnapplied = pt.unapplied;
    f.receivables = pt.balance;

    // A charge that two carriers still owe counts under both, as each carrier's aging lists it.
    for (int position = 1; position <= 3; ++position) {
        const InsuranceAgingReport insurance(session, position, f.asOf);
        const QList<Currency> totals = insurance.totals();
        if (f.insuranceAging.captions.isEmpty()) {
            f.insuranceAging.captions = insurance.columns().captions();
            f.insuranceAging.amounts = QList<Currency>(totals.size());
        }
        for (qsizetype i = 0; i < totals.size() && i < f.insuranceAging.amounts.size(); ++i)
            f.insuranceAging.amounts[i] += totals[i];
    }

    if (c.hasTable(QStringLiteral("KVCLA")))
        f.claims = claimsByStatus(c);

    // Days in receivables = receivables / (charges of the last 90 days / 90): how many days of the
    // practice's recent charging are still owed to it. The 90 days end with asOf, inclusive.
    Statement& st = c.cached(QStringLiteral("SELECT SUM(%1) FROM KVTRN WHERE %2 AND [Date From] >= ? AND [Date From] <= ?")
                                 .arg(moneyTicksSql(c.kind(), QStringLiteral("COALESCE([Amount], 0)")), TransactionTypes::sqlCharge()));
    st.reset();
    st.bind(0, Value(f.asOf.addDays(-89)));
    st.bind(1, Value(f.asOf));
    if (st.next())
        f.charges90 = ticks(st, 0);
    st.reset();
    if (f.charges90 > Currency())
        f.daysInReceivables = double(f.receivables.raw()) * 90.0 / double(f.charges90.raw());
    return f;
}

QString daysText(const std::optional<double>& days)
{
    return days ? QString::number(*days, 'f', 1) : QStringLiteral("--");
}

} // namespace Dashboard
