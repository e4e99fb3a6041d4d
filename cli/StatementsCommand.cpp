/*
 * Implements the statements command: create, print, send and refresh, each a function that parses
 * its own options and then works on the practice. All of them share `parse` for the folder and
 * options, and `PracticeSession` for opening the local or remote practice and building a
 * FixedSession with the system clock, console boxes and settings. Print and send also check the
 * batch number and output file through `outputOf` before the practice is opened.
 * `runStatementsCommand` dispatches on the first argument and turns a DataError thrown by any
 * subcommand into exit code 1.
 */
#include "StatementsCommand.h"

#include "Clock.h"
#include "Connection.h"
#include "ConsoleBoxes.h"
#include "ConsoleProgress.h"
#include "DataError.h"
#include "FixedSession.h"
#include "MessageBoxes.h"
#include "PdfRenderer.h"
#include "PracticeStore.h"
#include "Session.h"
#include "Settings.h"
#include "StatementCreation.h"
#include "StatementManagement.h"
#include "StatementPrint.h"

#include <QFileInfo>

#include <QDir>
#include <QHash>

// The help lines for the statements command, declared in the header and printed by the program's
// help.
const char* const StatementsArguments =
    "create <folder> --type standard|remainder [--min AMOUNT] [criteria] [--quiet] [--pg CONNINFO]\n"
    "      | print <folder> --batch N --out FILE.pdf [--pg CONNINFO]\n"
    "      | send <folder> --batch N [--csv FILE.csv] [--format S|A|R] [--include-paid] [--no-update] [--pg CONNINFO]\n"
    "      | refresh <folder> [--quiet] [--pg CONNINFO]";
const char* const StatementsSummary =
    "Create statements for the unbilled charges, print or send a batch of them, or refresh their remainders.";
const char* const StatementsDetails =
    "create binds the charges owed by guarantors to new statements in three passes (previously\n"
    "billed and paid, previously billed and unpaid, unbilled), one statement per guarantor and\n"
    "pass. --type remainder takes only charges whose carriers have finished. --min AMOUNT creates a\n"
    "statement only when its total is greater than AMOUNT (without it every guarantor gets one).\n"
    "Criteria: --from-date/--to-date YYYY-MM-DD (date of service), --from-chart/--to-chart,\n"
    "--billing-codes A,B and --indicators X,Y (case lists, split at each comma as typed),\n"
    "--location CODE, --provider CODE.\n"
    "print writes the statements of batch N, with those not billed yet, to FILE.pdf and records\n"
    "them as billed on paper today (billing dates, batch, status Sent unless Done, submission\n"
    "count). Nothing is written for a batch that does not exist or a file that cannot be written.\n"
    "send writes the same statements as electronic statements: one CSV file (FILE.csv, or without\n"
    "--csv statements-batch-<n>-<date-time>.csv in the practice's folder for electronic statements,\n"
    "set in Program Options) with a row per line of a statement and the statement's and\n"
    "guarantor's fields repeated on each row, then records them as billed electronically. --format S (patient statement), A (with the 30/60/90 aging) or\n"
    "R (remainder statement); --include-paid keeps charges billed before and paid since;\n"
    "--no-update leaves the statements as they were. The file appears whole or not at all.\n"
    "refresh is Refresh of Statement Management: every statement not Done takes again as its\n"
    "remainder what its charges add up to now, a page of statements at a time (an interrupted\n"
    "run keeps the pages stored and can simply be run again).\n";

