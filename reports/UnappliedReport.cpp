/*
 * Lists the payments and adjustments that still have an unapplied amount, ordered by chart, date
 * and entry number. Cursor wraps a SliceQuery over transactions left-joined to patients and turns
 * each row into a Line. lines() hands a cursor to callers that want the data. document() builds a
 * landscape table whose row factory makes a new Cursor, and UnappliedRows turns each Line into
 * cells.
 */
#include "UnappliedReport.h"

#include "Connection.h"
#include "PatientLedgerReport.h"
#include "ReportBuilder.h"
#include "ReportRows.h"
#include "Session.h"
#include "SliceQuery.h"
#include "TransactionTypes.h"

using namespace Report;

UnappliedReport::Cursor::Cursor(Connection& c, int sliceRows)
{
    // The type expression is shared by the select list and the WHERE conditions so both name the
    // same column.
    const QString type = QStringLiteral("t.[Transaction Type]");
    const QStringList select = {
        QStringLiteral("t.[Chart Number]"), QStringLiteral("p.[Last Name]"),  QStringLiteral("p.[First Name]"),
        QStringLiteral("t.[Date From]"),    QStringLiteral("t.[Entry Number]"), type,
        QStringLiteral("t.[Procedure Code]"), QStringLiteral("t.[Description]"),
        moneyTicksSql(c.kind(), QStringLiteral("COALESCE(t.[Amount], 0)")),
        moneyTicksSql(c.kind(), QStringLiteral("COALESCE(t.[Unapplied Amount], 0)")),
    };
    // Both sides of the join use the upper-cased expressions the chart indexes order by, so chart
    // numbers match regardless of case and the engine can use those indexes.
    const QString from = QStringLiteral("KVTRN t LEFT JOIN KVPAT p ON %1 = %2")
                             .arg(SliceQuery::key(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true, QStringLiteral("p")),
                                  SliceQuery::key(c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number"), true, QStringLiteral("t")));
    // Payments (take-backs among the adjustment letters) and adjustments with something left.
    const QString where = QStringLiteral("(%1 OR %2) AND COALESCE(t.[Unapplied Amount], 0) <> 0")
                              .arg(TransactionTypes::sqlPayment(type), TransactionTypes::sql(TransactionTypes::Class::Adjustment, type));
    // Chart, date and entry number are the slice keys, and the rows come in that order.
    const QStringList keys = {SliceQuery::key(c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number"), true, QStringLiteral("t")),
                              SliceQuery::key(c, QStringLiteral("KVTRN"), QStringLiteral("Date From"), false, QStringLiteral("t")),
                              QStringLiteral("t.[Entry Number]")};
    // No parameters are passed because the conditions hold no placeholders.
    m_query = std::make_unique<SliceQuery>(c, select, from, where, QList<Value>{}, keys, QString(), sliceRows);
}

UnappliedReport::Cursor::~Cursor() = default;

bool UnappliedReport::Cursor::next(Line& line)
{
    if (!m_query->next())
        return false;
    const SliceQuery& q = *m_query;
    line.chart = q.value(0).toString().trimmed();
    // Because of the LEFT JOIN, a transaction with no matching patient still appears, with
    // whatever the null names turn into.
    const QString last = q.value(1).toString().trimmed(), first = q.value(2).toString().trimmed();
    // With no middle name, the name is "Last, First", or just the last name when the first name is
    // empty.
    line.name = ReportRows::personName(last, first);
    line.date = q.value(3).toDate();
    line.entry = q.value(4).toInt();
    line.type = q.value(5).toString().trimmed();
    line.code = q.value(6).toString().trimmed();
    line.description = q.value(7).toString().trimmed();
    line.amount = Currency::fromRaw(q.value(8).toInt());
    line.unapplied = Currency::fromRaw(q.value(9).toInt());
    return true;
}

std::unique_ptr<UnappliedReport::Cursor> UnappliedReport::lines(int sliceRows) const
{
    return std::make_unique<Cursor>(m_session.connection(), sliceRows);
}

namespace {

class UnappliedRows final : public RowCursor
{
public:
    explicit UnappliedRows(std::unique_ptr<UnappliedReport::Cursor> lines) : m_lines(std::move(lines)) {}
    bool next(TableItem& item) override
    {
        UnappliedReport::Line line;
        if (!m_lines->next(line))
            return false;
        // A type code that TransactionTypes::text gives no text for is shown as the code itself.
        const QString typeText = TransactionTypes::text(line.type);
        item.kind = TableItem::Kind::Row;
        // The cells follow the column order of document(); the description is read but not shown.
        item.cells = {line.chart, line.name, line.date, double(line.entry), typeText.isEmpty() ? line.type : typeText,
                      line.code, line.amount, line.unapplied};
        return true;
    }

private:
    std::unique_ptr<UnappliedReport::Cursor> m_lines;
};

} // namespace

Document UnappliedReport::document(int sliceRows) const
{
    ReportBuilder b(title());
    b.orientation(Orientation::Landscape);
    PatientLedgerReport::beginDocument(b, m_session, title(), QString());
    Connection* c = &m_session.connection();
    b.table()
        .column(QStringLiteral("Chart"), ColumnType::Text, 1.0)
        .column(QStringLiteral("Name"), ColumnType::Text, 2.2)
        .column(QStringLiteral("Date"), ColumnType::Date, 1.1)
        .column(QStringLiteral("Entry"), ColumnType::Number, 0.8)
        .column(QStringLiteral("Type"), ColumnType::Text, 2.0)
        .column(QStringLiteral("Code"), ColumnType::Text, 1.0)
        .column(QStringLiteral("Amount"), ColumnType::Money, 1.2, true)
        .column(QStringLiteral("Unapplied"), ColumnType::Money, 1.2, true)
        .rows([c, sliceRows] { return std::unique_ptr<RowCursor>(new UnappliedRows(std::make_unique<Cursor>(*c, sliceRows))); })
        .totals(QStringLiteral("Total"))
        .emptyText(QStringLiteral("Every payment and adjustment is applied."));
    return b.build();
}
