/*
 * Produces statements in two forms, printed pages built with ReportBuilder and a CSV of electronic
 * statement lines. Both take what they show from gather(), which reads the statement, its charges
 * and the payments applied to them, and ages the charges. printBatch, printStatements and
 * sendBatch go through billBatch and billStatements. These check the batch and list its
 * statements, then hand them to the writer, and only after a successful write, with update set,
 * does billingUpdate stamp the charges and statements in one transaction. SendOptions keeps the
 * print dialog's choices under the "Statement Print" key, with checked boxes stored as "0".
 */
#include "StatementPrint.h"

#include "Clock.h"
#include "Connection.h"
#include "CsvWriter.h"
#include "DataError.h"
#include "Dates.h"
#include "Formats.h"
#include "PostingRules.h"
#include "PracticeOptions.h"
#include "PracticeSettings.h"
#include "ReportBuilder.h"
#include "RowQueries.h"
#include "Session.h"
#include "Settings.h"
#include "StatementAging.h"
#include "StatementCreation.h"
#include "StatementStatus.h"
#include "TcpQuery.h"
#include "TransactionTypes.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <optional>

using namespace Report;

namespace StatementPrint {

namespace {

// Money text in the "#,##0.00" pattern, used on the page, in the aging boxes and on the slip.
QString money(Currency amount) { return formatNumber(u"#,##0.00", amount); }

// A name line and the lines printed under it. Both stay empty when nothing is on file.
struct Address {
    QString name;
    QStringList lines;
};

// "City, ST 12345", or as much of it as is on file; empty when none of it is.
QString cityLine(const RowData& row)
{
    const QString city = row.text(QStringLiteral("City")).trimmed();
    QStringList stateZip;
    for (const char* part : {"State", "Zip Code"})
        if (const QString t = row.text(QString::fromLatin1(part)).trimmed(); !t.isEmpty())
            stateZip << t;
    // Without both parts no comma is written: city "Springfield" with no state or zip gives
    // "Springfield", and no city with "IL 62701" gives "IL 62701".
    if (city.isEmpty() || stateZip.isEmpty())
        return city + stateZip.join(u' ');
    return city + QStringLiteral(", ") + stateZip.join(u' ');
}

// Empty when the KVPRA table is missing or has no row. With several rows, the first in Practice
// Name order is used, and the phone becomes the last line.
Address practiceAddress(Connection& c)
{
    Address a;
    if (!c.hasTable(QStringLiteral("KVPRA")))
        return a;
    const auto row = RowQueries::selectOne(
        c, QStringLiteral("SELECT [Practice Name], [Street 1], [Street 2], [City], [State], [Zip Code], [Phone] FROM KVPRA "
                          "ORDER BY [Practice Name]"));
    if (!row)
        return a;
    a.name = row->text(QStringLiteral("Practice Name"));
    for (const char* street : {"Street 1", "Street 2"})
        if (!row->isBlank(QString::fromLatin1(street)))
            a.lines << row->text(QString::fromLatin1(street));
    if (const QString city = cityLine(*row); !city.isEmpty())
        a.lines << city;
    if (!row->isBlank(QStringLiteral("Phone")))
        a.lines << row->text(QStringLiteral("Phone"));
    return a;
}

// The name joins first name, middle initial and last name, dropping parts with no non-space
// character. For example, "Ann", "", "Lee" gives "Ann Lee". A missing patient gives an empty
// Address.
Address patientAddress(Connection& c, const QString& chart)
{
    Address a;
    const auto row = RowQueries::selectOne(
        c,
        QStringLiteral("SELECT [Last Name], [First Name], [Middle Initial], [Street 1], [Street 2], [City], [State], [Zip Code] "
                       "FROM KVPAT WHERE %1 = ?")
            .arg(RowQueries::keyColumn(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"))),
        {chart});
    if (!row)
        return a;
    a.name = QStringList{row->text(QStringLiteral("First Name")), row->text(QStringLiteral("Middle Initial")),
                         row->text(QStringLiteral("Last Name"))}
                 .filter(QRegularExpression(QStringLiteral("\\S")))
                 .join(u' ');
    for (const char* street : {"Street 1", "Street 2"})
        if (!row->isBlank(QString::fromLatin1(street)))
            a.lines << row->text(QString::fromLatin1(street));
    if (const QString city = cityLine(*row); !city.isEmpty())
        a.lines << city;
    return a;
}

// Gives "Ann Lee (A001)" for chart A001, or just the chart when the patient has no name on file.
QString patientName(Connection& c, const QString& chart)
{
    const Address a = patientAddress(c, chart);
    return a.name.isEmpty() ? chart : QStringLiteral("%1 (%2)").arg(a.name, chart);
}

// The charge columns gather() needs: the money columns that statementAmount and Posting::remainder
// read, the patient's chart, and the line's date, code and description.
const QString ChargeColumns = QStringLiteral(
    "[Entry Number], [Chart Number], [Transaction Type], [Date From], [Procedure Code], [Description], [Amount], "
    "[Insurance 1 Amount Paid], [Insurance 2 Amount Paid], [Insurance 3 Amount Paid], [Guarantor Amount Paid], "
    "[Attorney Amount Paid], [Adjustment Amount], [Insurance 1 Paid], [Insurance 2 Paid], [Insurance 3 Paid], "
    "[Insurance 1 Responsible], [Insurance 2 Responsible], [Insurance 3 Responsible], [Date of First Statement], "
    "[Date of Last Statement], "
    "[Copayment_Required], [Copayment_Paid], [Copayment_Expected_Amount], [Copayment_Amount_Paid]");

// Ordered by chart first, so each patient's charges lie together; gather() builds one section per
// run of equal charts.
QList<RowData> chargesOf(Connection& c, std::int64_t statement)
{
    return RowQueries::selectRows(
        c,
        QStringLiteral("SELECT %1 FROM KVTRN WHERE %2 = ? ORDER BY [Chart Number], [Date From], [Entry Number]")
            .arg(ChargeColumns, RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Statement Number"))),
        {statement});
}

// The payments and adjustments applied to the statement's charges, one line per application.
QList<RowData> applicationsOf(Connection& c, std::int64_t statement)
{
    if (!c.hasTable(QStringLiteral("KVPAX")))
        return {};
    return RowQueries::selectRows(
        c,
        QStringLiteral("SELECT k.[Chart Number], p.[Date From], p.[Procedure Code], p.[Description], p.[Transaction Type], "
                       "x.[Payment Amount], x.[Who Paid] FROM KVTRN k JOIN KVPAX x ON x.[Charge Reference] = k.[Entry Number] "
                       "JOIN KVTRN p ON p.[Entry Number] = x.[Payment Reference] WHERE k.[Statement Number] = ? "
                       "ORDER BY k.[Chart Number], p.[Date From], p.[Entry Number]"),
        {statement});
}

// A payment or adjustment applied to one of the statement's charges: a carrier's under what
// insurance paid, the rest under what the guarantor paid or was adjusted.
QList<Cell> applicationLine(const RowData& p)
{
    const QString payer = p.text(QStringLiteral("Who Paid"));
    const bool carrier = payer == QLatin1String("1") || payer == QLatin1String("2") || payer == QLatin1String("3");
    const Currency amount = p.money(QStringLiteral("Payment Amount"));
    return {p.date(QStringLiteral("Date From")), p.text(QStringLiteral("Procedure Code")), p.text(QStringLiteral("Description")),
            Cell{}, carrier ? Cell{amount} : Cell{}, carrier ? Cell{} : Cell{amount}, Cell{}};
}

// What a statement shows, gathered once for the printed page and the electronic file.
struct StatementLine {
    QString patient;        // the section's title
    QString kind;           // "Charge", "Payment", "Adjustment"
    QList<Cell> cells;      // date, code, description, charge, insurance paid, paid/adjusted, you owe
    bool billedAndPaid = false;   // a charge billed before whose balance is 0
};

// Everything one statement shows, gathered by gather(); due is the sum of the four aging buckets.
struct StatementData {
    QString guarantor;
    bool remainder = false;
    Address to;
    QList<StatementLine> lines;
    StatementAging::Box box;
    Currency due;
    QString comment;
};

// nullopt when the statement does not exist; both output forms skip it then. The aging mode
// follows the statement type, and the billing date and the session clock's time feed the aging.
std::optional<StatementData> gather(Session& s, std::int64_t number, const QDate& billingDate)
{
    Connection& c = s.connection();
    const auto sta = RowQueries::selectOne(
        c, QStringLiteral("SELECT [Chart Number], [Statement Type], [Comment] FROM KVSTA WHERE [Statement Number] = ?"), {number});
    if (!sta)
        return std::nullopt;
    StatementData d;
    d.guarantor = sta->text(QStringLiteral("Chart Number"));
    d.remainder = StatementTypes::fromCode(sta->text(QStringLiteral("Statement Type"))) == StatementType::Remainder;
    d.to = patientAddress(c, d.guarantor);
    d.comment = sta->text(QStringLiteral("Comment")).trimmed();
    const QList<RowData> charges = chargesOf(c, number);
    const QList<RowData> applied = applicationsOf(c, number);
    const bool copayRemainder = s.options().flag(QStringLiteral("Copay_Remainder"));

    StatementAging::Settings aging;
    aging.mode = d.remainder ? StatementAging::Mode::Remainder : StatementAging::Mode::Standard;
    aging.fromManagement = true;
    aging.copayRemainder = copayRemainder;
    aging.billingDate = billingDate;
    aging.now = s.clock().now();
    d.box = StatementAging::age(charges, aging);
    // Only the four buckets make up the amount due; the pending figures shown on remainder
    // statements are not added.
    for (const int i : {0, 1, 2, 3})
        d.due += d.box.bucket(i);

    // One section per patient of the guarantor: the charges, then the payments and adjustments
    // applied to them.
    QString chart, title;
    // Index into applied, kept across closeSection calls. Each call moves it past the applications
    // whose chart matches the section being closed.
    qsizetype at = 0;
    const auto closeSection = [&] {
        for (; at < applied.size() && applied[at].text(QStringLiteral("Chart Number")) == chart; ++at) {
            const QString type = applied[at].text(QStringLiteral("Transaction Type"));
            d.lines.append({title, TransactionTypes::isAdjustment(type) ? QStringLiteral("Adjustment") : QStringLiteral("Payment"),
                            applicationLine(applied[at])});
        }
    };
    for (const RowData& row : charges) {
        const QString rowChart = row.text(QStringLiteral("Chart Number"));
        if (rowChart != chart) {
            // Ends the previous patient's section with that patient's applications before the
            // chart changes. On the first row the chart is still empty, so nothing is appended.
            closeSection();
            chart = rowChart;
            title = patientName(c, chart);
        }
        // Insurance Paid sums the three carriers' payments. Paid/Adjusted sums the guarantor's and
        // attorney's payments and the adjustment.
        const Currency insurance = row.money(QStringLiteral("Insurance 1 Amount Paid"))
                                   + row.money(QStringLiteral("Insurance 2 Amount Paid"))
                                   + row.money(QStringLiteral("Insurance 3 Amount Paid"));
        const Currency other = row.money(QStringLiteral("Guarantor Amount Paid")) + row.money(QStringLiteral("Attorney Amount Paid"))
                               + row.money(QStringLiteral("Adjustment Amount"));
        // You Owe uses statementAmount, rounded, under the same Copay_Remainder rule as
        // remainderOf.
        StatementLine line{title, QStringLiteral("Charge"),
                           {row.date(QStringLiteral("Date From")), row.text(QStringLiteral("Procedure Code")),
                            row.text(QStringLiteral("Description")), row.money(QStringLiteral("Amount")), insurance, other,
                            roundMoney(StatementCreation::statementAmount(row, copayRemainder))}};
        // A charge already billed once whose remainder rounds to zero; excludePaidBilled drops
        // these lines from both output forms.
        line.billedAndPaid = row.date(QStringLiteral("Date of Last Statement")).isValid() && roundMoney(Posting::remainder(row)).isZero();
        d.lines.append(line);
    }
    // Adds the applications of the last patient, which no chart change triggered.
    closeSection();
    return d;
}

// Lays out one statement: the head, the patient table, the aging boxes with the amount due and the
// comment, and the tear-off slip. Nothing is added when gather() finds no statement.
void statementPages(ReportBuilder& b, Session& s, const Address& practice, std::int64_t number, const QDate& billingDate,
                    bool excludePaidBilled)
{
    const auto data = gather(s, number, billingDate);
    if (!data)
        return;
    const QString& guarantor = data->guarantor;
    const Address& to = data->to;
    const StatementAging::Box& box = data->box;
    const Currency due = data->due;

    // The head of the page: practice top left, the statement's figures top right, the guarantor
    // where the lower window of a double-window envelope shows it.
    FormBuilder& head = b.formPage();
    // The practice's lines step 4.5 down from y = 20 under its name.
    head.text(19, 14, 95, practice.name, {FontRole::Heading, true});
    double y = 20;
    for (const QString& line : practice.lines) {
        head.text(19, y, 95, line);
        y += 4.5;
    }
    // The box on the right holds the four figures, one every 7.5 from y = 14.
    head.box(128, 12, 72, 34, 0.3, false);
    const QList<std::pair<QString, QString>> figures = {
        {QStringLiteral("Statement Date"), formatMmDdYyyy(billingDate)},
        {QStringLiteral("Account Number"), guarantor},
        {QStringLiteral("Statement Number"), QString::number(number)},
        {QStringLiteral("Amount Due"), money(due)},
    };
    y = 14;
    for (const auto& [caption, value] : figures) {
        head.caption(131, y, 34, caption);
        head.text(165, y, 33, value, {FontRole::Body, caption == QLatin1String("Amount Due"), Align::Right});
        y += 7.5;
    }
    head.text(25, 52, 90, to.name, {FontRole::Body, true});
    y = 57;
    for (const QString& line : to.lines) {
        head.text(25, y, 90, line);
        y += 4.5;
    }
    // The flowing part of the page starts below the guarantor's address block.
    head.continueAt(88);
    // A statement longer than its first page says so at the foot of each page it runs off, and
    // names itself at the top of the next, so a loose second sheet finds its account.
    b.continuation(ContinuedFoot, continuedHead(number, guarantor, to.name));

    // One section per patient of the guarantor.
    TableBuilder& t = b.table();
    // The seven columns match the seven cells of each StatementLine.
    t.column(QStringLiteral("Date"), ColumnType::Date, 1.2)
        .column(QStringLiteral("Code"), ColumnType::Text, 1.0)
        .column(QStringLiteral("Description"), ColumnType::Text, 2.3)
        .column(QStringLiteral("Charge"), ColumnType::Money, 1.1)
        .column(QStringLiteral("Insurance Paid"), ColumnType::Money, 1.5)
        .column(QStringLiteral("Paid/Adjusted"), ColumnType::Money, 1.5)
        .column(QStringLiteral("You Owe"), ColumnType::Money, 1.1, true);
    // Rows are grouped by patient, each group ending with a Patient Total.
    t.groups(QStringLiteral("Patient"), true, QStringLiteral("Patient Total"));
    QString section;
    // A group heading is opened only on the first line kept for a patient. A patient whose lines
    // are all skipped gets no group.
    for (const StatementLine& line : data->lines) {
        if (excludePaidBilled && line.billedAndPaid)
            continue;
        if (line.patient != section) {
            section = line.patient;
            t.group(section);
        }
        t.row(line.cells);
    }
    t.emptyText(QStringLiteral("No charges are on this statement."));
    b.spacer(3);

    // The aging box, the amount due and the comment.
    const bool pending = data->remainder;
    // Remainder statements get a taller form, 33 instead of 18, to hold the pending row under the
    // four aging boxes.
    FormBuilder& agingForm = b.inlineForm(pending ? 33 : 18);
    // Five equal boxes fill the width of 190.5: four aging buckets and Amount Due, each 38.1 wide.
    const double w = 190.5 / 5;
    for (int i = 0; i < 4; ++i) {
        agingForm.box(i * w, 0, w, 12, 0.25, true);
        agingForm.caption(i * w + 1, 1, w - 2, StatementAging::captions()[i], {FontRole::Small, false, Align::Center});
        agingForm.text(i * w + 1, 6, w - 2, money(box.bucket(i)), {FontRole::Body, false, Align::Center});
        if (pending) {
            // "Ins Pending Past Due 30 Days" is too long for a fifth of the page: two lines.
            const QString caption = StatementAging::pendingCaptions()[i];
            // Captions over 20 characters are split at the first space after "Pending". For "Ins
            // Pending Past Due 30 Days" that space is at index 11, giving "Ins Pending" over "Past
            // Due 30 Days".
            const qsizetype cut = caption.size() > 20 ? caption.indexOf(u' ', caption.indexOf(QLatin1String("Pending"))) : -1;
            agingForm.box(i * w, 13, w, 15, 0.25, false);
            agingForm.caption(i * w + 1, 14, w - 2, cut < 0 ? caption : caption.left(cut), {FontRole::Small, false, Align::Center});
            if (cut >= 0)
                agingForm.caption(i * w + 1, 17.5, w - 2, caption.mid(cut + 1), {FontRole::Small, false, Align::Center});
            agingForm.text(i * w + 1, 22, w - 2, money(box.pending(i)), {FontRole::Body, false, Align::Center});
        }
    }
    agingForm.box(4 * w, 0, w, 12, 0.5, false);
    agingForm.caption(4 * w + 1, 1, w - 2, QStringLiteral("Amount Due"), {FontRole::Small, true, Align::Center});
    agingForm.text(4 * w + 1, 6, w - 2, money(due), {FontRole::Body, true, Align::Center});
    // The dunning indicator sits under the last row of boxes, at 29 on a remainder statement and
    // 13 otherwise.
    agingForm.caption(0, pending ? 29 : 13, 100, QStringLiteral("Dunning Indicator %1").arg(box.dunningIndicator()));
    if (!data->comment.isEmpty())
        b.text(data->comment);

    // The slip to tear off and send back.
    FormBuilder& slip = b.bottomForm(52);
    slip.line(0, 3, 190.5, 3, 0.3, true);
    slip.caption(0, 5, 190, QStringLiteral("Please detach and return this portion with your payment."),
                 {FontRole::Small, false, Align::Center});
    slip.caption(0, 12, 60, QStringLiteral("Account Number"));
    slip.text(35, 12, 50, guarantor);
    slip.caption(0, 18, 60, QStringLiteral("Statement Number"));
    slip.text(35, 18, 50, QString::number(number));
    slip.caption(0, 24, 60, QStringLiteral("Amount Due"));
    slip.text(35, 24, 50, money(due), {FontRole::Body, true});
    slip.caption(0, 30, 60, QStringLiteral("Amount Enclosed"));
    slip.line(35, 34, 80, 34);
    // Where to send the money, when the practice's address is on file.
    if (!practice.name.isEmpty() || !practice.lines.isEmpty()) {
        slip.caption(110, 12, 80, QStringLiteral("Remit to:"));
        slip.text(110, 17, 80, practice.name, {FontRole::Body, true});
        double sy = 22;
        for (const QString& line : practice.lines) {
            slip.text(110, sy, 80, line);
            sy += 4.5;
        }
    }
    slip.text(0, 40, 100, to.name);
    // Clears the continuation texts so the next statement in the document does not carry this
    // one's.
    b.continuation({}, {});
}

} // namespace

// Besides the batch's own statements, it lists every statement that has no batch (0 or NULL) and
// was never billed. billingUpdate then gives those statements this batch number.
QList<std::int64_t> statementsOfBatch(Connection& c, std::int64_t batch)
{
    QList<std::int64_t> numbers;
    const QList<RowData> rows = RowQueries::selectRows(
        c, QStringLiteral("SELECT [Statement Number] FROM KVSTA WHERE [Batch Number] = ? OR (([Batch Number] = 0 OR [Batch Number] IS NULL) "
                          "AND [Last Billing Date] IS NULL) ORDER BY [Statement Number]"),
        {batch});
    for (const RowData& r : rows)
        numbers << r.integer(QStringLiteral("Statement Number"));
    return numbers;
}

// The guarantor is trimmed and upper-cased before the match. A NULL status counts as open, as it
// does in the recalculation.
QList<std::int64_t> openStatementsOf(Connection& c, const QString& guarantor)
{
    QList<std::int64_t> numbers;
    const QList<RowData> rows = RowQueries::selectRows(
        c, QStringLiteral("SELECT [Statement Number] FROM KVSTA WHERE [Chart Number] = ? AND ([Status] IS NULL OR [Status] <> ?) "
                          "ORDER BY [Statement Number]"),
        {guarantor.trimmed().toUpper(), StatementStatuses::code(StatementStatus::Done)});
    for (const RowData& r : rows)
        numbers << r.integer(QStringLiteral("Statement Number"));
    return numbers;
}

// Batch numbers of 0 or below never exist. For example, with batches up to 7 stored, 7 and 8 exist
// and 9 does not.
bool batchExists(Connection& c, std::int64_t batch)
{
    // The next batch number exists too: a creation run whose statements were all unbilled hands
    // that number out without storing it, and its statements join it when they are printed.
    return batch > 0
           && (TcpQuery::scalar(c, QStringLiteral("SELECT COUNT(*) FROM KVSTA WHERE [Batch Number] = ?"), {batch}).toInt() > 0
               || TcpQuery::scalar(c, QStringLiteral("SELECT MAX([Batch Number]) FROM KVSTA")).toInt() + 1 == batch);
}

QString noBatchMessage(std::int64_t batch) { return QStringLiteral("There is no statement batch %1.").arg(batch); }
QString nothingToPrintMessage(std::int64_t batch)
{
    return QStringLiteral("Batch %1 has no statements to print.").arg(batch);
}

// A page break goes between statements, never before the first. The practice address is read once
// for the whole document.
Document document(Session& s, const QList<std::int64_t>& statements, const QDate& billingDate, bool excludePaidBilled)
{
    ReportBuilder b(QStringLiteral("Statements"));
    const Address practice = practiceAddress(s.connection());
    bool first = true;
    for (const std::int64_t n : statements) {
        if (!first)
            b.pageBreak();
        first = false;
        statementPages(b, s, practice, n, billingDate, excludePaidBilled);
    }
    return b.build();
}

// Stamps every listed statement and its charges as billed on billingDate, all inside one
// Transaction committed after the last statement. A DataError thrown before commit() reaches the
// caller without the commit.
void billingUpdate(Session& s, const QList<std::int64_t>& statements, const QDate& billingDate, std::int64_t batch,
                   const QString& method)
{
    Connection& c = s.connection();
    const PracticeOptions& o = s.options();
    // Zero when cycle billing is off, so no Next Statement Date is written.
    const int cycleDays = o.flag(QStringLiteral("Use Cycle Billing")) ? o.number(QStringLiteral("Cycle Billing Days")) : 0;
    const QDateTime stamp = c.stampNow();
    const QString stmtKey = RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Statement Number"));
    const QString done = StatementStatuses::code(StatementStatus::Done);
    Transaction tx(c);
    for (const std::int64_t n : statements) {
        // The charges: first statement date when empty, else second when empty; last always.
        TcpQuery::exec(c,
                       QStringLiteral("UPDATE KVTRN SET "
                                      "[Date of Second Statement] = CASE WHEN [Date of First Statement] IS NOT NULL "
                                      "AND [Date of Second Statement] IS NULL THEN ? ELSE [Date of Second Statement] END, "
                                      "[Date of First Statement] = COALESCE([Date of First Statement], ?), "
                                      "[Date of Last Statement] = ?, [Date Modified] = ? WHERE %1 = ?")
                           .arg(stmtKey),
                       {billingDate, billingDate, billingDate, stamp, n});
        // Batch Number is set only where none is stored. Done stays Done and every other status
        // becomes Sent. The Submission Count starts from 0 when NULL, and the Billing Method is
        // overwritten with the one just used.
        QString sql = QStringLiteral(
            "UPDATE KVSTA SET "
            "[Second Billing Date] = CASE WHEN [Initial Billing Date] IS NOT NULL AND [Second Billing Date] IS NULL "
            "THEN ? ELSE [Second Billing Date] END, "
            "[Initial Billing Date] = COALESCE([Initial Billing Date], ?), [Last Billing Date] = ?, "
            "[Batch Number] = CASE WHEN [Batch Number] = 0 OR [Batch Number] IS NULL THEN ? ELSE [Batch Number] END, "
            "[Status] = CASE WHEN [Status] = ? THEN [Status] ELSE ? END, "
            "[Submission Count] = COALESCE([Submission Count], 0) + 1, [Billing Method] = ?, [Date Modified] = ?");
        // Values in placeholder order: second, first and last billing dates, batch, the Done code
        // it keeps, the Sent code, method and stamp, then the next date if any and the statement
        // number.
        QList<Value> params{billingDate, billingDate, billingDate, batch, done,
                            StatementStatuses::code(StatementStatus::Sent), method, stamp};
        if (cycleDays != 0) {
            sql += QStringLiteral(", [Next Statement Date] = ?");
            // For example, 30 cycle days set the next statement date 30 days after this billing.
            params << billingDate.addDays(cycleDays);
        }
        sql += QStringLiteral(" WHERE [Statement Number] = ?");
        params << n;
        TcpQuery::exec(c, sql, params);
    }
    tx.commit();
}

namespace {

// Statements written by `write` and then, when asked, billed with `method` in `batch`.
Outcome billStatements(Session& s, const QList<std::int64_t>& statements, std::int64_t batch, bool update, const QString& method,
                       const std::function<int(const QList<std::int64_t>&, const QDate&, QString*)>& write)
{
    // Bills on the session clock's date. A negative page count from the writer is a failed write:
    // the error is kept, or a general message is given, and nothing is stamped. A DataError from
    // the stamping goes into out.error, while pages and statements keep the values the write
    // produced.
    Outcome out;
    const QDate billingDate = s.clock().today();
    out.statements = int(statements.size());
    QString error;
    out.pages = write(statements, billingDate, &error);
    if (out.pages < 0) {
        out.error = error.isEmpty() ? QStringLiteral("The statements could not be written.") : error;
        return out;
    }
    if (!update)
        return out;
    try {
        billingUpdate(s, statements, billingDate, batch, method);
    } catch (const DataError& e) {
        out.error = e.text();
    }
    return out;
}

Outcome billBatch(Session& s, std::int64_t batch, bool update, const QString& method,
                  const std::function<int(const QList<std::int64_t>&, const QDate&, QString*)>& write)
{
    Outcome out;
    Connection& c = s.connection();
    // The batch must exist, or be the next free number, and must list at least one statement;
    // otherwise the matching message is answered and nothing is written.
    if (!batchExists(c, batch)) {
        out.error = noBatchMessage(batch);
        return out;
    }
    const QList<std::int64_t> statements = statementsOfBatch(c, batch);
    if (statements.isEmpty()) {
        out.error = nothingToPrintMessage(batch);
        return out;
    }
    return billStatements(s, statements, batch, update, method, write);
}

// Settings key of the print dialog's choices, read and written by SendOptions.
const QString PrintKey = QStringLiteral("Statement Print");

} // namespace

// Only excludePaidBilled is set here; the other options keep SendOptions' defaults.
Outcome printBatch(Session& s, std::int64_t batch, const Writer& write)
{
    SendOptions plain;
    plain.excludePaidBilled = false;
    return printBatch(s, batch, write, plain);
}

// Printing bills the statements with method "P".
Outcome printBatch(Session& s, std::int64_t batch, const Writer& write, const SendOptions& options)
{
    return billBatch(s, batch, options.update, QStringLiteral("P"),
                     [&](const QList<std::int64_t>& statements, const QDate& billingDate, QString* error) {
                         return write(document(s, statements, billingDate, options.excludePaidBilled), error);
                     });
}

Outcome printStatements(Session& s, const QList<std::int64_t>& statements, std::int64_t batch, const Writer& write,
                        const SendOptions& options)
{
    // Prints a given list without the batch checks; batch is only the number given to statements
    // that have none.
    return billStatements(s, statements, batch, options.update, QStringLiteral("P"),
                          [&](const QList<std::int64_t>& list, const QDate& billingDate, QString* error) {
                              return write(document(s, list, billingDate, options.excludePaidBilled), error);
                          });
}

// Indexes the table by the enum's value. load() keeps the stored type within 0 to 2.
QString formatCode(ElectronicFormat format)
{
    static const char* const codes[] = {"S", "A", "R"};
    return QString::fromLatin1(codes[int(format)]);
}

SendOptions SendOptions::load(const Settings& settings)
{
    const QString key = Settings::dialogKey(PrintKey);
    SendOptions o;
    const int type = settings.readString(key, QStringLiteral("Elect Statement Type"), QStringLiteral("0")).toInt();
    // A stored type outside 0 to 2 falls back to Patient.
    o.format = type >= 0 && type <= 2 ? ElectronicFormat(type) : ElectronicFormat::Patient;
    // Stored "0" when checked and "1" when not; checked when nothing is stored.
    o.excludePaidBilled = settings.readString(key, QStringLiteral("Exclude Paid Billed Entries"), QStringLiteral("0")) != u"1";
    // Stored the same inverted way, so update is on when nothing is stored.
    o.update = settings.readString(key, QStringLiteral("Update Statement Management"), QStringLiteral("0")) != u"1";
    return o;
}

void SendOptions::save(Settings& settings) const
{
    const QString key = Settings::dialogKey(PrintKey);
    settings.writeString(key, QStringLiteral("Elect Statement Type"), QString::number(int(format)));
    // Writes the inverse of each flag, matching what load() reads.
    settings.writeString(key, QStringLiteral("Exclude Paid Billed Entries"), excludePaidBilled ? QStringLiteral("0") : QStringLiteral("1"));
    settings.writeString(key, QStringLiteral("Update Statement Management"), update ? QStringLiteral("0") : QStringLiteral("1"));
}

// For example, statement 42 of account A001 for Ann Lee gives "Statement 42, account A001, Ann Lee
// (continued)".
QString continuedHead(std::int64_t statement, const QString& account, const QString& name)
{
    return QStringLiteral("Statement %1, account %2, %3 (continued)").arg(statement).arg(account, name);
}

// The stored folder, trimmed, or empty when none is set.
QString electronicFolder(Connection& c)
{
    return PracticeSettings::value(c, PracticeSettings::ElectronicStatementFolder).value_or(QString()).trimmed();
}

// Refuses with NoFolderMessage, written only when error is given, when no folder is set or the
// folder does not exist. Otherwise the path is the folder joined with electronicFileName.
QString electronicPath(Connection& c, std::int64_t batch, const QDateTime& now, QString* error)
{
    const QString folder = electronicFolder(c);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        if (error)
            *error = NoFolderMessage;
        return {};
    }
    return QDir(folder).filePath(electronicFileName(batch, now));
}

// One CSV row per kept statement line, each starting with the statement's head fields. The four
// aging columns are always present but stay blank in the Patient format. Up to three address lines
// are filled, with value() giving empty text for any that are missing.
Document electronicDocument(Session& s, const QList<std::int64_t>& statements, const QDate& billingDate,
                            const SendOptions& options)
{
    ReportBuilder b(QStringLiteral("Electronic Statements"));
    TableBuilder& t = b.table();
    t.column(QStringLiteral("Statement Number"))
        .column(QStringLiteral("Statement Format"))
        .column(QStringLiteral("Statement Type"))
        .column(QStringLiteral("Statement Date"), ColumnType::Date)
        .column(QStringLiteral("Account Number"))
        .column(QStringLiteral("Guarantor Name"))
        .column(QStringLiteral("Address 1"))
        .column(QStringLiteral("Address 2"))
        .column(QStringLiteral("Address 3"))
        .column(QStringLiteral("Amount Due"), ColumnType::Money);
    const bool aging = options.format != ElectronicFormat::Patient;
    for (const QString& caption : StatementAging::captions())
        t.column(caption, ColumnType::Money);
    t.column(QStringLiteral("Patient"))
        .column(QStringLiteral("Line Type"))
        .column(QStringLiteral("Date"), ColumnType::Date)
        .column(QStringLiteral("Code"))
        .column(QStringLiteral("Description"))
        .column(QStringLiteral("Charge"), ColumnType::Money)
        .column(QStringLiteral("Insurance Paid"), ColumnType::Money)
        .column(QStringLiteral("Paid/Adjusted"), ColumnType::Money)
        .column(QStringLiteral("You Owe"), ColumnType::Money)
        .column(QStringLiteral("Comment"));
    const QString format = formatCode(options.format);
    for (const std::int64_t n : statements) {
        const auto data = gather(s, n, billingDate);
        if (!data)
            continue;
        QList<Cell> head{QString::number(n), format, data->remainder ? QStringLiteral("R") : QStringLiteral("S"), billingDate,
                         data->guarantor, data->to.name, data->to.lines.value(0), data->to.lines.value(1),
                         data->to.lines.value(2), data->due};
        for (int i = 0; i < 4; ++i)
            head << (aging ? Cell{data->box.bucket(i)} : Cell{});
        for (const StatementLine& line : data->lines) {
            if (options.excludePaidBilled && line.billedAndPaid)
                continue;
            QList<Cell> cells = head;
            cells << line.patient << line.kind;
            cells += line.cells;
            cells << data->comment;
            t.row(cells);
        }
    }
    return b.build();
}

// The batch number followed by the time written as yyyyMMdd-hhmmss.
QString electronicFileName(std::int64_t batch, const QDateTime& now)
{
    return QStringLiteral("statements-batch-%1-%2.csv").arg(batch).arg(now.toString(QStringLiteral("yyyyMMdd-hhmmss")));
}

// Sending bills with method "E". A successful save reports one "page" per statement, and a failed
// CsvWriter::save answers -1, so nothing is stamped.
Outcome sendBatch(Session& s, std::int64_t batch, const QString& path, const SendOptions& options)
{
    return billBatch(s, batch, options.update, QStringLiteral("E"),
                     [&](const QList<std::int64_t>& statements, const QDate& billingDate, QString* error) {
                         const Document d = electronicDocument(s, statements, billingDate, options);
                         return CsvWriter::save(d, path, error) ? int(statements.size()) : -1;
                     });
}

} // namespace StatementPrint
