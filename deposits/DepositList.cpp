/*
 * Describes the deposit list's columns, including a computed payment text and hidden columns that
 * Add Field can add. It holds the list's day, Show All, unapplied-only and sort choices. Each
 * setter stores its value and calls rebuild(), which turns the whole state into a filter and an
 * index range on the ListCursor. Static helpers decide a row's colour, its payment text and
 * whether Apply may act; hasDetail asks KVTRN whether Detail may act.
 */
#include "DepositList.h"

#include "Dates.h"
#include "Formats.h"
#include "TcpQuery.h"

namespace {

ListColumn column(const char* field, const char* caption, int width, const char* sortIndex = "", bool shown = true)
{
    return listColumn(QString::fromUtf8(field), QString::fromUtf8(caption), width, QString::fromUtf8(sortIndex), shown);
}

} // namespace

const QList<DepositList::SortOrder>& DepositList::sortOrders()
{
    // Built once. The first entry is the constructor's starting caption and also sortIndex()'s
    // fallback, so it must stay first.
    static const QList<SortOrder> orders{
        {QStringLiteral("Date-Description"), QStringLiteral("PRIMARY")},
        {QStringLiteral("Date-Payor"), QStringLiteral("PAYOR")},
        {QStringLiteral("Insurance Code"), QStringLiteral("IDXINSURANCE")},
        {QStringLiteral("Patient Chart"), QStringLiteral("IDXCHARTNUMBER")},
        {QStringLiteral("Amount"), QStringLiteral("IDXPAYMENTAMOUNT")},
        {QStringLiteral("Description"), QStringLiteral("IDXDESCRIPTION")},
        {QStringLiteral("Payor"), QStringLiteral("IDXPAYOR")},
    };
    return orders;
}

ListDefinition DepositList::definition()
{
    ListDefinition d;
    d.table = QStringLiteral("KVDEP");
    d.window = QStringLiteral("TformDepositList");
    d.grid = QStringLiteral("grdDeposits");
    d.keyField = QStringLiteral("Entry Number");
    d.keyIndex = QStringLiteral("IDXENTRYNUMBER");
    d.defaultIndex = QStringLiteral("PRIMARY");
    // Payment Text has no stored field; it is computed from Payment Amount.
    ListColumn payment = column("Payment Text", "Payment Amount", 100);
    payment.format = ListFormat::Text;
    payment.alignRight = true;
    payment.compute = [](const ListRow& r) {
        return Value(paymentText(r.value(QStringLiteral("Payment Amount")).toCurrency()));
    };
    d.columns = {
        column("Deposit Date", "Deposit Date", 85, "PRIMARY"),
        column("Description", "Description", 170, "IDXDESCRIPTION"),
        column("Payor Name", "Payor Name", 190, "IDXPAYOR"),
        column("Payor Type", "Payor Type", 80),
        payment,
        [] {
            ListColumn c = column("Unapplied Amount", "Unapplied", 90);
            c.format = ListFormat::Money;
            return c;
        }(),
        // Offered by Add Field.
        column("Insurance Code", "Insurance", 70, "IDXINSURANCE", false),
        column("Chart Number", "Chart", 80, "IDXCHARTNUMBER", false),
        column("Payment Method", "Method", 80, "", false),
        column("Check Number", "Check Number", 100, "", false),
        column("Deposit Code", "Code", 40, "", false),
    };
    // Fetches Payment Amount for the computed column and Entry Number as the key, although no
    // column shows either of them.
    d.extraFields = {QStringLiteral("Payment Amount"), QStringLiteral("Entry Number")};
    return d;
}

// Examples: payment 0 gives Navy whatever is unapplied; payment 50.00 with 0 or less unapplied
// gives Silver; payment 50.00 with 10.00 unapplied gives White.
DepositList::RowStyle DepositList::rowStyle(Currency payment, Currency unapplied)
{
    if (payment.isZero())
        return RowStyle::Navy;
    return unapplied <= Currency() ? RowStyle::Silver : RowStyle::White;
}

QString DepositList::paymentText(Currency payment)
{
    return payment.isZero() ? QStringLiteral("EOB Only") : formatNumber(u"#,##0.00", payment);
}

// No filter or range is set here; the first setter call builds them.
DepositList::DepositList(Connection& c, MessageBoxes& boxes)
    : m_c(c), m_cursor(c, definition(), boxes), m_sort(sortOrders().front().caption)
{
    m_cursor.setPageSizes(PageSize, 0);
}

void DepositList::setDate(const QDate& date, const QDate& programDate)
{
    m_date = date.isValid() ? date : programDate;
    rebuild();
}

void DepositList::setShowAll(bool all)
{
    m_showAll = all;
    rebuild();
}

void DepositList::setUnappliedOnly(bool only)
{
    m_unappliedOnly = only;
    rebuild();
}

bool DepositList::setSortOrder(const QString& caption)
{
    for (const SortOrder& o : sortOrders()) {
        if (o.caption == caption) {
            m_sort = caption;
            m_cursor.setIndex(o.index);
            rebuild();
            return true;
        }
    }
    return false;
}

void DepositList::rebuild()
{
    // The orders that begin with the deposit date read the day as a range of their index, so a
    // day opens at once however many deposits the practice holds; the others filter on the day.
    // (A filter on the day beside the range would lead the engine's planner to read the whole
    // table instead of the range.)
    const QString index = sortIndex();
    // Example: with Show All off and the Amount order, the filter is "([Deposit Date] = CTOD(?))"
    // with the day bound as text. Adding unapplied-only appends " AND ([Unapplied Amount] > 0)".
    // With Date-Payor, the day is an index range instead. With Show All on, there is no day filter
    // and the range is cleared.
    const bool dayRange = !m_showAll && (index == u"PRIMARY" || index == u"PAYOR");
    QStringList parts;
    QList<Value> params;
    if (!m_showAll && !dayRange) {
        // The day's date goes in as a bound value of CTOD, never as part of the expression.
        parts << QStringLiteral("([Deposit Date] = CTOD(?))");
        params << Value(formatMmDdYyyy(m_date));
    }
    if (m_unappliedOnly)
        parts << QStringLiteral("([Unapplied Amount] > 0)");
    m_filter = parts.join(QStringLiteral(" AND "));
    // An empty filter is set when no part applies, which replaces any earlier filter.
    m_cursor.setFilter(m_filter, params);
    if (dayRange)
        m_cursor.setRange({m_date}, {m_date});
    else
        m_cursor.clearRange();
}

// An unknown caption falls back to the first order's index.
QString DepositList::sortIndex() const
{
    for (const SortOrder& o : sortOrders())
        if (o.caption == m_sort)
            return o.index;
    return sortOrders().front().index;
}

bool DepositList::canApply(std::int64_t entryNumber, const QString& payorType)
{
    // An entry number of 0 is a deposit not yet saved. The payor type is trimmed so that padded
    // stored text still matches.
    return entryNumber > 0 && payorType.trimmed() != QStringLiteral("Capitation");
}

bool DepositList::hasDetail(std::int64_t entryNumber) const
{
    // An unsaved deposit is refused without a query. `LIMIT 1` asks only whether any drawn
    // transaction exists.
    return entryNumber > 0
           && !TcpQuery::scalar(m_c, QStringLiteral("SELECT [Entry Number] FROM KVTRN WHERE [Deposit ID] = ? LIMIT 1"), {entryNumber})
                   .isEmpty();
}