namespace {

// The prefix for errors reported after parsing; usage errors use the shorter "tollmarkctl:
// statements ..." form from `usage`.
const QString Program = QStringLiteral("tollmarkctl statements");

int usage(QTextStream& err, const QString& message)
{
    err << "tollmarkctl: " << message << '\n' << "Run 'tollmarkctl help statements' for usage.\n" << Qt::flush;
    return 2;
}

// The parsed arguments: one folder, plus each option mapped to its value, with flags stored as
// empty strings. `has` and `value` only save writing QLatin1String at each call.
struct Parsed {
    QString folder;
    QHash<QString, QString> options;
    bool has(const char* n) const { return options.contains(QLatin1String(n)); }
    QString value(const char* n) const { return options.value(QLatin1String(n)); }
};

// Returns the parsed arguments, or nullopt with `code` set to the usage exit code 2. Exactly one
// non-option argument is allowed and it becomes the folder, made absolute against the current
// directory. Each option may appear once. A valued option takes the next argument whatever it
// looks like, so "--out --pg" stores "--pg" as the file name.
std::optional<Parsed> parse(const QStringList& args, const QStringList& valued, const QStringList& flags, QTextStream& err,
                            int& code)
{
    Parsed p;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!p.folder.isEmpty()) {
                code = usage(err, QStringLiteral("statements: unexpected argument '%1'").arg(arg));
                return std::nullopt;
            }
            p.folder = arg;
            continue;
        }
        const QString name = arg.mid(2);
        // Duplicates are checked before the flag or valued lookup, so a repeated unknown option is
        // reported as "given twice".
        if (p.options.contains(name)) {
            code = usage(err, QStringLiteral("statements: option '%1' given twice").arg(arg));
            return std::nullopt;
        }
        if (flags.contains(name)) {
            p.options.insert(name, QString());
        } else if (valued.contains(name)) {
            if (i + 1 >= args.size()) {
                code = usage(err, QStringLiteral("statements: option '%1' needs a value").arg(arg));
                return std::nullopt;
            }
            p.options.insert(name, args[++i]);
        } else {
            code = usage(err, QStringLiteral("statements: unknown option '%1'").arg(arg));
            return std::nullopt;
        }
    }
    if (p.folder.isEmpty()) {
        code = usage(err, QStringLiteral("statements: the practice folder is missing"));
        return std::nullopt;
    }
    p.folder = QDir::cleanPath(QDir::current().absoluteFilePath(p.folder));
    return p;
}

std::unique_ptr<Connection> open(const Parsed& p, PracticeStore& store, QTextStream& err)
{
    // Any content other than a readable practice, including an invalid one, is reported the same
    // way, naming the schema when --pg is given and the folder otherwise.
    if (store.content(p.folder) != PracticeStore::Content::Practice) {
        err << Program << ": there is no practice in "
            << (p.has("pg") ? QStringLiteral("schema %1").arg(store.schemaFor(p.folder)) : p.folder) << '\n';
        return nullptr;
    }
    return store.openPractice(p.folder, false);
}

PracticeStore storeOf(const Parsed& p)
{
    // Local unless --pg is given, in which case its value is the server's connection string.
    return p.has("pg") ? PracticeStore(ServerType::Remote, p.value("pg")) : PracticeStore(ServerType::Local);
}

