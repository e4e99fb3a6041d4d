/*
 * Builds two reports. Unapplied Deposits is read from the KVDEP rows whose unapplied amount is not
 * zero. The Guarantor Quick Balance List sums, per case, the remainders of patient-due charges,
 * then merges the consecutive cases of one guarantor and chart into one line. Both read through a
 * SliceQuery that fetches sliceRows rows at a time. lines() gathers every line into a list, while
 * document() gives the builder a factory that opens a new query each time it is called. The quick
 * balance reader keeps one row read ahead, so its merging depends on the query's key order of
 * guarantor, chart and case.
 */
#include "DepositBalanceReports.h"

#include "Connection.h"
#include "PatientDue.h"
#include "PatientLedgerReport.h"
#include "PracticeOptions.h"
#include "ReportBuilder.h"
#include "ReportRows.h"
#include "Session.h"
#include "SliceQuery.h"
#include "TransactionTypes.h"

#include <memory>

using namespace Report;
using ReportRows::rightTrimmed;

namespace {

// Deposits whose unapplied amount is not zero, negative amounts included, with a fixed condition
// and so no parameters. The select list's order is the column order that depositLine reads by
// position.
std::unique_ptr<SliceQuery> depositQuery(Connection& c, int sliceRows)
{
    const QStringList select = {
        QStringLiteral("[Deposit Date]"), QStringLiteral("[Entry Number]"), QStringLiteral("[Payor Type]"),
        QStringLiteral("[Payor Name]"),   QStringLiteral("[Description]"),  QStringLiteral("[Check Number]"),
        moneyTicksSql(c.kind(), QStringLiteral("COALESCE([Payment Amount], 0)")),
        moneyTicksSql(c.kind(), QStringLiteral("COALESCE([Unapplied Amount], 0)")),
    };
    // The entry number is the only key, so rows come in entry-number order and each row has a key
    // of its own.
    const QStringList keys = {QStringLiteral("[Entry Number]")};
    return std::make_unique<SliceQuery>(c, select, QStringLiteral("KVDEP"),
                                        QStringLiteral("COALESCE([Unapplied Amount], 0) <> 0"), QList<Value>{}, keys,
                                        QString(), sliceRows);
}

// Maps one deposit row by column index, matching depositQuery's select list. The two money columns
// come back as raw integers that Currency::fromRaw turns into amounts.
UnappliedDepositsReport::Line depositLine(const SliceQuery& q)
{
    UnappliedDepositsReport::Line line;
    line.date = q.value(0).toDate();
    line.entry = q.value(1).toInt();
    line.payorType = rightTrimmed(q.value(2).toString());
    line.payorName = rightTrimmed(q.value(3).toString());
    line.description = rightTrimmed(q.value(4).toString());
    line.checkNumber = rightTrimmed(q.value(5).toString());
    line.payment = Currency::fromRaw(q.value(6).toInt());
    line.unapplied = Currency::fromRaw(q.value(7).toInt());
    return line;
}

// The patient-due remainder of every case, one row per case, by guarantor and chart. The sum is a
// subquery over the case's transactions, so the condition's unqualified columns are the charge's.
std::unique_ptr<SliceQuery> quickBalanceQuery(Connection& c, bool enforce, int sliceRows)
{
    // PatientDue supplies the condition that picks patient-due charges, together with its
    // parameters. The outer condition has no placeholders of its own, so due.params are the only
    // parameters and they bind to the subquery in the select list.
    const FilterExpression::Sql due = PatientDue::sql(c.kind(), enforce);
    // Correlated on k.[Case Number], so there is one sum per case over its charges that pass the
    // due condition. SUM over no rows is null, which is why the select list wraps it in COALESCE
    // to give 0.
    const QString sum = QStringLiteral("(SELECT SUM(%1) FROM KVTRN WHERE [Case Number] = k.[Case Number] AND %2 AND (%3))")
                            .arg(moneyTicksSql(c.kind(), ReportRows::chargeRemainderSql()), TransactionTypes::sqlCharge(), due.text);
    const QString guarantorKey = SliceQuery::key(c, QStringLiteral("KVCAS"), QStringLiteral("Guarantor"), true, QStringLiteral("k"));
    const QString chartKey = SliceQuery::key(c, QStringLiteral("KVCAS"), QStringLiteral("Chart Number"), true, QStringLiteral("k"));
    const QStringList select = {
        QStringLiteral("k.[Guarantor]"), QStringLiteral("g.[Last Name]"), QStringLiteral("g.[First Name]"), QStringLiteral("g.[Middle Initial]"),
        QStringLiteral("k.[Chart Number]"), QStringLiteral("p.[Last Name]"), QStringLiteral("p.[First Name]"), QStringLiteral("p.[Middle Initial]"),
        QStringLiteral("p.[Chart Number]"), QStringLiteral("COALESCE(%1, 0)").arg(sum),
    };
    const QString patKey = SliceQuery::key(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true, QStringLiteral("p"));
    const QString guarKey = SliceQuery::key(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true, QStringLiteral("g"));
    // LEFT JOINs keep a case whose patient or guarantor row is absent. read() then shows "Missing"
    // when p.[Chart Number] comes back null.
    const QString from = QStringLiteral("KVCAS k LEFT JOIN KVPAT p ON %1 = %2 LEFT JOIN KVPAT g ON %3 = %4")
                             .arg(patKey, chartKey, guarKey, guarantorKey);
    // Drops the cases with a null guarantor or chart, or an empty guarantor key. Ordering by
    // guarantor key, then chart key, then case number puts every case of one guarantor and chart
    // next to each other, which QuickBalanceLines needs in order to merge them into one line.
    return std::make_unique<SliceQuery>(
        c, select, from,
        QStringLiteral("k.[Guarantor] IS NOT NULL AND k.[Chart Number] IS NOT NULL AND %1 <> ''").arg(guarantorKey),
        due.params, QStringList{guarantorKey, chartKey, QStringLiteral("k.[Case Number]")}, QString(), sliceRows);
}

// Reads the cases and adds up those of one patient under one guarantor (the window's lines); the
// lines that owe nothing are passed over.
class QuickBalanceLines
{
public:
    QuickBalanceLines(Connection& c, bool enforce, int sliceRows) : m_query(quickBalanceQuery(c, enforce, sliceRows)) {}

