// tollmarkctl: the command-line tool for batch and admin work on practices.
//
// Every command is one row of the command table below: its name, the arguments
// it takes, a one-line summary for the help text, the longer help, and the
// function that runs it. A command returns an exit code: ExitOk, ExitFailure
// (it ran and failed, and said why on stderr) or ExitUsage (it was called
// wrongly).

#include "BackupManifest.h"
#include "ClaimsCommand.h"
#include "Clock.h"
#include "ConsoleBoxes.h"
#include "Connection.h"
#include "ConsoleProgress.h"
#include "DataConnector.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PracticeCheck.h"
#include "PracticeCreator.h"
#include "PracticeDatabase.h"
#include "PracticeBackup.h"
#include "PracticeList.h"
#include "PracticeOptions.h"
#include "PracticeRestore.h"
#include "PracticeStore.h"
#include "PracticeSummary.h"
#include "ReportCommand.h"
#include "SampleGenerator.h"
#include "Settings.h"
#include "StatementsCommand.h"
#include "WorkListCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

namespace {

// The three exit codes of the process. Most ExitUsage results come from usageError; dispatch also
// answers ExitUsage directly when no command is given at all.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Prefixes every error and help line, and main sets it as the application name, so messages and
// the version line name the tool the same way.
const QString ProgramName = QStringLiteral("tollmarkctl");

// The two streams a command writes to, bundled so every row of the command table takes one
// parameter. It holds references: the streams are created in main and outlive every command call.
struct Console
{
    QTextStream &out;
    QTextStream &err;
};

// One row of the command table. arguments and details are tested with *ptr for emptiness, so they
// must point at a string, even if only "", and never be null.
struct Command
{
    const char *name;
    const char *arguments; // shown after the name in the help text; "" for none
    const char *summary;
    const char *details;   // the rest of the command's help; "" for none
    // Gets only the arguments after the command name; the name itself has already been taken off
    // by dispatch.
    int (*run)(const QStringList &args, Console &console);
};

// Declared ahead so that the Commands table, which is defined before their bodies, can name them.
int runHelp(const QStringList &args, Console &console);
int runVersion(const QStringList &args, Console &console);
int runCreate(const QStringList &args, Console &console);
int runGenerate(const QStringList &args, Console &console);
int runStats(const QStringList &args, Console &console);
int runCheck(const QStringList &args, Console &console);
int runBackup(const QStringList &args, Console &console);
int runRestore(const QStringList &args, Console &console);
// These two, like the lambdas in the table, adapt commands written against (args, out, err) to the
// table's (args, Console&) signature.
int runStatements(const QStringList &args, Console &console) { return runStatementsCommand(args, console.out, console.err); }
int runReport(const QStringList &args, Console &console) { return ReportCommand::run(args, console.out, console.err); }

// Printed at the end of the full usage, and after the help of any command whose argument text
// mentions --pg.
const char *const EngineHelp =
    "The practice lives in <folder> (SQLite, the default), or with --pg in the PostgreSQL\n"
    "schema named after the folder's last part, in the database that CONNINFO names\n"
    "(\"host=... port=... dbname=... user=...\").\n";

// The order of the rows is the order of the help listing. findCommand returns the first row with a
// matching name, so a second row with the same name could never run. The lambdas capture nothing,
// so they convert to the plain function pointer of Command::run.
const Command Commands[] = {
    {"help", "[command]", "Show this help, or the help of one command.", "", runHelp},
    {"version", "", "Show the version of tollmarkctl.", "", runVersion},
    {"create", "<folder> [--name NAME] [--root FOLDER] [--pg CONNINFO]",
     "Create an empty practice and add it to the practice list.",
     "The practice list is the one of the root folder (--root; by default the folder that holds\n"
     "<folder>). NAME is the name the list shows (by default the folder's name).\n",
     runCreate},
    {"generate", "<folder> (--patients N | --size tutorial|N) [--seed S] [--as-of YYYY-MM-DD] [--years Y] [--quiet] [--pg CONNINFO]",
     "Fill an empty practice with a generated sample practice.",
     "The same seed and size give the same practice. N is 1 to 100000 patients (about ten\n"
     "transactions each); \"tutorial\" is the tutorial practice's size. The history covers Y years\n"
     "(4) up to the as-of date (2026-06-30). On a terminal a progress bar goes to stderr (not\n"
     "with --quiet).\n",
     runGenerate},
    {"stats", "<folder> [--pg CONNINFO]", "Print what a practice holds: row counts and money totals.", "", runStats},
    {"check", "<folder> [--quiet] [--pg CONNINFO]",
     "Verify the accounting invariants of a practice; exit 1 on any breach.",
     "Checks that each charge's amounts paid equal its applications by payer, that each payment's\n"
     "unapplied amount equals its amount less its applications, that every application names\n"
     "existing transactions, that every claim and statement number names an existing row, and that\n"
     "each patient's stored balances equal their recomputation; and that every claim carries a charge,\n"
     "no billing charge is on a claim, a claim of charges only has their sum as its amount and its\n"
     "statuses are claim status codes. Every breach is printed. On a terminal the progress goes to\n"
     "stderr (not with --quiet).\n",
     runCheck},
    {"backup", "<folder> --out DIR [--keep N] [--pg CONNINFO]",
     "Back up a practice into a dated file in DIR, with its manifest.",
     "On SQLite the engine's online backup copies the database while it stays in use; on PostgreSQL\n"
     "pg_dump dumps the practice's schema. The manifest beside the data file holds the practice's\n"
     "name, data version, time, row counts and the SHA-256 of the data file. Afterwards only the\n"
     "newest N backups of this practice stay in DIR (by default the practice's option Backup_Count;\n"
     "0 keeps them all). The path of the new manifest is printed.\n",
     runBackup},
    {"restore", "<backup> <folder> [--name NAME] [--root FOLDER] [--pg CONNINFO]",
     "Restore a backup into a new practice folder, verify it and list it.",
     "<backup> is the backup's manifest (.tmbackup) or its data file. <folder> must not exist or be\n"
     "empty (on PostgreSQL its schema too). Refused, with nothing written: a file that is not a\n"
     "backup, a truncated or altered one (checksum), data of a newer version. The restored practice\n"
     "is verified (the engine's integrity check, the data version, the row counts of the manifest,\n"
     "the practice check) and removed again when it fails; else it is added to the practice list\n"
     "of the root (--root; by default the folder that holds <folder>) as NAME (by default the\n"
     "backup's practice name).\n",
     runRestore},
    {"statements", StatementsArguments, StatementsSummary, StatementsDetails, runStatements},
    {"claims", ClaimsCommand::Arguments, ClaimsCommand::Summary, ClaimsCommand::Details,
     [](const QStringList &args, Console &console) { return ClaimsCommand::run(args, console.out, console.err); }},
    {"worklist", WorkListCommand::Arguments, WorkListCommand::Summary, WorkListCommand::Details,
     [](const QStringList &args, Console &console) { return WorkListCommand::run(args, console.out, console.err); }},
    {"report", ReportCommand::Arguments, ReportCommand::Summary, ReportCommand::Details, runReport},
};

// An exact, case-sensitive match against each row in turn, so "Help" is an unknown command;
// nullptr when no row matches.
const Command *findCommand(const QString &name)
{
    for (const Command &command : Commands)
        if (name == QLatin1String(command.name))
            return &command;
    return nullptr;
}

// Writes the message and a pointer to the help, flushes stderr, and returns ExitUsage, so callers
// can write "return usageError(...)" and parseArguments can store the result in its exitCode.
int usageError(Console &console, const QString &message)
{
    console.err << ProgramName << ": " << message << '\n'
                << "Run '" << ProgramName << " help' for usage.\n" << Qt::flush;
    return ExitUsage;
}

// "name arguments", as the help text lists a command.
QString commandLine(const Command &command)
{
    // For example "help [command]", but just "version" for a command whose arguments text is
    // empty, so no trailing space appears.
    QString text = QLatin1String(command.name);
    if (*command.arguments)
        text += u' ' + QLatin1String(command.arguments);
    return text;
}

// Takes the stream so that "help" prints the usage to stdout, while dispatch prints it to stderr
// when no command was given.
void printUsage(QTextStream &stream)
{
    stream << "Usage: " << ProgramName << " <command> [arguments]\n\n"
           << "The command-line tool of Tollmark, for batch and admin work on practices.\n\n"
           << "Commands:\n";
    for (const Command &command : Commands)
        stream << "  " << commandLine(command) << "\n      " << command.summary << '\n';
    stream << "\n" << EngineHelp
           << "\nExit codes: 0 success, 1 the command failed (or found breaches), 2 usage error.\n";
}

// No argument prints the full usage; one argument prints that command's usage line, summary,
// details and, where it applies, the engine help; more than one is a usage error.
int runHelp(const QStringList &args, Console &console)
{
    if (args.isEmpty()) {
        printUsage(console.out);
        return ExitOk;
    }
    if (args.size() > 1)
        return usageError(console, QStringLiteral("help takes at most one command name"));
    const Command *command = findCommand(args.first());
    if (!command)
        return usageError(console, QStringLiteral("unknown command '%1'").arg(args.first()));
    console.out << "Usage: " << ProgramName << ' ' << commandLine(*command) << "\n\n" << command->summary << '\n';
    if (*command->details)
        console.out << '\n' << command->details;
    // The argument text is searched for "--pg": "stats <folder> [--pg CONNINFO]" gets the engine
    // help appended, "help [command]" and "version" do not.
    if (QByteArray(command->arguments).contains("--pg"))
        console.out << '\n' << EngineHelp;
    return ExitOk;
}

// The version comes from the application version that main sets before dispatching, so it is never
// empty by the time a command runs.
int runVersion(const QStringList &args, Console &console)
{
    if (!args.isEmpty())
        return usageError(console, QStringLiteral("version takes no arguments"));
    console.out << ProgramName << ' ' << QCoreApplication::applicationVersion() << '\n';
    return ExitOk;
}

// ---- arguments

// One positional argument, "--option value" pairs and "--flag"s, each at most once.
struct Arguments
{
    // The first positional argument, made absolute and cleaned by parseArguments once parsing
    // succeeds.
    QString folder;
    QString second;   // the second positional argument, for the commands that take one
    // Holds both kinds of option: for an option with a value, the value; for a flag, an empty
    // string, so has() must be used to tell a given flag from an absent one.
    QHash<QString, QString> options;   // a flag given maps to an empty value