// The practice open for a run: its connection with the system clock, the console's boxes and the
// session over them. `session` is empty when there is no practice (said on `err`).
struct PracticeSession {
    // The members are declared in dependency order, so the session is destroyed before the
    // connection and the connection before the clock it was given through setClock. Reordering the
    // fields would leave a pointer to a destroyed object during destruction.
    PracticeSession(const Parsed& p, QTextStream& err) : store(storeOf(p)), boxes(err, Program)
    {
        connection = open(p, store, err);
        if (!connection)
            return;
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

// Builds the creation request from the options, checks all of them before the practice is opened,
// then runs the passes with a progress display. Exits 2 for malformed options, 1 for criteria that
// StatementCreation rejects or a failed run, and 0 otherwise, including a run that stopped early.
int runCreate(const QStringList& args, QTextStream& out, QTextStream& err)
{
    int code = 0;
    const auto p = parse(args,
                         {QStringLiteral("type"), QStringLiteral("min"), QStringLiteral("from-date"), QStringLiteral("to-date"),
                          QStringLiteral("from-chart"), QStringLiteral("to-chart"), QStringLiteral("billing-codes"),
                          QStringLiteral("indicators"), QStringLiteral("location"), QStringLiteral("provider"),
                          QStringLiteral("pg")},
                         {QStringLiteral("quiet")}, err, code);
    if (!p)
        return code;
    StatementCreation::Request r;
    // --type is required: when it is absent the value is empty and matches neither choice, which
    // gives the usage error.
    const QString type = p->value("type").toLower();
    if (type == QLatin1String("standard"))
        r.type = StatementType::Standard;
    else if (type == QLatin1String("remainder"))
        r.type = StatementType::Remainder;
    else
        return usage(err, QStringLiteral("statements create: --type is standard or remainder"));
    if (p->has("min")) {
        // The amount is only checked here, after trimming; the text exactly as typed is what goes
        // into the request.
        if (!Currency::parse(p->value("min").trimmed()))
            return usage(err, QStringLiteral("statements create: the minimum \"%1\" is not a number").arg(p->value("min")));
        r.amountText = p->value("min");
    }
    StatementCreation::Criteria& k = r.criteria;
    // Both date options are read strictly as YYYY-MM-DD, unlike the report command, which also
    // accepts MM/DD/YYYY.
    for (const auto& [option, date] : {std::pair{"from-date", &k.fromDate}, std::pair{"to-date", &k.toDate}}) {
        if (!p->has(option))
            continue;
        *date = QDate::fromString(p->value(option), Qt::ISODate);
        if (!date->isValid())
            return usage(err, QStringLiteral("statements create: --%1 is written YYYY-MM-DD").arg(QLatin1String(option)));
    }
    k.fromChart = p->value("from-chart");
    k.toChart = p->value("to-chart");
    k.billingCodes = p->value("billing-codes");
    k.caseIndicators = p->value("indicators");
    k.location = p->value("location");
    k.provider = p->value("provider");
    // The validator's message may span lines; its newlines become spaces so it prints on one line.
    // A rejection here exits 1, not 2.
    if (const QString bad = StatementCreation::validate(k); !bad.isEmpty()) {
        err << Program << " create: " << QString(bad).replace(u'\n', u' ') << '\n';
        return 1;
    }

    PracticeSession practice(*p, err);
    if (!practice.session)
        return 1;
    Session& session = *practice.session;
    // The console run turns off the creation's own message boxes; the outcome is printed below
    // instead.
    r.showMessages = false;
    // Flushes the buffered error text before the progress display starts writing.
    err.flush();
    ConsoleProgress progress(p->has("quiet"));
    const StatementCreation::Outcome o = StatementCreation::run(session, r, progress);
    progress.finish();
    if (!o.failure.isEmpty()) {
        err << Program << " create: " << o.failure << '\n';
        // Statements created before a failure are kept and reported with their batch, so the
        // caller knows the batch exists.
        if (o.created > 0)
            out << o.message << " (batch " << o.batchNumber << ") before the failure\n";
        return 1;
    }
    out << o.message;
    if (o.created > 0)
        out << " (batch " << o.batchNumber << ", last statement " << o.result << ")";
    // A stopped run still exits 0; only the "stopped before the end" note tells it apart from a
    // finished one.
    if (o.aborted)
        out << "; stopped before the end";
    out << '\n';
    return 0;
}

// The batch and the output file of print and send, checked before the practice is opened (a file
// the caller may leave to the practice when not required): `code`
// is the exit code when they are refused (said on `err`).
struct Output {
    std::int64_t batch = 0;
    QString path;
};
// The batch is refused when it is missing, not an integer, or below 1: "--batch 0" and "--batch x"
// give exit 2. When a file is required, both a missing and an empty option are usage errors. A
// folder that does not exist or cannot be written gives exit 1, because the arguments themselves
// were well formed.
std::optional<Output> outputOf(const Parsed& p, const char* sub, const char* option, const char* example, QTextStream& err,
                               int& code, bool fileRequired = true)
{
    Output o;
    bool ok = false;
    o.batch = p.value("batch").toLongLong(&ok);
    if (!p.has("batch") || !ok || o.batch < 1) {
        code = usage(err, QStringLiteral("statements %1: --batch is a batch number, 1 or more").arg(QLatin1String(sub)));
        return std::nullopt;
    }
    if (!fileRequired && !p.has(option))
        return o;   // the caller names the file
    if (!p.has(option) || p.value(option).isEmpty()) {
        code = usage(err, QStringLiteral("statements %1: the output file is missing (--%2 %3)")
                              .arg(QLatin1String(sub), QLatin1String(option), QLatin1String(example)));
        return std::nullopt;
    }
    o.path = QDir::cleanPath(QDir::current().absoluteFilePath(p.value(option)));
    // Only the parent directory is checked; the file itself may not exist yet.
    const QFileInfo folder(QFileInfo(o.path).absolutePath());
    if (!folder.isDir() || !folder.isWritable()) {
        err << Program << ' ' << sub << ": cannot write into " << folder.absoluteFilePath() << '\n';
        code = 1;
        return std::nullopt;
    }
    return o;
}

// Checks the batch and the file before opening the practice, then has StatementPrint render the
// batch as a PDF through PdfRenderer at `path` and mark its statements billed. Exits 0 with the
// statement and page counts, or 1 with the error.
int runPrint(const QStringList& args, QTextStream& out, QTextStream& err)
{
    int code = 0;
    const auto p = parse(args, {QStringLiteral("batch"), QStringLiteral("out"), QStringLiteral("pg")}, {}, err, code);
    if (!p)
        return code;
    const auto output = outputOf(*p, "print", "out", "FILE.pdf", err, code);
    if (!output)
        return code;
    const std::int64_t batch = output->batch;
    const QString& path = output->path;

    PracticeSession practice(*p, err);
    if (!practice.session)
        return 1;
    Session& session = *practice.session;
    // The file is written through a temporary name first: a failed write leaves nothing under
    // `path`, and the statements are marked billed only once the file is there.
    const StatementPrint::Outcome o = StatementPrint::printBatch(
        session, batch, [&](const Report::Document& d, QString* error) { return PdfRenderer::save(d, path, error); });
    if (!o.error.isEmpty()) {
        // A non-negative page count together with an error means the PDF exists but the statements
        // were not updated.
        if (o.pages >= 0)
            QFile::remove(path);   // written, but the statements could not be marked billed
        err << Program << " print: " << o.error << '\n';
        return 1;
    }
    out << "Printed " << o.statements << (o.statements == 1 ? " statement" : " statements") << " of batch " << batch
        << " on " << o.pages << (o.pages == 1 ? " page" : " pages") << " to " << path << '\n';
    return 0;
}

// Maps the options to SendOptions, checks the batch and the optional CSV path, opens the practice,
// derives a path when --csv is absent, and has StatementPrint write the file and, unless
// --no-update, mark the batch billed.
int runSend(const QStringList& args, QTextStream& out, QTextStream& err)
{
    int code = 0;
    const auto p = parse(args, {QStringLiteral("batch"), QStringLiteral("csv"), QStringLiteral("format"), QStringLiteral("pg")},
                         {QStringLiteral("include-paid"), QStringLiteral("no-update")}, err, code);
    if (!p)
        return code;
    StatementPrint::SendOptions options;
    // The letter is matched case-insensitively. Without --format the format stays at the
    // SendOptions default; a --format that is not S, A or R, including an empty one, is a usage
    // error.
    const QString format = p->value("format").toUpper();
    if (format == u"A")
        options.format = StatementPrint::ElectronicFormat::PatientAging;
    else if (format == u"R")
        options.format = StatementPrint::ElectronicFormat::Remainder;
    else if (p->has("format") && format != u"S")
        return usage(err, QStringLiteral("statements send: --format is S, A or R"));
    // Both options are flags that invert their field: paid statements billed before are left out
    // unless --include-paid is given, and the statements are updated unless --no-update is given.
    options.excludePaidBilled = !p->has("include-paid");
    options.update = !p->has("no-update");
    // Without --csv the file goes where the desktop program puts it: the practice's folder.
    const auto output = outputOf(*p, "send", "csv", "FILE.csv", err, code, false);
    if (!output)
        return code;
    const std::int64_t batch = output->batch;

    PracticeSession practice(*p, err);
    if (!practice.session)
        return 1;
    QString path = output->path;
    // The derived name uses the batch and the current time of the session's clock. An empty result
    // means the practice has no folder set for electronic statements, and `noFolder` says why.
    if (path.isEmpty()) {
        QString noFolder;
        path = StatementPrint::electronicPath(*practice.connection, batch, practice.clock.now(), &noFolder);
        if (path.isEmpty()) {
            // The explanation may contain carriage returns; they become spaces so the message
            // stays on one line.
            err << Program << " send: " << QString(noFolder).replace(u'\r', u' ') << " (or give --csv FILE.csv)\n";
            return 1;
        }
    }
    const StatementPrint::Outcome o = StatementPrint::sendBatch(*practice.session, batch, path, options);
    if (!o.error.isEmpty()) {
        if (o.pages >= 0)
            QFile::remove(path);   // written, but the statements could not be marked billed
        err << Program << " send: " << o.error << '\n';
        return 1;
    }
    out << "Wrote " << o.statements << (o.statements == 1 ? " statement" : " statements") << " of batch " << batch << " to "
        << path << (options.update ? "" : " (statements left as they were)") << '\n';
    return 0;
}

// Recomputes the remainders of the statements not Done through StatementManagement, with progress
// shown unless --quiet. Exits 1 when the run did not complete, still reporting how many statements
// had changed by then.
int runRefresh(const QStringList& args, QTextStream& out, QTextStream& err)
{
    int code = 0;
    const auto p = parse(args, {QStringLiteral("pg")}, {QStringLiteral("quiet")}, err, code);
    if (!p)
        return code;
    PracticeSession practice(*p, err);
    if (!practice.session)
        return 1;
    err.flush();
    ConsoleProgress progress(p->has("quiet"));
    BatchRun::Outcome o;
    const std::int64_t changed = StatementManagement::recalculateRemainders(*practice.session, progress, &o);
    progress.finish();
    if (!o.complete()) {
        err << Program << " refresh: " << (o.lastFailure.isEmpty() ? QStringLiteral("stopped") : o.lastFailure)
            << "; the pages refreshed before stay, " << changed << " statements changed\n";
        return 1;
    }
    out << "Refreshed the remainders of the statements not Done: " << changed
        << (changed == 1 ? " statement changed" : " statements changed") << '\n';
    return 0;
}

} // namespace

// The subcommand is the first argument and the rest go to its function. Only DataError is caught,
// so a data failure in any subcommand becomes a one-line message and exit 1; an unknown or missing
// subcommand exits 2.
int runStatementsCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty())
        return usage(err, QStringLiteral("statements: give create, print, send or refresh"));
    const QString sub = args.first();
    try {
        if (sub == QLatin1String("create"))
            return runCreate(args.mid(1), out, err);
        if (sub == QLatin1String("print"))
            return runPrint(args.mid(1), out, err);
        if (sub == QLatin1String("send"))
            return runSend(args.mid(1), out, err);
        if (sub == QLatin1String("refresh"))
            return runRefresh(args.mid(1), out, err);
    } catch (const DataError& e) {
        err << Program << ' ' << sub << ": " << e.text() << '\n';
        return 1;
    }
    return usage(err, QStringLiteral("statements: unknown subcommand '%1'").arg(sub));
}
