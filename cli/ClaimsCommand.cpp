/*
 * Implements the claims subcommands of the command-line tool: create turns unbilled charges into
 * claims, and bill prints or sends the claims that are Ready To Send. run dispatches on the first
 * argument. Each subcommand parses its options through CommandArgs and checks them before anything
 * is opened. It then opens the practice through openPractice, which bundles a connection, clock,
 * settings and console message boxes into one session. The work goes to ClaimCreation or
 * ClaimBilling with a ConsoleProgress; summaries are printed on out and problems on err, with exit
 * code 0 for success, 1 for a failed or partial run and 2 for a wrong call.
 */
#include "ClaimsCommand.h"

#include "CommandArgs.h"

#include "Claim837.h"
#include "ClaimBilling.h"
#include "ClaimCreation.h"
#include "ClaimForm.h"
#include "PdfRenderer.h"
#include "ReceiverProgram.h"
#include "Clock.h"
#include "Connection.h"
#include "ConsoleBoxes.h"
#include "ConsoleProgress.h"
#include "FixedSession.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "PracticeStore.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTextStream>

namespace ClaimsCommand {

// Usage lines of both subcommands. Each option named here must also appear in the valued or flags
// list of its subcommand below, or CommandArgs::parse refuses it as unknown.
const char* const Arguments =
    "create <folder> [--from-date YYYY-MM-DD] [--to-date YYYY-MM-DD] [--charts FROM:TO] [--carriers X,Y] "
    "[--min AMOUNT] [--attending] [--provider CODE] [--quiet] [--pg CONNINFO]\n"
    "  bill <folder> --position 1|2|3 --method paper|electronic [--receiver CODE] --out DIR [--data-only] [--quiet] "
    "[--pg CONNINFO]";
const char* const Summary = "Create claims from the unbilled charges of a practice, and print or send them.";
const char* const Details =
    "The same run as Create Claims of the claim list: charges not yet on a claim with a carrier\n"
    "responsible, dated FROM..TO, of the charts FROM..TO (either side may be left empty, as in\n"
    "\"A:\"), of cases whose first carrier is one of the codes, become claims by chart, case,\n"
    "diagnoses and facility (and attending provider with --attending). A claim is made only when\n"
    "its total exceeds AMOUNT (0). --provider compares the case's assigned provider (one of a comma\n"
    "list), or with --attending the charge's attending provider. Each claim is written whole or\n"
    "not at all. The claims made and their total are printed; on a terminal a progress bar goes to\n"
    "stderr (not with --quiet).\n"
    "\n"
    "bill prints or sends the claims Ready To Send for the payer position and billing method:\n"
    "paper makes one PDF of claim forms in DIR (the whole form, or with --data-only the data\n"
    "for pre-printed forms, moved by this workstation's offset); electronic makes one 837P\n"
    "file per receiver in DIR (only --receiver's claims when given). Each claim is checked\n"
    "first; a claim that would be rejected is held back, listed with its reason, and stays\n"
    "Ready To Send. The others get a new batch number and are marked Sent once their output\n"
    "is written. A receiver with a Program File has that program started with the practice\n"
    "folder, the receiver code and the file. Exit code 1 when any claim was held back.\n";

namespace {

// A wrong call (2) is kept apart from a run that failed or stopped part way (1), so a caller can
// tell them apart.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Writes the message with the command prefix and a pointer to the help, and flushes so it comes
// out before any later output. It returns ExitUsage, so a caller can write return usage(...).
int usage(QTextStream& err, const QString& message)
{
    err << "tollmarkctl claims: " << message << '\n' << "Run 'tollmarkctl help claims' for usage.\n" << Qt::flush;
    return ExitUsage;
}

// The practice folder and the options of a subcommand; nullopt (usage printed) when they do not parse.
using Parsed = CommandArgs::Parsed;
// CommandArgs::parse has already made the folder absolute and clean. Only its problem text is
// turned into a usage message here; the caller still has to return ExitUsage itself, since this
// returns just nullopt.
std::optional<Parsed> parse(const QString& command, const QStringList& args, const QStringList& valued,
                            const QStringList& flags, QTextStream& err)
{
    QString problem;
    auto parsed = CommandArgs::parse(command, args, valued, flags, problem);
    if (!parsed)
        usage(err, problem);
    return parsed;
}

// The practice and a session over it, as both subcommands use them; nullptr (said on err) when the
// folder holds no practice.
struct PracticeSession {
    // Members are built in declaration order (c, clock, settings, boxes, session), not in
    // initializer order, so every member that session is given is already constructed when it is
    // built. Moving a member below session would hand it an unbuilt object.
    PracticeSession(std::unique_ptr<Connection> connection, QTextStream& err)
        : c(std::move(connection)), boxes(err, QStringLiteral("tollmarkctl claims")), session(*c, boxes, clock, settings)
    {
    }
    // Members are destroyed in reverse order, so the connection goes last, after the session built
    // over it.
    std::unique_ptr<Connection> c;
    SystemClock clock;
    Settings settings;
    ConsoleBoxes boxes;
    FixedSession session;
};

// A remote store is chosen when --pg was given, with its value as the connection text; otherwise a
// local one. The folder is checked for a practice before openPractice is called, and a folder
// without one gives nullptr after a message on err.
std::unique_ptr<PracticeSession> openPractice(const Parsed& p, QTextStream& err)
{
    PracticeStore store = p.options.contains(QStringLiteral("pg")) ? PracticeStore(ServerType::Remote, p.options.value(QStringLiteral("pg")))
                                                                   : PracticeStore(ServerType::Local);
    if (store.content(p.folder) != PracticeStore::Content::Practice) {
        err << "tollmarkctl claims: there is no practice in " << p.folder << '\n';
        return nullptr;
    }
    return std::make_unique<PracticeSession>(store.openPractice(p.folder, false), err);
}

// Every option is checked before the practice is opened, so a bad date, chart range or criterion
// returns ExitUsage with nothing touched.
int create(const QStringList& args, QTextStream& out, QTextStream& err)
{
    static const QStringList valued = {QStringLiteral("from-date"), QStringLiteral("to-date"), QStringLiteral("charts"),
                                       QStringLiteral("carriers"),  QStringLiteral("min"),     QStringLiteral("provider"),
                                       QStringLiteral("pg")};
    static const QStringList flags = {QStringLiteral("attending"), QStringLiteral("quiet")};
    const auto parsed = parse(QStringLiteral("create"), args, valued, flags, err);
    if (!parsed)
        return ExitUsage;
    const QHash<QString, QString>& options = parsed->options;

    ClaimCriteria criteria;
    // Both dates share one loop, and the first letter of the option name picks the field:
    // 'from-date' fills fromDate and 'to-date' fills toDate. An absent or empty value leaves the
    // field unset rather than failing.
    for (const char* side : {"from-date", "to-date"}) {
        const QString text = options.value(QLatin1String(side));
        if (text.isEmpty())
            continue;
        // Only YYYY-MM-DD reads as a date here; a text such as 'March 1' gives an invalid date and
        // a usage error naming the option.
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            return usage(err, QStringLiteral("create: --%1 '%2' is not a date (YYYY-MM-DD)").arg(QLatin1String(side), text));
        (side[0] == 'f' ? criteria.fromDate : criteria.toDate) = date;
    }
    if (options.contains(QStringLiteral("charts"))) {
        const QString charts = options.value(QStringLiteral("charts"));
        // The first colon splits the range, and either side may be empty: 'a:' gives fromChart 'A'
        // and an empty toChart, while 'A:B:C' gives toChart 'B:C'. A value without any colon is a
        // usage error.
        const qsizetype colon = charts.indexOf(u':');
        if (colon < 0)
            return usage(err, QStringLiteral("create: --charts takes FROM:TO"));
        criteria.fromChart = charts.left(colon).toUpper();
        criteria.toChart = charts.mid(colon + 1).toUpper();
    }
    // An absent option gives an empty string here. Carriers and provider are upper-cased, and the
    // minimum is passed on as typed for criteria.check to judge.
    criteria.carriers = options.value(QStringLiteral("carriers")).toUpper();
    criteria.minimum = options.value(QStringLiteral("min"));
    criteria.attending = options.contains(QStringLiteral("attending"));
    criteria.provider = options.value(QStringLiteral("provider")).toUpper();
    // The refusal's message may break lines; they are flattened to spaces so it stays on one line
    // of err. A refused criterion counts as a wrong call (2).
    if (const auto refusal = criteria.check()) {
        QString text = refusal->message;
        err << "tollmarkctl claims: " << text.replace(u'\n', u' ') << '\n' << Qt::flush;
        return ExitUsage;
    }

    const auto practice = openPractice(*parsed, err);
    if (!practice)
        return ExitFailure;
    // --quiet is handed to the progress, which per the help text then shows no bar.
    ConsoleProgress progress(options.contains(QStringLiteral("quiet")));
    ClaimCreation creation(practice->session);
    // create takes a function that supplies the criteria, matching TformCreateClaims::ask, which
    // gives nullopt for Cancel. Here it always hands back the criteria built from the options.
    const auto result = creation.create([&] { return std::optional<ClaimCriteria>(criteria); }, progress);
    // Called before the result is looked at, so the progress is finished on a failed run too.
    progress.finish();
    if (!result)
        return ExitFailure;
    const qsizetype made = result->claims.size();
    // The singular or plural is chosen per count; e.g. 1 claim with 3 transactions totalling
    // 1234.5 prints 'Created 1 claim with 3 transactions, total 1,234.50'.
    out << "Created " << made << (made == 1 ? " claim" : " claims") << " with " << result->transactions
        << (result->transactions == 1 ? " transaction" : " transactions") << ", total "
        << formatNumber(u"#,##0.00", result->total) << '\n';
    // The claims made before an abort or a failure are counted above, yet the exit code is still
    // 1.
    if (result->outcome.aborted || !result->outcome.lastFailure.isEmpty())
        return ExitFailure;
    return ExitOk;
}

// Options are checked in the order position, method, receiver, out, and the first wrong one is
// reported. Only then is the practice opened.
int bill(const QStringList& args, QTextStream& out, QTextStream& err)
{
    static const QStringList valued = {QStringLiteral("position"), QStringLiteral("method"), QStringLiteral("receiver"),
                                       QStringLiteral("out"), QStringLiteral("pg")};
    static const QStringList flags = {QStringLiteral("data-only"), QStringLiteral("quiet")};
    const auto parsed = parse(QStringLiteral("bill"), args, valued, flags, err);
    if (!parsed)
        return ExitUsage;
    const QHash<QString, QString>& options = parsed->options;
    ClaimBillingRequest request;
    const QString position = options.value(QStringLiteral("position"));
    // Compared as text, so '01' or ' 2' are refused instead of being read as numbers by toInt.
    if (position != QLatin1String("1") && position != QLatin1String("2") && position != QLatin1String("3"))
        return usage(err, QStringLiteral("bill: --position takes 1, 2 or 3"));
    request.position = position.toInt();
    const QString method = options.value(QStringLiteral("method"));
    if (method != QLatin1String("paper") && method != QLatin1String("electronic"))
        return usage(err, QStringLiteral("bill: --method takes paper or electronic"));
    const bool electronic = method == QLatin1String("electronic");
    // The method is kept as the one-letter code 'E' or 'P'.
    request.method = electronic ? QStringLiteral("E") : QStringLiteral("P");
    // Trimmed and upper-cased, so ' abc ' names receiver ABC; empty means every receiver.
    request.receiver = options.value(QStringLiteral("receiver")).trimmed().toUpper();
    // A receiver goes only with electronic billing, so paper with --receiver is refused rather
    // than ignored.
    if (!electronic && !request.receiver.isEmpty())
        return usage(err, QStringLiteral("bill: --receiver goes with --method electronic"));
    if (!options.contains(QStringLiteral("out")))
        return usage(err, QStringLiteral("bill: --out DIR is missing"));
    // Resolved against the current directory and cleaned, so a relative --out works from wherever
    // the command is started.
    const QString outDir = QDir::cleanPath(QDir::current().absoluteFilePath(options.value(QStringLiteral("out"))));

    const auto practice = openPractice(*parsed, err);
    if (!practice)
        return ExitFailure;
    Connection& c = *practice->c;
    ClaimBilling billing(practice->session);

    QStringList receivers;
    QHash<QString, QString> programs;   // receiver -> its program, when it names one
    if (electronic) {
        // With no --receiver, the list comes from billing.receivers for this request; otherwise it
        // is the one given code, taken unchecked.
        receivers = request.receiver.isEmpty() ? billing.receivers(request) : QStringList{request.receiver};
        // A receiver naming a program that is not there stops the run before anything is billed.
        for (const QString& code : receivers) {
            // A code that reads as no receiver, or a receiver without a program file, is skipped
            // here without a message.
            const auto r = Claim837::readReceiver(c, code);
            if (!r || r->programFile.isEmpty())
                continue;
            const QString program = ReceiverProgram::resolve(QCoreApplication::applicationDirPath(), r->programFile);
            if (program.isEmpty()) {
                err << "tollmarkctl claims: " << code << ": " << ReceiverProgram::MissingMessage << '\n';
                return ExitFailure;
            }
            // Keyed by receiver code; the files written later are matched back to these keys by
            // their names.
            programs.insert(code, program);
        }
    }

    ConsoleProgress progress(options.contains(QStringLiteral("quiet")));
    ClaimBillingResult result;
    if (electronic) {
        // The writer gets the receiver list, and billing.run writes the 837P output through it.
        Claim837::Writer writer(c, outDir, receivers);
        result = billing.run(request, writer, progress);
    } else {
        // The first member is whether the whole form is printed, so --data-only turns it off; the
        // offset is the one saved in this workstation's settings.
        const ClaimForm::Options form{!options.contains(QStringLiteral("data-only")), ClaimForm::savedOffset(practice->settings)};
        // The name carries the position and the clock's time to the second; e.g. position 2 gives
        // claims-2-yyyyMMdd-HHmmss.pdf, so runs in different seconds get different files.
        const QString pdf = QDir(outDir).filePath(
            QStringLiteral("claims-%1-%2.pdf").arg(request.position).arg(practice->clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
        // The PDF is saved through this callback, which forwards the document, the path and the
        // error slot to PdfRenderer::save.
        ClaimForm::Output output(pdf, form, [](const Report::Document& d, const QString& path, QString* error) {
            return PdfRenderer::save(d, path, error);
        });
        result = billing.run(request, output, progress);
    }
    progress.finish();

    // A failure of the whole run is reported on its own, and nothing is printed on out.
    if (!result.failure.isEmpty()) {
        err << "tollmarkctl claims: " << result.failure << '\n';
        return ExitFailure;
    }
    const qsizetype billed = result.billed.size();
    out << "Billed " << billed << (billed == 1 ? " claim" : " claims");
    // The batch number is printed only when at least one claim was billed.
    if (billed > 0)
        out << " in batch " << result.batch;
    out << '\n';
    for (const QString& file : result.files)
        out << "Wrote " << QDir::toNativeSeparators(file) << '\n';
    if (!result.heldBack.isEmpty())
        out << "Held back " << result.heldBack.size() << (result.heldBack.size() == 1 ? " claim:\n" : " claims:\n")
            << ClaimBilling::heldBackText(result.heldBack);
    out << Qt::flush;
    // Decided before any program is started: 1 when a claim was held back or the outcome is not
    // complete. A program that fails to start can only turn it to 1.
    int code = result.heldBack.isEmpty() && result.outcome.complete() ? ExitOk : ExitFailure;
    for (const QString& file : result.files) {
        // The receiver is read back from the file name as the part before the first underscore;
        // e.g. 'ABC_rest' gives 'ABC'. A file whose receiver has no program is skipped.
        const QString receiver = QFileInfo(file).fileName().section(u'_', 0, 0);
        if (!programs.contains(receiver))
            continue;
        QString why;
        // Programs start only after all output is written and out is flushed. A failure to start
        // is told on err, but the programs of the other files are still started.
        if (!ReceiverProgram::start(programs.value(receiver), ReceiverProgram::arguments(parsed->folder, receiver, false, file), &why)) {
            err << "tollmarkctl claims: " << receiver << ": " << why << '\n';
            code = ExitFailure;
        }
    }
    return code;
}

} // namespace

// The rest of the arguments goes to the subcommand; an empty list or an unknown name is a usage
// error.
int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty())
        return usage(err, QStringLiteral("give a claims command: create, bill"));
    if (args.first() == QLatin1String("create"))
        return create(args.mid(1), out, err);
    if (args.first() == QLatin1String("bill"))
        return bill(args.mid(1), out, err);
    return usage(err, QStringLiteral("unknown claims command '%1'").arg(args.first()));
}

} // namespace ClaimsCommand