    bool has(const char *name) const { return options.contains(QLatin1String(name)); }
    QString value(const char *name) const { return options.value(QLatin1String(name)); }
};

// allowed lists the options that take a value, flags the ones that take none; a name in both lists
// is treated as a flag, because flags are tested first. The value is the next argument as it
// stands, so "--name --pg" gives NAME the text "--pg". exitCode is only written when nullopt is
// returned; on success the caller's initial value stays.
std::optional<Arguments> parseArguments(const char *command, const QStringList &args, const QStringList &allowed,
                                        Console &console, int &exitCode, const QStringList &flags = {},
                                        bool twoPositionals = false)
{
    Arguments a;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg.startsWith(QLatin1String("--"))) {
            const QString name = arg.mid(2);
            if (flags.contains(name)) {
                // A repeated flag or option is refused rather than letting the later one win, so
                // "--pg a --pg b" never silently picks a server.
                if (a.options.contains(name)) {
                    exitCode = usageError(console, QStringLiteral("%1: option '%2' given twice").arg(QLatin1String(command), arg));
                    return std::nullopt;
                }
                a.options.insert(name, QString());
                continue;
            }
            if (!allowed.contains(name)) {
                exitCode = usageError(console, QStringLiteral("%1: unknown option '%2'").arg(QLatin1String(command), arg));
                return std::nullopt;
            }
            // An option at the very end, such as a trailing "--root", has no value to take and is
            // a usage error.
            if (i + 1 >= args.size()) {
                exitCode = usageError(console, QStringLiteral("%1: option '%2' needs a value").arg(QLatin1String(command), arg));
                return std::nullopt;
            }
            if (a.options.contains(name)) {
                exitCode = usageError(console, QStringLiteral("%1: option '%2' given twice").arg(QLatin1String(command), arg));
                return std::nullopt;
            }
            a.options.insert(name, args[++i]);
        } else if (a.folder.isEmpty()) {
            a.folder = arg;
        } else if (twoPositionals && a.second.isEmpty()) {
            a.second = arg;
        } else {
            exitCode = usageError(console, QStringLiteral("%1: unexpected argument '%2'").arg(QLatin1String(command), arg));
            return std::nullopt;
        }
    }
    // Every command that parses arguments needs at least the practice folder, so the check lives
    // here rather than in each command.
    if (a.folder.isEmpty()) {
        exitCode = usageError(console, QStringLiteral("%1: the practice folder is missing").arg(QLatin1String(command)));
        return std::nullopt;
    }
    // Relative to the current directory, then cleaned: with the current directory /srv,
    // "data/../clinic" becomes "/srv/clinic". Only folder is made absolute here; runRestore does
    // the same for second itself.
    a.folder = QDir::cleanPath(QDir::current().absoluteFilePath(a.folder));
    return a;
}

