/*
 * Runs the two collection jobs from the command line: finance-charges posts billing charges on
 * past-due balances through BillingCharges, and write-off writes off small guarantor balances
 * through SmallBalanceWriteOff. run picks the subcommand and turns a DataError thrown inside it
 * into exit code 1. Each subcommand parses its own arguments with parseCall, checks its criteria
 * without touching the practice, and then opens a Practice, which wires a connection, the system
 * clock, console message boxes and settings into one session. Progress is shown with
 * ConsoleProgress, summaries go to out and problems go to err.
 */
#include "CollectionsCommand.h"

#include "BillingCharges.h"
#include "Clock.h"
#include "Connection.h"
#include "CsvWriter.h"
#include "ConsoleBoxes.h"
#include "ConsoleProgress.h"
#include "DataError.h"
#include "FixedSession.h"
#include "PdfRenderer.h"
#include "Formats.h"
#include "PracticeStore.h"
#include "Settings.h"
#include "SmallBalanceWriteOff.h"
#include "SmallBalanceWriteOffReport.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextStream>

namespace CollectionsCommand {

// Usage lines of both subcommands. An option must also be in the valued or flag list handed to
// parseCall, or it is refused as unknown.
const char* const Arguments =
    "finance-charges <folder> --date YYYY-MM-DD --days N --rate R [--min-balance X] [--min X] [--max X] --code CODE\n"
    "      [--exclude-paid] [--again] [--quiet] [--pg CONNINFO]\n"
    "      | write-off <folder> --max AMOUNT --code CODE [--cutoff YYYY-MM-DD] [--refresh-balances]\n"
    "      [--report FILE.pdf|FILE.csv] [--quiet] [--pg CONNINFO]";
const char* const Summary = "Post billing charges on past-due balances, or write off small balances.";
const char* const Details =
    "finance-charges posts one charge of procedure CODE, dated --date, on every case whose\n"
    "guarantor-owed charges (billed on a statement, every carrier finished) dated N days or more\n"
    "before --date add up to at least --min-balance: R percent of them, at least --min and at most\n"
    "--max (a minimum that lifts a charge wins). A case with a patient payment from the cut-off to\n"
    "--date is left out with --exclude-paid; an account in credit gets nothing. Each charge is\n"
    "written whole and logged to \"Billing Charges LOG.REP\" in <folder>; a log that cannot be\n"
    "written stops the run before anything is posted. When charges of CODE dated --date exist\n"
    "already nothing is posted unless --again is given (a second run bills every case twice).\n"
    "write-off writes off what guarantors still owe when their stored remainder is above 0 and at\n"
    "most AMOUNT (with --cutoff: whose last patient payment is on or before the date, or who never\n"
    "paid; then only charges dated up to the cutoff): every charge with a remainder gets an\n"
    "adjustment of adjustment code CODE applied to it, and the statements it settles become Done.\n"
    "Each guarantor is written off whole or not at all. The guarantors are chosen by their stored\n"
    "remainder: when it may be out of date (never recalculated by this command for the practice,\n"
    "the practice's recalculation option neither 0 nor 1, or a cutoff not later than the last\n"
    "recalculation) nothing is written off unless --refresh-balances is given, which recalculates\n"
    "the remainders first (for a monthly run: give it). --report writes the Small Balance\n"
    "Write-off Report of today's write-offs to FILE.\n";

namespace {

// A wrong call (2) is kept apart from a failed or stopped run (1).
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Prefix of every message; it is also handed to ConsoleBoxes, so texts from the logic carry the
// same prefix.
const QString Program = QStringLiteral("tollmarkctl collections");

// Writes the message and a pointer to the help, flushes, and returns ExitUsage so callers can
// return it directly.
int usage(QTextStream& err, const QString& message)
{
    err << Program << ": " << message << '\n' << "Run 'tollmarkctl help collections' for usage.\n" << Qt::flush;
    return ExitUsage;
}

// The folder and the options of a subcommand; a wrong call has been told on `err`.
struct Call {
    QString folder;
    QHash<QString, QString> options;
    bool has(const char* name) const { return options.contains(QLatin1String(name)); }
    QString value(const char* name) const { return options.value(QLatin1String(name)); }
};

// Each argument is checked against all rules first and only then applied, and the first problem
// found is the one reported. A bare argument is accepted only while no folder has been seen. A
// repeated option is caught before its name is looked up, and a valued option at the end of the
// list has no value to take.
std::optional<Call> parseCall(const QString& sub, const QStringList& args, const QStringList& valued, const QStringList& flags,
                              QTextStream& err)
{
    Call call;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString name = arg.mid(2);
        QString problem;
        if (!arg.startsWith(QLatin1String("--")))
            problem = call.folder.isEmpty() ? QString() : QStringLiteral("unexpected argument '%1'").arg(arg);
        else if (call.options.contains(name))
            problem = QStringLiteral("option '%1' given twice").arg(arg);
        else if (!flags.contains(name) && !valued.contains(name))
            problem = QStringLiteral("unknown option '%1'").arg(arg);
        else if (valued.contains(name) && i + 1 >= args.size())
            problem = QStringLiteral("option '%1' needs a value").arg(arg);
        if (!problem.isEmpty()) {
            usage(err, sub + QStringLiteral(": ") + problem);
            return std::nullopt;
        }
        // A valued option consumes the next argument by advancing i, so '--max 5' stores 5 under
        // 'max' and the loop resumes after it; a flag stores an empty string.
        if (!arg.startsWith(QLatin1String("--")))
            call.folder = arg;
        else
            call.options.insert(name, valued.contains(name) ? args[++i] : QString());
    }
    if (call.folder.isEmpty()) {
        usage(err, sub + QStringLiteral(": the practice folder is missing"));
        return std::nullopt;
    }
    // Absolute and cleaned, which also gives write-off a steady text for its per-folder key.
    call.folder = QDir::cleanPath(QDir::current().absoluteFilePath(call.folder));
    return call;
}

// The practice of a call, opened with the system clock and the console's boxes.
struct Practice {
    // Members are built in declaration order (store, clock, boxes, settings, connection, session),
    // so the clock and the settings exist before the session takes them. Without a practice in the
    // folder the message is written and the constructor returns with session null, which callers
    // test.
    Practice(const Call& call, QTextStream& err)
        : store(call.has("pg") ? PracticeStore(ServerType::Remote, call.value("pg")) : PracticeStore(ServerType::Local)),
          boxes(err, Program)
    {
        if (store.content(call.folder) != PracticeStore::Content::Practice) {
            err << Program << ": there is no practice in " << call.folder << '\n';
            return;
        }
        // The connection keeps the member clock's address; members go in reverse order, so session
        // and connection are destroyed before clock.
        connection = store.openPractice(call.folder, false);
        connection->setClock(&clock);
        session = std::make_unique<FixedSession>(*connection, boxes, clock, settings);
    }
    PracticeStore store;
    SystemClock clock;
    ConsoleBoxes boxes;
    Settings settings;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<FixedSession> session;
};

// Turns '\r\n' and then any lone '\r' into '\n', so 'a\r\nb\rc' becomes the lines a, b, c. The
// order matters: replacing '\r' first would turn '\r\n' into two breaks.
QString lines(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n'); }

// Fills the criteria from the options and lets BillingCharges::check refuse them before the
// practice is opened. It then runs with no questions: the date is not asked, a repeat is confirmed
// only by --again, and messages are not shown, so the outcome's texts are printed here instead.
int financeCharges(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString sub = QStringLiteral("finance-charges");
    const auto call = parseCall(sub, args,
                                {QStringLiteral("date"), QStringLiteral("days"), QStringLiteral("rate"), QStringLiteral("min-balance"),
                                 QStringLiteral("min"), QStringLiteral("max"), QStringLiteral("code"), QStringLiteral("pg")},
                                {QStringLiteral("exclude-paid"), QStringLiteral("again"), QStringLiteral("quiet")}, err);
    if (!call)
        return ExitUsage;
    BillingCharges::Request r;
    BillingCharges::Criteria& k = r.criteria;
    // Only --date is read here. Days, rate, amounts and code are passed as typed for check to
    // judge, and an absent option is an empty string.
    if (call->has("date")) {
        k.creationDate = QDate::fromString(call->value("date"), Qt::ISODate);
        if (!k.creationDate.isValid())
            return usage(err, sub + QStringLiteral(": --date '%1' is not a date (YYYY-MM-DD)").arg(call->value("date")));
    }
    k.days = call->value("days");
    k.rate = call->value("rate");
    k.minimumPastDue = call->value("min-balance");
    k.minimumCharge = call->value("min");
    k.maximumCharge = call->value("max");
    k.procedure = call->value("code");
    k.excludePaid = call->has("exclude-paid");
    // A refusal counts as a wrong call (2), since the practice has not been opened yet.
    if (const BillingCharges::Refusal refusal = BillingCharges::check(k); refusal.refused())
        return usage(err, sub + QStringLiteral(": ") + lines(refusal.message));

    Practice practice(*call, err);
    if (!practice.session)
        return ExitFailure;
    // The log is written into the practice folder given on the command line.
    r.logFolder = call->folder;
    r.askAboutDate = false;
    r.repeatConfirmed = call->has("again");
    r.showMessages = false;
    // Text already queued on err comes out before the run writes anything.
    err.flush();
    ConsoleProgress progress(call->has("quiet"));
    const BillingCharges::Outcome o = BillingCharges::run(*practice.session, r, progress);
    progress.finish();
    // Printed only when the run started; e.g. a total of 52.5 with 3 locked charts appends ' Total
    // 52.50; 3 charts were locked, their balances were not changed'.
    if (o.started)
        out << lines(o.message) << " Total " << formatNumber(u"#,##0.00", o.total)
            << (o.chartsLocked ? QStringLiteral("; %1 charts were locked, their balances were not changed").arg(o.chartsLocked)
                               : QString())
            << (o.aborted ? QStringLiteral("; stopped before the end") : QString()) << '\n';
    // A failure is reported even after a started run, and the exit code is 1. When the run did not
    // start and the failure text contains 'exist already', a hint to --again is added, so the hint
    // rests on that wording of the failure text.
    if (!o.failure.isEmpty()) {
        err << Program << ' ' << sub << ": " << lines(o.failure);
        if (!o.started && o.failure.contains(QLatin1String("exist already")))
            err << " (--again creates them once more)";
        err << '\n';
        return ExitFailure;
    }
    // With no failure, an abort still gives 1, so a run stopped part way is not reported as done.
    return o.aborted ? ExitFailure : ExitOk;
}

// Steps in order: check the options and the report path, open the practice, settle possibly stale
// balances, gather the candidate charts, write them off, write the report, and report a partial
// failure last. So the report is written even when some guarantors failed.
int writeOff(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const QString sub = QStringLiteral("write-off");
    const auto call = parseCall(sub, args,
                                {QStringLiteral("max"), QStringLiteral("code"), QStringLiteral("cutoff"), QStringLiteral("report"),
                                 QStringLiteral("pg")},
                                {QStringLiteral("quiet"), QStringLiteral("refresh-balances")}, err);
    if (!call)
        return ExitUsage;
    SmallBalanceWriteOff::Request r;
    SmallBalanceWriteOff::Criteria& k = r.criteria;
    k.code = call->value("code");
    k.maximum = call->value("max");
    // Both max and code are required, and whitespace alone counts as missing.
    if (k.maximum.trimmed().isEmpty())
        return usage(err, sub + QStringLiteral(": --max AMOUNT is missing (without a maximum nobody is written off)"));
    if (k.code.trimmed().isEmpty())
        return usage(err, sub + QStringLiteral(": --code CODE is missing"));
    if (call->has("cutoff")) {
        k.cutoff = QDate::fromString(call->value("cutoff"), Qt::ISODate);
        if (!k.cutoff.isValid())
            return usage(err, sub + QStringLiteral(": --cutoff '%1' is not a date (YYYY-MM-DD)").arg(call->value("cutoff")));
    }
    // A non-empty answer is the reason the criteria are refused, and it is reported as a usage
    // error.
    if (const QString bad = SmallBalanceWriteOff::checkCriteria(k); !bad.isEmpty())
        return usage(err, sub + QStringLiteral(": ") + bad);
    QString reportPath;
    // The report path is checked before anything is written off: the suffix must be pdf or csv in
    // any case, and its folder must exist and be writable. So a bad path fails with nothing
    // changed.
    if (call->has("report")) {
        reportPath = QDir::cleanPath(QDir::current().absoluteFilePath(call->value("report")));
        const QString suffix = QFileInfo(reportPath).suffix().toLower();
        if (suffix != QLatin1String("pdf") && suffix != QLatin1String("csv"))
            return usage(err, sub + QStringLiteral(": --report names a .pdf or a .csv file"));
        const QFileInfo folder(QFileInfo(reportPath).absolutePath());
        if (!folder.isDir() || !folder.isWritable()) {
            err << Program << ' ' << sub << ": cannot write into " << folder.absoluteFilePath() << '\n';
            return ExitFailure;
        }
    }

    Practice practice(*call, err);
    if (!practice.session)
        return ExitFailure;
    Session& session = *practice.session;
    // The window's balance-freshness question, answered on the command line: a stale remainder could
    // pick a guarantor who owes far more than the maximum now, and every charge of his is written off.
    // The date of the last recalculation is kept per practice folder (separators would nest keys).
    const QString practiceKey = QString(call->folder).replace(u'/', u'_').replace(u'\\', u'_');
    // Without --refresh-balances the run stops here with exit 1 before anything is written off.
    if (SmallBalanceWriteOff::balancesMayBeStale(session, practiceKey, k.cutoff)) {
        if (!call->has("refresh-balances")) {
            err << Program << ' ' << sub
                << ": the patient remainder balances may have changed since they were last calculated; nothing was "
                   "written off (--refresh-balances recalculates them first)\n";
            return ExitFailure;
        }
        ConsoleProgress progress(call->has("quiet"));
        // Takes the same key and cutoff as the staleness test; on false nothing has been written
        // off yet, so the run stops.
        const bool recalculated = SmallBalanceWriteOff::recalculateRemainders(session, practiceKey, k.cutoff, progress);
        progress.finish();
        if (!recalculated) {
            err << Program << ' ' << sub << ": the remainder balances could not all be recalculated; nothing was written off\n";
            return ExitFailure;
        }
        out << "Patient remainder balances recalculated\n";
    }
    // The candidates as the window lists them; a guarantor with several statements once.
    QSet<QString> listed;
    // r.charts keeps the order of each chart's first row in the preview; the set only guards
    // against repeats.
    for (const SmallBalanceWriteOff::Row& row : SmallBalanceWriteOff::preview(session.connection(), k))
        if (!listed.contains(row.chart)) {
            listed.insert(row.chart);
            r.charts << row.chart;
        }
    // As in finance-charges, messages are not shown and err is flushed before the run, so the
    // outcome's texts are printed here.
    r.showMessages = false;
    err.flush();
    ConsoleProgress progress(call->has("quiet"));
    const SmallBalanceWriteOff::Outcome o = SmallBalanceWriteOff::writeOff(session, r, progress);
    progress.finish();
    // Not started means nothing was written off, so the failure text is all there is to report.
    if (!o.started) {
        err << Program << ' ' << sub << ": " << lines(o.failure) << '\n';
        return ExitFailure;
    }
    // With no adjustments the outcome's own message is printed; otherwise the counts and total,
    // e.g. 4 charges of 1 guarantor totalling 12.3 print 'Wrote off 4 charges of 1 guarantor,
    // total 12.30'.
    if (o.adjustments == 0)
        out << lines(o.message) << '\n';
    else
        out << "Wrote off " << o.adjustments << (o.adjustments == 1 ? " charge" : " charges") << " of " << o.guarantors
            << (o.guarantors == 1 ? " guarantor" : " guarantors") << ", total " << formatNumber(u"#,##0.00", o.total)
            << (o.aborted ? QStringLiteral("; stopped before the end") : QString()) << '\n';
    if (!reportPath.isEmpty()) {
        // The report runs from the session clock's today to today, so it lists the write-offs
        // dated today.
        const QDate today = session.clock().today();
        const Report::Document d = SmallBalanceWriteOffReport(session, today, today).document();
        QString error;
        // The suffix, compared without case, picks the writer: CsvWriter::save answers a bool,
        // while a negative result from PdfRenderer::save counts as failure.
        const bool saved = reportPath.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ? CsvWriter::save(d, reportPath, &error)
                                                                                          : PdfRenderer::save(d, reportPath, &error) >= 0;
        // A report that cannot be written gives exit 1 even though the write-off itself went
        // through.
        if (!saved) {
            err << Program << ' ' << sub << ": the report could not be written: " << error << '\n';
            return ExitFailure;
        }
        out << "Report written to " << reportPath << '\n';
    }
    // Told after the summary and the report: o.failed guarantors were not written off, and only
    // the last failure text is shown.
    if (!o.failure.isEmpty()) {
        err << Program << ' ' << sub << ": " << o.failed << (o.failed == 1 ? " guarantor" : " guarantors")
            << " could not be written off; the last: " << lines(o.failure) << '\n';
        return ExitFailure;
    }
    return o.aborted ? ExitFailure : ExitOk;
}

} // namespace

// A DataError from either subcommand is caught here and reported with the subcommand's name,
// giving 1. An unknown name falls through the try to a usage error.
int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty())
        return usage(err, QStringLiteral("give a collections command: finance-charges or write-off"));
    const QString sub = args.first();
    try {
        if (sub == QLatin1String("finance-charges"))
            return financeCharges(args.mid(1), out, err);
        if (sub == QLatin1String("write-off"))
            return writeOff(args.mid(1), out, err);
    } catch (const DataError& e) {
        err << Program << ' ' << sub << ": " << e.text() << '\n';
        return ExitFailure;
    }
    return usage(err, QStringLiteral("unknown collections command '%1'").arg(sub));
}

} // namespace CollectionsCommand
