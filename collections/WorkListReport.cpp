/*
 * Builds the printable collection list from the list's own filter. document turns that filter,
 * plus the user's code when the list shows only that user's items, into a parameterised condition
 * on KVWRK. It then sets up a landscape report with the practice heading and declares twelve
 * columns. Rows come from a factory that makes an ItemRows cursor, which reads KVWRK in slices of
 * sliceRows rows ordered by item number and turns each record into one table row.
 */
#include "WorkListReport.h"

#include "Connection.h"
#include "FilterExpression.h"
#include "PatientLedgerReport.h"
#include "ReportBuilder.h"
#include "Session.h"
#include "SliceQuery.h"

using namespace Report;

namespace {

// The order of these fields is fixed because ItemRows::next reads them by index 0 to 10. The item
// number is not in this list; it comes from the query's key.
const QStringList Columns = {
    QStringLiteral("[Follow Up Date]"), QStringLiteral("[Status]"),  QStringLiteral("[Responsible Type]"),
    QStringLiteral("[Responsible Party]"), QStringLiteral("[Patient]"), QStringLiteral("[User ID]"),
    QStringLiteral("[Claim]"), QStringLiteral("[Statement_Number]"), QStringLiteral("[Balance]"),
    QStringLiteral("[Insurance_Estimate]"), QStringLiteral("[Action]"),
};

class ItemRows final : public RowCursor
{
public:
    ItemRows(Connection& c, const QString& where, const QList<Value>& params, int sliceRows)
        : m_query(c, Columns, QStringLiteral("KVWRK"), where, params, {QStringLiteral("[Item Number]")}, QString(), sliceRows)
    {
    }
    bool next(TableItem& item) override
    {
        if (!m_query.next())
            return false;
        const auto text = [&](int i) { return m_query.value(i).toString().trimmed(); };
        // A zero number prints as a blank cell, so a claim of 0 shows nothing while a claim of 125
        // shows "125".
        const auto number = [&](int i) { return m_query.value(i).toInt() ? QString::number(m_query.value(i).toInt()) : QString(); };
        item.kind = TableItem::Kind::Row;
        // The twelve cells follow the builder's columns in order. Action keeps only its first
        // line, cut to 60 characters, so "Call back\nLeft message" prints as "Call back".
        item.cells = {double(m_query.key(0).toInt()),
                      m_query.value(0).toDate(),
                      WorkList::statusName(text(1)),
                      WorkList::typeName(text(2)),
                      text(3),
                      text(4),
                      text(5),
                      number(6),
                      number(7),
                      m_query.value(8).toCurrency(),
                      m_query.value(9).toCurrency(),
                      text(10).section(QLatin1Char('\n'), 0, 0).left(60)};
        return true;
    }

private:
    SliceQuery m_query;
};

} // namespace

namespace WorkListReport {

Document document(Session& session, WorkList& list, int sliceRows)
{
    Connection& c = session.connection();
    QList<Value> params;
    // The user code is passed only when the list is limited to its own items. The expression's
    // values are appended to params, and FilterExpression carries them into the SQL below.
    const QString text = list.filter().expression(params, list.ownItemsOnly() ? session.userCode() : QString());
    FilterExpression::Sql where;
    // With no filter text, `where` stays default-constructed, and that is what reaches every
    // cursor.
    if (!text.isEmpty())
        where = FilterExpression(text, c.tableDef(QStringLiteral("KVWRK")).fields, params).toSql(c.kind());
    ReportBuilder b(Title);
    b.orientation(Orientation::Landscape);
    PatientLedgerReport::beginDocument(b, session, Title, QString());
    // The row factory keeps a pointer to the session's connection, so that connection has to
    // outlive the document; where and sliceRows are copied in.
    Connection* connection = &c;
    b.table()
        .column(QStringLiteral("Item"), ColumnType::Number, 0.6)
        .column(QStringLiteral("Follow Up"), ColumnType::Date, 1.0)
        .column(QStringLiteral("Status"), ColumnType::Text, 0.8).sample(QStringLiteral("Resolved"))
        .column(QStringLiteral("Type"), ColumnType::Text, 0.8).sample(QStringLiteral("Insurance"))
        .column(QStringLiteral("Responsible"), ColumnType::Text, 1.0).sample(QStringLiteral("GUAR0000"))
        .column(QStringLiteral("Patient"), ColumnType::Text, 1.0).sample(QStringLiteral("GUAR0000"))
        .column(QStringLiteral("Assigned To"), ColumnType::Text, 1.0).sample(QStringLiteral("Assigned To"))
        .column(QStringLiteral("Claim"), ColumnType::Text, 0.7).align(Align::Right)
        .column(QStringLiteral("Statement"), ColumnType::Text, 0.8).align(Align::Right)
        .column(QStringLiteral("Balance"), ColumnType::Money, 1.0, true)
        .column(QStringLiteral("Ins. Estimate"), ColumnType::Money, 1.0, true)
        .column(QStringLiteral("Action"), ColumnType::Text, 2.4)
        .rows([connection, where, sliceRows] {
            // Each call builds a new cursor, and so a new query over KVWRK.
            return std::unique_ptr<RowCursor>(new ItemRows(*connection, where.text, where.params, sliceRows));
        })
        .totals(QStringLiteral("Total"))
        .emptyText(EmptyText);
    return b.build();
}

} // namespace WorkListReport