// --pg selects the remote engine with its connection string; without it the practice is a local
// SQLite folder.
PracticeStore storeFor(const Arguments &a)
{
    return a.has("pg") ? PracticeStore(ServerType::Remote, a.value("pg")) : PracticeStore(ServerType::Local);
}

// Where a practice is, for messages.
QString where(const Arguments &a, PracticeStore &store)
{
    // On PostgreSQL the store derives the schema name from the folder, so messages name the schema
    // rather than a folder that need not exist.
    return a.has("pg") ? QStringLiteral("schema %1").arg(store.schemaFor(a.folder)) : a.folder;
}

// How a command means to use the practice; openPractice checks write permission only for Write.
enum class Access { Read, Write };

// Opens an existing practice, or says why not. Nothing is written before the database is known to
// be a practice of ours; a command that only reads cannot write at all.
std::unique_ptr<Connection> openPractice(const Arguments &a, PracticeStore &store, Console &console, const char *command,
                                         Access access)
{
    QString problem;
    // Prints the reason and yields nullptr, which the caller turns into ExitFailure without
    // printing anything more.
    const auto refuse = [&](const QString &why) {
        console.err << ProgramName << ' ' << command << ": " << why << '\n';
        return nullptr;
    };
    // Each of the four content kinds is handled; only a real accounting practice gets past this
    // switch.
    switch (store.content(a.folder, &problem)) {
    case PracticeStore::Content::Practice:
        break;
    case PracticeStore::Content::None:
        return refuse(QStringLiteral("there is no practice in %1").arg(where(a, store)));
    case PracticeStore::Content::SchedulingOnly:
        return refuse(QStringLiteral("%1 holds scheduling data only, no accounting practice").arg(where(a, store)));
    case PracticeStore::Content::Invalid:
        return refuse(problem);
    }
    // The read-only open is not wrapped in the try below, so a DataError from it reaches dispatch,
    // which prints it with the command name.
    if (access == Access::Read)
        return store.openPracticeReadOnly(a.folder);
    if (!a.has("pg")) {
        // SQLite would open a write-protected file read-only and fail at the first write, midway.
        const QFileInfo file(QDir(a.folder).filePath(PracticeDatabaseFile));
        // Both the database file and its folder must be writable, since SQLite also creates its
        // journal files beside the database; checking only the file would still let a write fail
        // midway.
        if (!file.isWritable() || !QFileInfo(a.folder).isWritable())
            return refuse(QStringLiteral("you have no permission to write %1").arg(file.filePath()));
    }
    // A DataError from opening for writing is turned into the store's own wording of the problem
    // instead of the raw error text.
    try {
        return store.openPractice(a.folder, false);
    } catch (const DataError &e) {
        return refuse(PracticeStore::openProblem(e, where(a, store)));
    }
}

