/*
 * Reads a chart's saved ledger lines, so the user can choose them and print a walkout receipt. The
 * helpers build one SELECT from a fixed column list and a chart condition that excludes comments
 * and blank types. Callers may add a case or date filter, and the lines are always ordered by date
 * and then entry. receipt() gathers the practice and patient header, reads the chart's lines again
 * to keep only the chosen entries, and splits them into charges and the rest. It also asks
 * Balances for the account and patient amounts, and document() lays all of this out.
 */
#include "ReceiptReport.h"

#include "Balances.h"
#include "Clock.h"
#include "Connection.h"
#include "Dates.h"
#include "PracticeOptions.h"
#include "ReportBuilder.h"
#include "ReportRows.h"
#include "RowQueries.h"
#include "Session.h"
#include "TransactionTypes.h"

#include <QSet>
#include <algorithm>

using namespace Report;

namespace {

// The trailing space lets a WHERE clause follow directly. Each condition built below also ends in
// a space before ORDER BY is appended.
const QString LineColumns = QStringLiteral(
    "SELECT [Entry Number], [Date From], [Case Number], [Transaction Type], [Procedure Code], [Description], "
    "[Who Paid], [Check Number], [Amount] FROM KVTRN ");

ReceiptReport::Line lineOf(const RowData& r)
{
    ReceiptReport::Line l;
    l.entry = r.integer(QStringLiteral("Entry Number"));
    l.date = r.date(QStringLiteral("Date From"));
    l.caseNumber = r.integer(QStringLiteral("Case Number"));
    l.type = r.text(QStringLiteral("Transaction Type"));
    l.code = r.text(QStringLiteral("Procedure Code"));
    l.description = r.text(QStringLiteral("Description"));
    l.whoPaid = r.text(QStringLiteral("Who Paid"));
    l.checkNumber = r.text(QStringLiteral("Check Number"));
    l.amount = r.money(QStringLiteral("Amount"));
    return l;
}

// Comments carry no money and blank types are unfinished lines: neither belongs on a receipt.
QString receiptCondition(Connection& c)
{
    // The single placeholder is the chart key. Filters added later start with AND and are appended
    // after this clause.
    return QStringLiteral("WHERE %1 = ? AND [Transaction Type] IS NOT NULL AND [Transaction Type] <> '' AND NOT %2 ")
        .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number")),
             TransactionTypes::sql(TransactionTypes::Class::Comment));
}

QList<ReceiptReport::Line> readLines(Connection& c, const QString& where, const QList<Value>& params)
{
    QList<ReceiptReport::Line> out;
    // Ordering by entry after date keeps lines of the same day in the order they were entered.
    for (const RowData& r : RowQueries::selectRows(c, LineColumns + where + QStringLiteral("ORDER BY [Date From], [Entry Number]"), params))
        out << lineOf(r);
    return out;
}

// Right-trims and upper-cases the chart, so "ab12  " becomes "AB12". Leading spaces are kept.
QString chartKey(const QString& chart) { return ReportRows::rightTrimmed(chart).toUpper(); }

} // namespace

bool ReceiptReport::Line::isCharge() const
{
    // Tax lines ("H") are charges too: they are what the patient was billed.
    return TransactionTypes::isCharge(type);
}

QList<ReceiptReport::Line> ReceiptReport::chartLines(Connection& c, const QString& chart, std::int64_t caseNumber)
{
    QString where = receiptCondition(c);
    QList<Value> params{chartKey(chart)};
    // A case number of 0 or below leaves the case unfiltered, so every case of the chart is read.
    if (caseNumber > 0) {
        where += QStringLiteral("AND [Case Number] = ? ");
        params << Value(caseNumber);
    }
    return readLines(c, where, params);
}

QList<ReceiptReport::Line> ReceiptReport::datedLines(Connection& c, const QString& chart, const QDate& from, const QDate& to)
{
    // Both dates are inclusive, and the parameters follow the placeholders: chart, from, to.
    return readLines(c, receiptCondition(c) + QStringLiteral("AND [Date From] >= ? AND [Date From] <= ? "),
                     {chartKey(chart), Value(from), Value(to)});
}

