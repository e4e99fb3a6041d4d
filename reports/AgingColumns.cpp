/*
 * Turns the practice's aging column settings into buckets, then labels them, places ages and dates
 * in them, and builds the SQL sums and bind values that total amounts per bucket. The factory
 * functions read the settings; captions, bucketOf and cutoffs work from the stored start and ends.
 * bucketSumsSql and bucketParams must be used together, with buckets equal to the number of
 * cutoffs plus one, because the placeholders and the values line up by position. percentages and
 * addSummary produce the totals and shares shown under a finished aging table.
 */
#include "AgingColumns.h"

#include "PracticeOptions.h"
#include "ReportBuilder.h"

#include <algorithm>
#include <numeric>

using namespace Report;

AgingColumns::AgingColumns(int start, QList<int> ends) : m_start(start), m_ends(std::move(ends)) {}

// Three closed ends give four patient buckets; insurance reads four ends and so gets five.
AgingColumns AgingColumns::patient(const PracticeOptions& o)
{
    // Missing settings read as the defaults a new options row gets.
    return AgingColumns(o.number(QStringLiteral("Pat Aging Column 1 Start"), 0),
                        {o.number(QStringLiteral("Pat Aging Column 1 End"), 30), o.number(QStringLiteral("Pat Aging Column 2"), 60),
                         o.number(QStringLiteral("Pat Aging Column 3"), 90)});
}

AgingColumns AgingColumns::insurance(const PracticeOptions& o)
{
    return AgingColumns(o.number(QStringLiteral("Ins Aging Column 1 Start"), 0),
                        {o.number(QStringLiteral("Ins Aging Column 1 End"), 30), o.number(QStringLiteral("Ins Aging Column 2"), 60),
                         o.number(QStringLiteral("Ins Aging Column 3"), 90), o.number(QStringLiteral("Ins Aging Column 4"), 120)});
}

QStringList AgingColumns::captions() const
{
    QStringList out;
    // Each caption starts one day after the previous end: with start 0 and ends 30, 60, 90 the
    // loop yields "0-30", "31-60", "61-90" and then "91+".
    int from = m_start;
    for (int end : m_ends) {
        out << QStringLiteral("%1-%2").arg(from).arg(end);
        from = end + 1;
    }
    out << QStringLiteral("%1+").arg(from);
    return out;
}

int AgingColumns::bucketOf(int ageDays) const
{
    // The first end at or above the age wins, so a negative age lands in bucket 0; 45 days with
    // the defaults gives 1. The start is not consulted here.
    for (int i = 0; i < m_ends.size(); ++i)
        if (ageDays <= m_ends[i])
            return i;
    // Older than every end: the open last bucket, whose index equals the number of ends.
    return int(m_ends.size());
}

int AgingColumns::bucketOf(const QDate& agingDate, const QDate& asOf) const
{
    if (!agingDate.isValid())
        return 0;
    // daysTo counts from the aging date to asOf, so an aging date later than asOf gives a negative
    // age and counts as current.
    return bucketOf(int(agingDate.daysTo(asOf)));
}

QList<QDate> AgingColumns::cutoffs(const QDate& asOf) const
{
    QList<QDate> out;
    for (int end : m_ends)
        out << asOf.addDays(-end);
    return out;
}

QStringList AgingColumns::bucketSumsSql(int buckets, const QString& date, const QString& condition, const QString& amount)
{
    QStringList sums;
    for (int i = 0; i < buckets; ++i) {
        QString when;
        // Bucket 0 binds one value (its own cutoff), middle buckets two (the previous cutoff, then
        // their own), and the last bucket one (the previous cutoff). bucketParams emits them in
        // that order. condition, date and amount go into the SQL text as given.
        if (i == 0)
            when = QStringLiteral("(%1 IS NULL OR %1 >= ?)").arg(date);
        else if (i < buckets - 1)
            when = QStringLiteral("(%1 < ? AND %1 >= ?)").arg(date);
        else
            when = QStringLiteral("%1 < ?").arg(date);
        sums << QStringLiteral("SUM(CASE WHEN %1 AND %2 THEN %3 ELSE 0 END)").arg(condition, when, amount);
    }
    return sums;
}