// ---- create

int runCreate(const QStringList &args, Console &console)
{
    // Stays ExitOk unless parseArguments fails, in which case it carries the usage exit code to
    // return.
    int code = ExitOk;
    const auto a = parseArguments("create", args, {QStringLiteral("name"), QStringLiteral("root"), QStringLiteral("pg")},
                                  console, code);
    if (!a)
        return code;
    PracticeStore store = storeFor(*a);
    QString problem;
    // create needs an empty target: Invalid prints the store's problem, and Practice or
    // SchedulingOnly both count as already holding a practice, so existing scheduling data is
    // never overwritten.
    switch (store.content(a->folder, &problem)) {
    case PracticeStore::Content::None:
        break;
    case PracticeStore::Content::Invalid:
        console.err << ProgramName << " create: " << problem << '\n';
        return ExitFailure;
    default:
        console.err << ProgramName << " create: " << where(*a, store) << " already holds a practice\n";
        return ExitFailure;
    }
    // Without --root the list lives in the parent folder: for /srv/clinic the root is /srv and the
    // default name is "clinic".
    const QString root = a->has("root") ? QDir::cleanPath(QDir::current().absoluteFilePath(a->value("root")))
                                        : QFileInfo(a->folder).absolutePath();
    const QString name = a->has("name") ? a->value("name") : QFileInfo(a->folder).fileName();
    // A name of only blanks, whether given with --name or coming from the folder name, is a usage
    // error, exit 2.
    if (name.trimmed().isEmpty())
        return usageError(console, QStringLiteral("create: the practice name is empty"));
    // The root folder holds the practice folders on either engine.
    if (!QDir().mkpath(root)) {
        console.err << ProgramName << " create: cannot make the root folder " << root << '\n';
        return ExitFailure;
    }

    // The list entry comes first: what the list refuses (a name or path too long for it) is refused
    // before anything exists, and a failed creation takes its entry back, so a retry starts clean.
    std::unique_ptr<Connection> rootDb = store.openRoot(root);
    ConsoleBoxes boxes(console.err, ProgramName);
    PracticeList list(*rootDb);
    // A folder already listed, for example by an earlier failed attempt, is neither added again
    // nor taken out of the list when creation fails.
    const bool listedBefore = list.findByPath(a->folder).has_value();
    if (!listedBefore) {
        try {
            // A false answer from add returns without a message of its own here; the ConsoleBoxes
            // handed to it is the only channel add has to explain why.
            if (!list.add(name, a->folder, boxes))
                return ExitFailure;
        } catch (const DataError &e) {
            console.err << ProgramName << " create: the practice list refuses the practice: " << e.text() << '\n';
            return ExitFailure;
        }
    }
    Settings settings;
    QString detail;
    // create answers a failure kind or nothing; detail may hold extra text, printed indented under
    // the message.
    if (const auto failed = PracticeCreator(store, settings).create(a->folder, practiceSchema(), &detail)) {
        if (!listedBefore)
            list.removePath(a->folder);
        console.err << ProgramName << " create: " << PracticeCreator::failureMessage(*failed) << '\n';
        if (!detail.isEmpty())
            console.err << "  " << detail << '\n';
        return ExitFailure;
    }
    // On PostgreSQL the list lives in the root schema, so that schema is named instead of the root
    // folder.
    console.out << "Created practice \"" << name << "\" in " << where(*a, store) << "; listed in "
                << (a->has("pg") ? QStringLiteral("schema %1").arg(store.rootSchema()) : root) << '\n';
    return ExitOk;
}