ReceiptReport::ReceiptReport(Session& session, const QString& chart, QList<std::int64_t> entries)
    : m_session(session), m_chart(chartKey(chart)), m_entries(std::move(entries))
{
}

// With no end date the range is the one day. The entries collected here are filtered again by
// receipt(), so the quick receipt goes through the same path as a chosen one.
ReceiptReport ReceiptReport::quick(Session& session, const QString& chart, const QDate& date, const QDate& to)
{
    QList<std::int64_t> entries;
    for (const Line& l : datedLines(session.connection(), chart, date, to.isValid() ? to : date))
        entries << l.entry;
    return ReceiptReport(session, chart, entries);
}

ReceiptReport::Receipt ReceiptReport::receipt() const
{
    Connection& c = m_session.connection();
    Receipt r;
    // Starts as the upper-cased key. It is replaced by the stored chart number when the patient
    // row is found.
    r.chart = m_chart;
    if (c.hasTable(QStringLiteral("KVPRA"))) {
        // When several practice rows exist, the first one by practice name is used.
        if (const auto p = RowQueries::selectOne(
                c, QStringLiteral("SELECT [Practice Name], [Street 1], [Street 2], [City], [State], [Zip Code], [Phone] "
                                  "FROM KVPRA ORDER BY [Practice Name]"))) {
            r.practiceName = p->text(QStringLiteral("Practice Name"));
            for (const char* street : {"Street 1", "Street 2"})
                if (!p->isBlank(QString::fromLatin1(street)))
                    r.practiceLines << p->text(QString::fromLatin1(street));
            const QString city = QStringLiteral("%1, %2 %3").arg(p->text(QStringLiteral("City")), p->text(QStringLiteral("State")),
                                                                 p->text(QStringLiteral("Zip Code")));
            // With city, state and zip all blank, the formatted line trims to ",", so this check
            // drops it. A line with only some of those parts is still printed.
            if (city.trimmed() != u",")
                r.practiceLines << city.trimmed();
            if (!p->isBlank(QStringLiteral("Phone")))
                r.practiceLines << QStringLiteral("Phone ") + p->text(QStringLiteral("Phone"));
        }
    }
    if (const auto p = RowQueries::selectOne(
            c, QStringLiteral("SELECT [Chart Number], [Last Name], [First Name], [Middle Initial], [Street 1], [Street 2], "
                              "[City], [State], [Zip Code] FROM KVPAT WHERE %1 = ?")
                   .arg(RowQueries::keyColumn(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"))),
            {m_chart})) {
        r.chart = p->text(QStringLiteral("Chart Number"));
        QStringList name;
        // Builds the name as First, Middle, Last, skipping blank parts, so a missing middle
        // initial leaves no double space.
        for (const char* part : {"First Name", "Middle Initial", "Last Name"})
            if (!p->isBlank(QString::fromLatin1(part)))
                name << p->text(QString::fromLatin1(part));
        r.patientName = name.join(u' ');
        for (const char* street : {"Street 1", "Street 2"})
            if (!p->isBlank(QString::fromLatin1(street)))
                r.patientLines << p->text(QString::fromLatin1(street));
        // The patient's city line depends only on City, unlike the practice's line, which is
        // checked after formatting.
        if (!p->isBlank(QStringLiteral("City")))
            r.patientLines << QStringLiteral("%1, %2 %3").arg(p->text(QStringLiteral("City")), p->text(QStringLiteral("State")),
                                                              p->text(QStringLiteral("Zip Code")));
    }

    // The chosen lines, read back from the ledger and only from this chart: an entry number of
    // another chart can never put a stranger's line on the patient's receipt.
    const QSet<std::int64_t> wanted(m_entries.begin(), m_entries.end());
    // With no chosen entries, no lines are read and both totals stay zero. The balances below are
    // still filled in.
    if (!wanted.isEmpty()) {
        // Every case of the chart is read. Duplicate entry numbers collapse in the set, so each
        // line is counted at most once.
        for (const Line& l : chartLines(c, m_chart)) {
            if (!wanted.contains(l.entry))
                continue;
            // Anything that is not a charge, adjustments included, goes to the payments list and
            // its total.
            if (l.isCharge()) {
                r.charges << l;
                r.chargesTotal += l.amount;
            } else {
                r.payments << l;
                r.paymentsTotal += l.amount;
            }
        }
    }
    // Both balances cover the whole chart, not only the chosen lines. That is why they can differ
    // from the receipt total.
    r.accountBalance = Balances::accountTotal(c, m_chart);
    r.patientRemainder =
        Balances::patientRemainder(c, m_chart, m_session.options().flag(QStringLiteral("Enforce Accept Assignment")));
    return r;
}

Document ReceiptReport::document() const
{
    const Receipt r = receipt();
    ReportBuilder b(title() + QStringLiteral(" - ") + r.chart);
    // The page placeholders are left for the builder to fill in per page.
    b.footerLine({r.chart + QStringLiteral("  ") + r.patientName, {}, QStringLiteral("Page {page} of {pages}"), FontRole::Small});
    b.text(r.practiceName, {FontRole::Title, true, Align::Center});
    if (!r.practiceLines.isEmpty())
        b.text(r.practiceLines.join(u'\n'), {FontRole::Body, false, Align::Center});
    b.spacer(3);
    b.text(title(), {FontRole::Heading, true, Align::Center});
    b.text(QStringLiteral("Date: ") + formatMmDdYyyy(m_session.programDate()), {FontRole::Body, false, Align::Right});
    b.spacer(2);
    QStringList patient{QStringLiteral("Patient: %1   Chart: %2").arg(r.patientName, r.chart)};
    patient += r.patientLines;
    b.text(patient.join(u'\n'));
    b.spacer(3);

    const auto addLines = [&b](const QString& heading, const QList<Line>& lines, bool payments, const QString& total,
                               const QString& empty) {
        b.heading(heading);
        TableBuilder& t = b.table();
        // The charges' description takes the payments' Paid By and Check, so both tables keep
        // their columns at the same places.
        constexpr double PaidBy = 1.0, Check = 1.7;
        t.column(QStringLiteral("Date"), ColumnType::Date, 1.2)
            .column(QStringLiteral("Case"), ColumnType::Number, 0.7)
            .column(QStringLiteral("Code"), ColumnType::Text, 1.0)
            .column(QStringLiteral("Description"), ColumnType::Text, payments ? 3.2 : 3.2 + PaidBy + Check);
        if (payments)
            t.column(QStringLiteral("Paid By"), ColumnType::Text, PaidBy).column(QStringLiteral("Check"), ColumnType::Text, Check);
        t.column(QStringLiteral("Amount"), ColumnType::Money, 1.2, true);
        for (const Line& l : lines) {
            QList<Cell> cells{l.date, double(l.caseNumber), l.code, l.description};
            if (payments)
                cells << Payers::suffix(l.whoPaid).mid(1) << l.checkNumber;
            cells << l.amount;
            t.row(cells);
        }
        // Only the Amount column is marked for totals, so the totals row sums the amounts of the
        // listed lines.
        t.totals(total).emptyText(empty);
    };
    addLines(QStringLiteral("Charges"), r.charges, false, QStringLiteral("Total Charges"), QStringLiteral("No charges."));
    b.spacer(2);
    addLines(QStringLiteral("Payments and Adjustments"), r.payments, true, QStringLiteral("Total Payments"),
             QStringLiteral("No payments or adjustments."));
    b.spacer(4);
    const auto amount = [](Currency a) { return Balances::CaseEstimate::format(a); };
    // The receipt total is the charges total plus the payments total, as computed in receipt().
    b.text(QStringLiteral("Total of this receipt: %1").arg(amount(r.linesTotal())), {FontRole::Body, false, Align::Right});
    b.text(QStringLiteral("Account Balance: %1").arg(amount(r.accountBalance)), {FontRole::Body, true, Align::Right});
    b.text(QStringLiteral("Patient Balance Due: %1").arg(amount(r.patientRemainder)), {FontRole::Body, true, Align::Right});
    b.spacer(6);
    b.text(QStringLiteral("Thank you."), {FontRole::Body, false, Align::Center});
    return b.build();
}
