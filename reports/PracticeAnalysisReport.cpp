/*
 * Summarizes the charges whose dates of service fall in a range, grouped once by procedure code
 * and once by attending provider. The Cursor builds one grouped SliceQuery in which the engine
 * sums each money column in integer ticks, and next turns each group row into a Line, deriving the
 * open amount from the three sums. document lays out two tables whose rows come from factories
 * that open a new Cursor, so each output reads the data again.
 */
#include "PracticeAnalysisReport.h"

#include "Connection.h"
#include "Dates.h"
#include "PatientLedgerReport.h"
#include "ReportBuilder.h"
#include "Session.h"
#include "SliceQuery.h"
#include "TransactionTypes.h"

using namespace Report;

// An invalid start date falls back to the session's program date, and an invalid end date falls
// back to the start, so two invalid dates with a program date of 03/05 give the single day 03/05
// to 03/05.
PracticeAnalysisReport::PracticeAnalysisReport(Session& session, const QDate& from, const QDate& to)
    : m_session(session), m_from(from.isValid() ? from : session.programDate()), m_to(to.isValid() ? to : m_from)
{
}

PracticeAnalysisReport::Cursor::Cursor(Connection& c, By by, const QDate& from, const QDate& to, int sliceRows)
{
    const QString column = by == By::Procedure ? QStringLiteral("Procedure Code") : QStringLiteral("Attending Provider");
    const QString key = SliceQuery::key(c, QStringLiteral("KVTRN"), column, true, QStringLiteral("t"));
    const QString date = SliceQuery::key(c, QStringLiteral("KVTRN"), QStringLiteral("Date From"), false, QStringLiteral("t"));
    // Each sum wraps moneyTicksSql for this engine, so the totals come back as integer ticks that
    // next reads with Currency::fromRaw. COALESCE keeps one null column from turning the whole
    // payment expression null and losing that charge from the sum.
    const auto ticks = [&](const QString& e) { return QStringLiteral("SUM(%1)").arg(moneyTicksSql(c.kind(), e)); };
    const QStringList select = {
        QStringLiteral("MIN(t.[%1])").arg(column),
        QStringLiteral("COUNT(*)"),
        ticks(QStringLiteral("COALESCE(t.[Amount], 0)")),
        ticks(QStringLiteral("(COALESCE(t.[Insurance 1 Amount Paid], 0) + COALESCE(t.[Insurance 2 Amount Paid], 0) "
                             "+ COALESCE(t.[Insurance 3 Amount Paid], 0) + COALESCE(t.[Guarantor Amount Paid], 0) "
                             "+ COALESCE(t.[Attorney Amount Paid], 0))")),
        ticks(QStringLiteral("COALESCE(t.[Adjustment Amount], 0)")),
    };
    // The date expression appears twice, so it takes two placeholders, bound in order to from and
    // to. The range is inclusive at both ends, and only charge transaction types are counted.
    const QString where = QStringLiteral("%1 >= ? AND %1 <= ? AND %2")
                              .arg(date, TransactionTypes::sqlCharge(QStringLiteral("t.[Transaction Type]")));
    m_query = std::make_unique<SliceQuery>(c, select, QStringLiteral("KVTRN t"), where, QList<Value>{from, to}, QStringList{key},
                                           QStringLiteral("GROUP BY %1").arg(key), sliceRows);
}

PracticeAnalysisReport::Cursor::~Cursor() = default;

bool PracticeAnalysisReport::Cursor::next(Line& line)
{
    if (!m_query->next())
        return false;
    const SliceQuery& q = *m_query;
    line.key = q.value(0).toString().trimmed();
    line.count = q.value(1).toInt();
    line.charges = Currency::fromRaw(q.value(2).toInt());
    line.payments = Currency::fromRaw(q.value(3).toInt());
    line.adjustments = Currency::fromRaw(q.value(4).toInt());
    // Open is the plain sum of the three amounts, and no sign is changed here. For example, 100.00
    // + (-60.00) + (-10.00) = 30.00 when credits are stored as negatives.
    line.open = line.charges + line.payments + line.adjustments;
    return true;
}

std::unique_ptr<PracticeAnalysisReport::Cursor> PracticeAnalysisReport::lines(By by, int sliceRows) const
{
    return std::make_unique<Cursor>(m_session.connection(), by, m_from, m_to, sliceRows);
}

namespace {

class AnalysisRows final : public RowCursor
{
public:
    explicit AnalysisRows(std::unique_ptr<PracticeAnalysisReport::Cursor> lines) : m_lines(std::move(lines)) {}
    bool next(TableItem& item) override
    {
        PracticeAnalysisReport::Line line;
        if (!m_lines->next(line))
            return false;
        item.kind = TableItem::Kind::Row;
        // An empty key is shown as "(none)". The count is passed as a double to fill the Number
        // column.
        item.cells = {line.key.isEmpty() ? QStringLiteral("(none)") : line.key, double(line.count), line.charges,
                      line.payments, line.adjustments, line.open};
        return true;
    }

private:
    std::unique_ptr<PracticeAnalysisReport::Cursor> m_lines;
};

} // namespace

Document PracticeAnalysisReport::document(int sliceRows) const
{
    ReportBuilder b(title());
    QString range = formatMmDdYyyy(m_from);
    if (m_to != m_from)
        range += QStringLiteral(" to ") + formatMmDdYyyy(m_to);
    PatientLedgerReport::beginDocument(b, m_session, title(), QStringLiteral("Dates of service ") + range);
    Connection* c = &m_session.connection();
    // The dates and a connection pointer are copied so that the row factories capture values and
    // not this report. The connection itself must still outlive the document.
    const QDate from = m_from, to = m_to;
    for (By by : {By::Procedure, By::Provider}) {
        b.heading(by == By::Procedure ? QStringLiteral("By Procedure") : QStringLiteral("By Provider"));
        b.table()
            .column(by == By::Procedure ? QStringLiteral("Procedure") : QStringLiteral("Provider"), ColumnType::Text, 1.6)
            .column(QStringLiteral("Charges"), ColumnType::Number, 0.9, true)
            .column(QStringLiteral("Amount"), ColumnType::Money, 1.3, true)
            .column(QStringLiteral("Payments"), ColumnType::Money, 1.3, true)
            .column(QStringLiteral("Adjustments"), ColumnType::Money, 1.3, true)
            .column(QStringLiteral("Open"), ColumnType::Money, 1.3, true)
            .rows([c, by, from, to, sliceRows] {
                // Each call opens a new Cursor, so every output of the document runs the grouped
                // query again.
                return std::unique_ptr<RowCursor>(new AnalysisRows(std::make_unique<Cursor>(*c, by, from, to, sliceRows)));
            })
            .totals(QStringLiteral("Practice Totals"))
            .emptyText(QStringLiteral("No charges on these dates."));
        b.spacer(4);
    }
    return b.build();
}