// ---- generate

int runGenerate(const QStringList &args, Console &console)
{
    int code = ExitOk;
    const auto a = parseArguments("generate", args,
                                  {QStringLiteral("patients"), QStringLiteral("size"), QStringLiteral("seed"),
                                   QStringLiteral("as-of"), QStringLiteral("years"), QStringLiteral("pg")},
                                  console, code, {QStringLiteral("quiet")});
    if (!a)
        return code;
    // Both given or neither given leave the two has() results equal, and both cases are refused.
    if (a->has("patients") == a->has("size"))
        return usageError(console, QStringLiteral("generate: give either --patients N or --size tutorial|N"));
    const auto patients = SampleGenerator::parseSize(a->has("size") ? a->value("size") : a->value("patients"));
    // parseSize accepts "tutorial" as well as a number, so the word is refused when it arrives
    // through --patients: "--patients Tutorial" is a usage error, while "--size tutorial" is fine.
    if (!patients || (a->has("patients") && a->value("patients").compare(QLatin1String("tutorial"), Qt::CaseInsensitive) == 0))
        return usageError(console, QStringLiteral("generate: the size is \"tutorial\" or a number of patients from 1 to %1")
                                       .arg(SampleGenerator::MaxPatients));
    // Without --seed the tutorial seed is used, so two runs of the same size without a seed give
    // the same practice.
    std::uint64_t seed = SampleGenerator::TutorialSeed;
    if (a->has("seed")) {
        bool ok = false;
        seed = a->value("seed").toULongLong(&ok);
        if (!ok)
            return usageError(console, QStringLiteral("generate: the seed is a whole number"));
    }
    SampleGenerator generator(seed, *patients);
    if (a->has("as-of")) {
        const QDate asOf = QDate::fromString(a->value("as-of"), Qt::ISODate);
        if (!asOf.isValid())
            return usageError(console, QStringLiteral("generate: the as-of date is written YYYY-MM-DD"));
        generator.setAsOf(asOf);
    }
    if (a->has("years")) {
        bool ok = false;
        const int years = a->value("years").toInt(&ok);
        // toInt fails on text such as "4y"; anything outside 1 to 30 is refused before the
        // practice is opened.
        if (!ok || years < 1 || years > 30)
            return usageError(console, QStringLiteral("generate: the years are 1 to 30"));
        generator.setYears(years);
    }

    PracticeStore store = storeFor(*a);
    // Opened for writing only after all arguments passed, so a usage error never touches the
    // database.
    std::unique_ptr<Connection> c = openPractice(*a, store, console, "generate", Access::Write);
    if (!c)
        return ExitFailure;
    // A second connection lets the generator post the next households while it writes.
    generator.setReaderFactory([&] { return store.openPracticeReadOnly(a->folder); });
    // Whatever is already queued on stderr is written out before the progress display starts using
    // it.
    console.err.flush();
    ConsoleProgress progress(a->has("quiet"));
    const SampleGenerator::Counts n = generator.generate(*c, &progress);
    progress.finish();
    // At least one millisecond, so the rate never divides by zero: a run measured at 0 ms is
    // reported as 0.001 s.
    const double seconds = std::max<std::int64_t>(n.milliseconds, 1) / 1000.0;
    console.out << "Generated " << n.patients << " patients (" << n.guarantors << " more guarantors), " << n.cases
                << " cases, " << n.transactions << " transactions, " << n.applications << " applications, " << n.claims
                << " claims, " << n.deposits << " deposits, " << n.statements << " statements in "
                << QString::number(seconds, 'f', 1) << " s (" << QString::number(n.transactions / seconds, 'f', 0)
                << " transactions/s) into " << where(*a, store) << '\n';
    return ExitOk;
}