    // Merges a run of rows with the same guarantor and chart (compared upper-cased) into one line,
    // keeping the first row's names. The first row of the next run stays in m_pending for the next
    // call. Example: rows (G1,C1,10), (G1,C1,-10), (G1,C2,5) make a first run that sums to 0 and
    // is skipped, so the call returns (G1,C2,5).
    bool next(QuickBalanceListReport::Line& out)
    {
        for (;;) {
            if (!m_pending && !read())
                return false;
            QuickBalanceListReport::Line line = *m_pending;
            m_pending.reset();
            while (read()) {
                // The run ends at the first row that differs. That row stays in m_pending rather
                // than being reset.
                if (m_pending->guarantor.toUpper() != line.guarantor.toUpper() || m_pending->chart.toUpper() != line.chart.toUpper())
                    break;
                line.amount += m_pending->amount;
                m_pending.reset();
            }
            // A line that nets to zero is not returned, even when its cases carry amounts that
            // cancel out. The loop then starts the next run from the row held in m_pending.
            if (line.amount != Currency()) {
                out = line;
                return true;
            }
        }
    }

private:
    // Overwrites m_pending with the row just read. next() resets m_pending before each read that
    // follows a merge, so no unmerged row is lost.
    bool read()
    {
        if (!m_query->next())
            return false;
        const SliceQuery& q = *m_query;
        QuickBalanceListReport::Line line;
        line.guarantor = rightTrimmed(q.value(0).toString());
        line.guarantorName = ReportRows::personName(rightTrimmed(q.value(1).toString()), rightTrimmed(q.value(2).toString()),
                                                    rightTrimmed(q.value(3).toString()));
        line.chart = rightTrimmed(q.value(4).toString());
        // Column 8 is the joined patient row's own chart number. It is null only when no KVPAT row
        // matched, which marks the patient as missing.
        line.name = q.value(8).isNull() ? QStringLiteral("Missing")
                                        : ReportRows::personName(rightTrimmed(q.value(5).toString()), rightTrimmed(q.value(6).toString()),
                                                                 rightTrimmed(q.value(7).toString()));
        line.amount = Currency::fromRaw(q.value(9).toInt());
        m_pending = line;
        return true;
    }

    std::unique_ptr<SliceQuery> m_query;
    std::optional<QuickBalanceListReport::Line> m_pending;
};

// Read each time a report is built and passed to PatientDue::sql as its enforce argument.
bool enforceAcceptAssignment(Session& session)
{
    return session.options().flag(QStringLiteral("Enforce Accept Assignment"));
}

} // namespace