QList<Value> AgingColumns::bucketParams(const QList<QDate>& cutoffs)
{
    QList<Value> params;
    const qsizetype buckets = cutoffs.size() + 1;
    // With cutoffs c0, c1, c2 this emits c0 | c0, c1 | c1, c2 | c2: six values for the four sums
    // of bucketSumsSql(4, ...).
    for (qsizetype i = 0; i < buckets; ++i) {
        if (i > 0)
            params << Value(cutoffs[i - 1]);
        if (i < buckets - 1)
            params << Value(cutoffs[i]);
    }
    return params;
}

QList<double> AgingColumns::percentages(const QList<Currency>& amounts)
{
    QList<double> out(amounts.size(), 0.0);
    const std::int64_t total =
        std::accumulate(amounts.begin(), amounts.end(), std::int64_t(0), [](std::int64_t s, Currency c) { return s + c.raw(); });
    if (total == 0)
        return out;
    // Shares in hundredths of a percent: floor each, then hand the hundredths still missing to
    // the largest remainders. 128-bit products: amounts may be large.
    struct Part {
        std::int64_t share;
        __int128 remainder;
        qsizetype at;
    };
    QList<Part> parts;
    std::int64_t given = 0;
    // Negating both the scaled amounts and the total keeps the denominator positive, so the shares
    // take the sign of each amount relative to the total.
    const __int128 denominator = total < 0 ? -__int128(total) : __int128(total);
    for (qsizetype i = 0; i < amounts.size(); ++i) {
        __int128 scaled = __int128(amounts[i].raw()) * 10000;
        if (total < 0)
            scaled = -scaled;
        __int128 q = scaled / denominator, r = scaled % denominator;
        // C++ division truncates toward zero, so a negative scaled amount leaves a negative
        // remainder; stepping the quotient down gives a floor with a remainder in [0,
        // denominator).
        if (r < 0) {
            q -= 1;
            r += denominator;
        }
        parts.append({std::int64_t(q), r, i});
        given += std::int64_t(q);
    }
    // A stable sort puts the earlier amount first when remainders tie: for 1, 1, 1 each floor is
    // 3333 with remainder 1, and the missing hundredth goes to the first, giving 33.34, 33.33,
    // 33.33.
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) { return a.remainder > b.remainder; });
    for (qsizetype k = 0; given < 10000 && k < parts.size(); ++k, ++given)
        parts[k].share += 1;
    for (const Part& p : parts)
        out[p.at] = double(p.share) / 100.0;
    return out;
}

// "Report Aging Totals" and "Percent of Aging Total" under the bucket captions; the totals are
// read when an output lays the table out, so building the document costs nothing.
void AgingColumns::addSummary(ReportBuilder& b, const QStringList& captions, std::function<QList<Currency>()> amounts, const QString& note)
{
    b.spacer(4);
    TableBuilder& t = b.table();
    t.column(QString(), ColumnType::Text, 2.4);
    for (const QString& caption : captions)
        t.column(caption, ColumnType::Money, 1.1).decimals(2);
    // Captures copies, and amounts is called each time the rows are produced, so the totals come
    // from the data at layout time.
    t.rows([captions, amounts] {
        const QList<Currency> sums = amounts();
        QList<TableItem> items;
        TableItem money;
        money.cells << QStringLiteral("Report Aging Totals");
        for (Currency c : sums)
            money.cells << c;
        items << money;
        TableItem percent;
        percent.cells << QStringLiteral("Percent of Aging Total");
        // The last column is the balance: the buckets' shares of it add up to 100.
        const QList<double> shares = AgingColumns::percentages(sums.mid(0, sums.size() - 1));
        for (double share : shares)
            percent.cells << share;
        // The balance column reads 100 unless the balance is zero.
        percent.cells << (sums.back() == Currency() ? 0.0 : 100.0);
        items << percent;
        return std::unique_ptr<RowCursor>(new ListCursor(std::make_shared<const QList<TableItem>>(items)));
    });
    if (!note.isEmpty())
        b.text(note, {FontRole::Small});
}