// ---- backup and restore

int runBackup(const QStringList &args, Console &console)
{
    int code = ExitOk;
    const auto a = parseArguments("backup", args, {QStringLiteral("out"), QStringLiteral("keep"), QStringLiteral("pg")},
                                  console, code);
    if (!a)
        return code;
    if (!a->has("out"))
        return usageError(console, QStringLiteral("backup: the backup folder is missing (--out DIR)"));
    // Empty means "not given"; the practice's Backup_Count option then supplies it.
    std::optional<int> keep;
    if (a->has("keep")) {
        bool ok = false;
        keep = a->value("keep").toInt(&ok);
        // 0 is accepted and, per the help, keeps every backup; a negative or non-numeric count is
        // a usage error.
        if (!ok || *keep < 0)
            return usageError(console, QStringLiteral("backup: --keep is a number of backups, 0 or more"));
    }
    PracticeStore store = storeFor(*a);
    QString name;
    {
        std::unique_ptr<Connection> c = openPractice(*a, store, console, "backup", Access::Read);
        if (!c)
            return ExitFailure;
        if (!keep)
            keep = PracticeOptions::read(*c).number(PracticeBackup::keepOption());
    }
    // The name the practice list shows, when the practice is listed in the folder above it.
    try {
        std::unique_ptr<Connection> root = store.openRoot(QFileInfo(a->folder).absolutePath());
        if (root->hasTable(PracticeList::tableName()))
            if (const auto entry = PracticeList(*root).findByPath(a->folder))
                name = entry->name;
    } catch (const DataError &) {
    }
    QElapsedTimer timer;
    timer.start();
    SystemClock clock;
    PracticeBackup backup(store, clock);
    const QString out = QDir::cleanPath(QDir::current().absoluteFilePath(a->value("out")));
    try {
        // rowCounts holds pairs whose second member is a table's row count; three tables of 10, 20
        // and 5 rows print "35 rows in 3 tables".
        const BackupManifest m = backup.run(a->folder, out, *keep, name);
        std::int64_t rows = 0;
        for (const auto &count : m.rowCounts)
            rows += count.second;
        console.out << "Backed up \"" << m.practiceName << "\" (data version " << m.dataVersion << ", " << rows << " rows in "
                    << m.rowCounts.size() << " tables, " << m.dataSize << " bytes) in "
                    << QString::number(timer.elapsed() / 1000.0, 'f', 1) << " s\n"
                    << m.manifestPath << '\n';
        // The older backups the keep count pruned are reported after the new manifest's path.
        for (const QString &removed : backup.removed())
            console.out << "Removed the older backup " << removed << '\n';
    } catch (const BackupError &e) {
        console.err << ProgramName << " backup: " << e.text() << '\n';
        return ExitFailure;
    }
    return ExitOk;
}

