/*
 * Produces the Deposit List document: a table of KVDEP deposits, filtered by an optional date
 * range and an unapplied-only flag. The rows are ordered by the key list that orderOf builds from
 * the chosen index name. DepositRows is the row cursor; the builder's factory makes a new one each
 * time it is called, from a copy of the criteria. The scope line under the title names the date
 * range and the filter that were chosen.
 */
#include "DepositListReport.h"

#include "Connection.h"
#include "Dates.h"
#include "PatientLedgerReport.h"
#include "ReportBuilder.h"
#include "Session.h"
#include "SliceQuery.h"

using namespace Report;

namespace {

// The order of each index the list sorts by, ending in the entry number so that every row has a
// key of its own. Keys may not be null, so empty values sort first.
QStringList orderOf(const QString& index)
{
    const QString date = QStringLiteral("COALESCE([Deposit Date], '1900-01-01')");
    auto upper = [](const char* column) { return QStringLiteral("COALESCE(UPPER([%1]), '')").arg(QLatin1String(column)); };
    const QString entry = QStringLiteral("[Entry Number]");
    // Index names compare without regard to case. Any name not matched here, PRIMARY among them,
    // falls back to date, then description.
    const QString ix = index.toUpper();
    // PAYOR sorts by date and then by payor within each date, whereas IDXPAYOR below sorts by
    // payor alone.
    if (ix == u"PAYOR")
        return {date, upper("Payor Name"), entry};
    if (ix == u"IDXINSURANCE")
        return {upper("Insurance Code"), entry};
    if (ix == u"IDXCHARTNUMBER")
        return {upper("Chart Number"), entry};
    if (ix == u"IDXPAYMENTAMOUNT")
        return {QStringLiteral("COALESCE([Payment Amount], 0)"), entry};
    if (ix == u"IDXDESCRIPTION")
        return {upper("Description"), entry};
    if (ix == u"IDXPAYOR")
        return {upper("Payor Name"), entry};
    return {date, upper("Description"), entry};
}

class DepositRows final : public RowCursor
{
public:
    // Each bound that is given adds a condition and a parameter in the same order, so the
    // placeholders and the parameters stay aligned. When a bound is invalid, that side of the
    // range is left open.
    DepositRows(Connection& c, const DepositListReport::Criteria& k, int sliceRows)
    {
        const QStringList columns = {QStringLiteral("[Deposit Date]"), QStringLiteral("[Description]"), QStringLiteral("[Payor Name]"),
                                     QStringLiteral("[Payor Type]"), moneyTicksSql(c.kind(), QStringLiteral("COALESCE([Payment Amount], 0)")),
                                     moneyTicksSql(c.kind(), QStringLiteral("COALESCE([Unapplied Amount], 0)"))};
        QStringList where;
        QList<Value> params;
        if (k.from.isValid()) {
            where << QStringLiteral("[Deposit Date] >= ?");
            params << k.from;
        }
        if (k.to.isValid()) {
            where << QStringLiteral("[Deposit Date] <= ?");
            params << k.to;
        }
        // Keeps only strictly positive amounts. A null amount fails the comparison in SQL, so that
        // row is left out too.
        if (k.unappliedOnly)
            where << QStringLiteral("[Unapplied Amount] > 0");
        m_query = std::make_unique<SliceQuery>(c, columns, QStringLiteral("KVDEP"), where.join(QStringLiteral(" AND ")), params,
                                               orderOf(k.index), QString(), sliceRows);
    }
    bool next(TableItem& item) override
    {
        if (!m_query->next())
            return false;
        const SliceQuery& q = *m_query;
        item.kind = TableItem::Kind::Row;
        // Unlike the other reports, the texts here are trimmed on both sides.
        item.cells = {q.value(0).toDate(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
                      q.value(3).toString().trimmed(), Currency::fromRaw(q.value(4).toInt()), Currency::fromRaw(q.value(5).toInt())};
        return true;
    }

private:
    std::unique_ptr<SliceQuery> m_query;
};

} // namespace

// Chooses the scope text: no bounds gives "All deposits", equal bounds give a single date, and
// otherwise the text shows the range from one date to the other.
Document DepositListReport::document(int sliceRows) const
{
    ReportBuilder b(title());
    QString scope;
    if (!m_criteria.from.isValid() && !m_criteria.to.isValid())
        scope = QStringLiteral("All deposits");
    else if (m_criteria.from == m_criteria.to)
        scope = QStringLiteral("Deposits of ") + formatMmDdYyyy(m_criteria.from);
    else
        scope = QStringLiteral("Deposits of ") + formatMmDdYyyy(m_criteria.from) + QStringLiteral(" to ") + formatMmDdYyyy(m_criteria.to);
    if (m_criteria.unappliedOnly)
        scope += QStringLiteral(", unapplied only");
    PatientLedgerReport::beginDocument(b, m_session, title(), scope);
    Connection* c = &m_session.connection();
    // Copied so that the row factory holds its own criteria and does not read this report's
    // members when rows are drawn.
    const Criteria k = m_criteria;
    b.table()
        .column(QStringLiteral("Deposit Date"), ColumnType::Date, 1.3)
        .column(QStringLiteral("Description"), ColumnType::Text, 2.1)
        .column(QStringLiteral("Payor Name"), ColumnType::Text, 2.1)
        .column(QStringLiteral("Payor Type"), ColumnType::Text, 1.1)
        .column(QStringLiteral("Payment Amount"), ColumnType::Money, 1.6, true)
        .column(QStringLiteral("Unapplied"), ColumnType::Money, 1.3, true)
        .rows([c, k, sliceRows] { return std::unique_ptr<RowCursor>(new DepositRows(*c, k, sliceRows)); })
        .totals(QStringLiteral("Total"))
        .emptyText(QStringLiteral("There are no deposits to list."));
    return b.build();
}