// Returns an empty list when the database has no KVDEP table, instead of querying it.
QList<UnappliedDepositsReport::Line> UnappliedDepositsReport::lines(int sliceRows) const
{
    QList<Line> out;
    if (!m_session.connection().hasTable(QStringLiteral("KVDEP")))
        return out;
    auto q = depositQuery(m_session.connection(), sliceRows);
    while (q->next())
        out << depositLine(*q);
    return out;
}

// The row factory keeps a raw pointer to the session's connection, so that connection must outlive
// the drawing of the document's rows.
Document UnappliedDepositsReport::document(int sliceRows) const
{
    ReportBuilder b(title());
    b.orientation(Orientation::Landscape);
    PatientLedgerReport::beginDocument(b, m_session, title(), QString());
    Connection* c = &m_session.connection();
    const bool any = c->hasTable(QStringLiteral("KVDEP"));
    b.table()
        .column(QStringLiteral("Deposit Date"), ColumnType::Date, 1.2)
        .column(QStringLiteral("Entry"), ColumnType::Number, 0.7)
        .column(QStringLiteral("Payor Type"), ColumnType::Text, 1.1)
        .column(QStringLiteral("Payor Name"), ColumnType::Text, 2.4)
        .column(QStringLiteral("Description"), ColumnType::Text, 2.2)
        .column(QStringLiteral("Check Number"), ColumnType::Text, 1.3)
        .column(QStringLiteral("Payment Amount"), ColumnType::Money, 1.3, true)
        .column(QStringLiteral("Unapplied"), ColumnType::Money, 1.2, true)
        .rows([c, sliceRows, any] {
            // With no KVDEP table the query stays null and the cursor yields nothing, so the empty
            // text shows. The shared_ptr lets copies of the row lambda read the same query.
            std::shared_ptr<SliceQuery> q = any ? depositQuery(*c, sliceRows) : nullptr;
            return std::unique_ptr<RowCursor>(new ReportRows::PlainRows([q](QList<Cell>& cells) {
                if (!q || !q->next())
                    return false;
                const Line l = depositLine(*q);
                // The cells follow the column order declared above; the entry number is passed as
                // a double.
                cells = {l.date, double(l.entry), l.payorType, l.payorName, l.description, l.checkNumber, l.payment, l.unapplied};
                return true;
            }));
        })
        .totals(QStringLiteral("Total"))
        .emptyText(QStringLiteral("Every deposit is applied."));
    return b.build();
}

// Collects every merged, non-zero line in the order of guarantor key, then chart key.
QList<QuickBalanceListReport::Line> QuickBalanceListReport::lines(int sliceRows) const
{
    QList<Line> out;
    QuickBalanceLines reader(m_session.connection(), enforceAcceptAssignment(m_session), sliceRows);
    Line line;
    while (reader.next(line))
        out << line;
    return out;
}

// Each call of the row factory opens its own reader, and so its own query. Guarantors whose every
// line nets to zero produce no rows and so no group.
Document QuickBalanceListReport::document(int sliceRows) const
{
    ReportBuilder b(title());
    PatientLedgerReport::beginDocument(b, m_session, title(), QString());
    Connection* c = &m_session.connection();
    const bool enforce = enforceAcceptAssignment(m_session);
    b.table()
        .column(QStringLiteral("Chart Number"), ColumnType::Text, 1.2)
        .column(QStringLiteral("Patient Name"), ColumnType::Text, 3.0)
        .column(QStringLiteral("Amount"), ColumnType::Money, 1.3, true)
        .rows([c, enforce, sliceRows] {
            auto reader = std::make_shared<QuickBalanceLines>(*c, enforce, sliceRows);
            return std::unique_ptr<RowCursor>(new ReportRows::GroupedRows([reader](ReportRows::GroupedRows::Row& row) {
                Line l;
                if (!reader->next(l))
                    return false;
                // Upper-cased so that the groups follow the same case-insensitive comparison the
                // reader uses to merge. The title shows the code alone when the guarantor has no
                // name.
                row.group = l.guarantor.toUpper();
                row.title = l.guarantorName.isEmpty() ? l.guarantor : l.guarantor + QStringLiteral("  ") + l.guarantorName;
                row.cells = {l.chart, l.name, l.amount};
                return true;
            }));
        })
        .groups(QStringLiteral("Guarantor"), true, QStringLiteral("Guarantor Remainder Total"))
        .totals(QStringLiteral("Total"))
        .emptyText(QStringLiteral("No guarantor owes anything."));
    return b.build();
}