int runRestore(const QStringList &args, Console &console)
{
    int code = ExitOk;
    // Not const, because folder is replaced below by the second positional.
    auto a = parseArguments("restore", args, {QStringLiteral("name"), QStringLiteral("root"), QStringLiteral("pg")},
                            console, code, {}, true);
    if (!a)
        return code;
    if (a->second.isEmpty())
        return usageError(console, QStringLiteral("restore: give the backup and the practice folder to restore into"));
    // The first argument is the backup; the practice folder comes second.
    const QString backupPath = a->folder;
    a->folder = QDir::cleanPath(QDir::current().absoluteFilePath(a->second));
    PracticeStore store = storeFor(*a);
    PracticeRestore restore(store);
    QElapsedTimer timer;
    timer.start();
    BackupManifest m;
    try {
        // inspect reads the manifest first and restoreInto uses it; a BackupError from either step
        // ends the command with the same message format.
        m = restore.inspect(backupPath);
        restore.restoreInto(m, a->folder);
    } catch (const BackupError &e) {
        console.err << ProgramName << " restore: " << e.text() << '\n';
        return ExitFailure;
    }
    // The same root default as create: the folder that holds the restored practice.
    const QString root = a->has("root") ? QDir::cleanPath(QDir::current().absoluteFilePath(a->value("root")))
                                        : QFileInfo(a->folder).absolutePath();
    const QString name = a->has("name") ? a->value("name") : m.practiceName;
    ConsoleBoxes boxes(console.err, ProgramName);
    std::unique_ptr<Connection> rootDb = store.openRoot(root);
    PracticeList list(*rootDb);
    // Added only when not listed yet; the short circuit means a listed folder skips add and is
    // reported as listed under the name computed here.
    if (!list.findByPath(a->folder) && !list.add(name, a->folder, boxes))
        return ExitFailure;
    console.out << "Restored \"" << m.practiceName << "\" of " << m.created.toString(Qt::ISODate) << " (data version "
                << m.dataVersion << ") into " << where(*a, store) << " in " << QString::number(timer.elapsed() / 1000.0, 'f', 1)
                << " s; verified, and listed as \"" << name << "\"\n";
    return ExitOk;
}

// ---- stats and check

int runStats(const QStringList &args, Console &console)
{
    int code = ExitOk;
    const auto a = parseArguments("stats", args, {QStringLiteral("pg")}, console, code);
    if (!a)
        return code;
    PracticeStore store = storeFor(*a);
    std::unique_ptr<Connection> c = openPractice(*a, store, console, "stats", Access::Read);
    if (!c)
        return ExitFailure;
    // The summary is read in full and printed line by line to stdout.
    for (const QString &line : PracticeSummary::read(*c).lines())
        console.out << line << '\n';
    return ExitOk;
}

int runCheck(const QStringList &args, Console &console)
{
    int code = ExitOk;
    const auto a = parseArguments("check", args, {QStringLiteral("pg")}, console, code, {QStringLiteral("quiet")});
    if (!a)
        return code;
    PracticeStore store = storeFor(*a);
    std::unique_ptr<Connection> c = openPractice(*a, store, console, "check", Access::Read);
    if (!c)
        return ExitFailure;
    QElapsedTimer timer;
    timer.start();
    console.err.flush();
    ConsoleProgress progress(a->has("quiet"));
    // Each breach is printed as the check finds it, and the total is returned, so the listing and
    // the count always agree.
    const std::int64_t breaches = PracticeCheck::run(
        *c, [&](const Breach &b) { console.out << b.text() << '\n'; }, &progress);
    progress.finish();
    const QString seconds = QString::number(timer.elapsed() / 1000.0, 'f', 1);
    if (breaches == 0) {
        console.out << "No breaches in " << where(*a, store) << " (" << seconds << " s)\n";
        return ExitOk;
    }
    // "1 breach" but "2 breaches"; any breach at all makes the exit code ExitFailure, which a
    // script can test.
    console.out << breaches << (breaches == 1 ? " breach" : " breaches") << " in " << where(*a, store)
                << " (" << seconds << " s)\n";
    return ExitFailure;
}

// Takes the arguments by value because takeFirst removes the command name from this copy.
int dispatch(QStringList args, Console &console)
{
    if (args.isEmpty()) {
        printUsage(console.err);
        return ExitUsage;
    }
    QString name = args.takeFirst();
    // Only the first argument gets these aliases: "tollmarkctl stats --help" passes --help to
    // stats, whose parser refuses it as an unknown option.
    if (name == QLatin1String("-h") || name == QLatin1String("--help"))
        name = QStringLiteral("help");
    else if (name == QLatin1String("--version"))
        name = QStringLiteral("version");

    const Command *command = findCommand(name);
    if (!command)
        return usageError(console, QStringLiteral("unknown command '%1'").arg(name));

    // A DataError or other std::exception escaping a command becomes ExitFailure with the
    // command's name in front of the text; exceptions of other types are not caught here.
    try {
        return command->run(args, console);
    } catch (const DataError &e) {
        console.err << ProgramName << ' ' << command->name << ": " << e.text() << '\n';
        return ExitFailure;
    } catch (const std::exception &e) {
        console.err << ProgramName << ' ' << command->name << ": " << e.what() << '\n';
        return ExitFailure;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object comes from ReportCommand and lives until main returns.
    const std::unique_ptr<QCoreApplication> app = ReportCommand::application(argc, argv);
    // Set before dispatching, so help and version already see the name and version.
    QCoreApplication::setApplicationName(ProgramName);
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLLMARK_VERSION));
    // Registered once before any command can open a practice database.
    PracticeDatabase::registerProcedures();

    // QTextStream buffers, so both streams are flushed explicitly before main returns the exit
    // code.
    QTextStream out(stdout);
    QTextStream err(stderr);
    Console console{out, err};
    // mid(1) drops the program path, so dispatch sees the command name first.
    const int code = dispatch(QCoreApplication::arguments().mid(1), console);
    out.flush();
    err.flush();
    return code;
}
