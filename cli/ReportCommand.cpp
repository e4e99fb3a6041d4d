/*
 * Parses the arguments of the report command, checks them, opens the practice read-only and writes
 * one catalogued report as a PDF or CSV file. `run` works in a fixed order: it parses the options,
 * answers --list, finds the report in ReportCatalog, checks the dates and filters against that
 * entry, picks the format, checks what the folder or schema holds, and only then builds the
 * document through a FixedSession and hands it to CsvWriter or PdfRenderer. `application` runs
 * before any of this and picks the Qt application class that PDF painting needs.
 */
#include "ReportCommand.h"

#include "Clock.h"
#include "Connection.h"
#include "ConsoleBoxes.h"
#include "CsvWriter.h"
#include "Dates.h"
#include "FixedSession.h"
#include "MessageBoxes.h"
#include "PdfRenderer.h"
#include "PracticeStore.h"
#include "ReportCatalog.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QFile>
#include <QHash>

#include <unistd.h>

namespace ReportCommand {

// The long help text; the header's Arguments and Summary give the short forms.
const char* const Details =
    "<name> is one of the names --list prints (quote names with blanks). Aging reports age to\n"
    "--to (default today); day sheets cover --from to --to (either alone: that day; neither:\n"
    "today); the login and audit logs cover the dates given (none: all of the log), and the audit\n"
    "reports narrow to --table NAME (KVPAT, KVTRN, ...) and --user CODE. The Walkout Receipt is\n"
    "the receipt of --chart CHART: its lines dated --from to --to (neither: today). Dates are\n"
    "YYYY-MM-DD or MM/DD/YYYY. The format follows --format, else the file's\n"
    "extension (.csv: CSV, anything else: PDF). The file is written under a temporary name and\n"
    "renamed when complete, so a failed run leaves nothing under FILE.\n";

namespace {

// Exit codes as the header describes them: 1 is for a run that failed after its arguments were
// accepted, 2 for arguments that were refused.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// Every usage error goes through here, so each one ends with the same pointer to the help and
// flushes `err` before the exit code is returned.
int usage(QTextStream& err, const QString& message)
{
    err << "tollmarkctl report: " << message << "\nRun 'tollmarkctl help report' for usage.\n" << Qt::flush;
    return ExitUsage;
}

void listNames(QTextStream& out)
{
    for (const QString& name : ReportCatalog::names())
        out << name << '\n';
}

// Picks the date form by the presence of a dash: text with '-' is read as YYYY-MM-DD, anything
// else as MM/DD/YYYY.
std::optional<QDate> parseDate(const QString& text)
{
    if (text.contains(u'-'))
        return parseIsoDate(text);
    return parseMdy(text);
}

} // namespace

// Returns 0 after writing the file or listing the names, 1 when the practice or the output file
// fails, and 2 for any argument error.
int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    QStringList positional;
    QHash<QString, QString> options;
    static const QStringList valued = {QStringLiteral("from"), QStringLiteral("to"), QStringLiteral("format"),
                                       QStringLiteral("out"), QStringLiteral("pg"), QStringLiteral("table"),
                                       QStringLiteral("user"), QStringLiteral("chart")};
    // Every option except --list takes the next argument as its value, even when that argument
    // itself starts with "--".
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // --list is the only flag, so it is matched before the general "--" handling, which would
        // refuse it because it is not in `valued`.
        if (arg == u"--list") {
            options.insert(QStringLiteral("list"), {});
            continue;
        }
        if (arg.startsWith(QLatin1String("--"))) {
            const QString name = arg.mid(2);
            if (!valued.contains(name))
                return usage(err, QStringLiteral("unknown option '%1'").arg(arg));
            if (i + 1 >= args.size())
                return usage(err, QStringLiteral("option '%1' needs a value").arg(arg));
            // A repeated option is refused rather than letting the later value win.
            if (options.contains(name))
                return usage(err, QStringLiteral("option '%1' given twice").arg(arg));
            options.insert(name, args[++i]);
            continue;
        }
        positional << arg;
    }
    // --list must stand alone: any folder, name or other option alongside it is a usage error.
    if (options.contains(QStringLiteral("list"))) {
        if (!positional.isEmpty() || options.size() > 1)
            return usage(err, QStringLiteral("--list takes nothing else"));
        listNames(out);
        return ExitOk;
    }
    // Exactly two positional arguments are needed: the practice folder first and the report name
    // second.
    if (positional.size() != 2)
        return usage(err, QStringLiteral("give the practice folder and the report name"));
    const auto entry = ReportCatalog::find(positional[1]);
    if (!entry) {
        // An unknown name prints the full list of report names on `err`, so `usage` cannot be used
        // here; the explicit flush stands in for the one `usage` does.
        err << "tollmarkctl report: " << ReportCatalog::unknownMessage(positional[1]) << " The reports are:\n";
        listNames(err);
        err.flush();
        return ExitUsage;
    }
    if (!options.contains(QStringLiteral("out")))
        return usage(err, QStringLiteral("the output file is missing (--out FILE)"));
    ReportCatalog::Request request;
    // Only dates that are given are parsed; an option that is absent leaves its field in `request`
    // as it was, and ReportCatalog::check decides what the entry needs.
    for (const char* which : {"from", "to"}) {
        const QString key = QLatin1String(which);
        if (!options.contains(key))
            continue;
        const auto date = parseDate(options.value(key));
        if (!date || !date->isValid())
            return usage(err, QStringLiteral("--%1 is a date, YYYY-MM-DD or MM/DD/YYYY").arg(key));
        (key == u"from" ? request.from : request.to) = *date;
    }
    request.table = options.value(QStringLiteral("table"));
    request.user = options.value(QStringLiteral("user"));
    request.chart = options.value(QStringLiteral("chart"));
    // The entry-specific rules (for example which reports take --table or --chart) live in
    // ReportCatalog; a non-empty answer is its usage message.
    if (const QString wrong = ReportCatalog::check(*entry, request); !wrong.isEmpty())
        return usage(err, wrong);
    // The output path is made absolute against the current directory, so the "Wrote" line always
    // shows the full path.
    const QString outPath = QDir::cleanPath(QDir::current().absoluteFilePath(options.value(QStringLiteral("out"))));
    // An explicit --format wins, case-insensitively. Without it the suffix decides: "out.CSV"
    // gives csv, while "out.txt" or a file with no suffix gives pdf.
    QString format = options.value(QStringLiteral("format")).toLower();
    if (format.isEmpty())
        format = QFileInfo(outPath).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? QStringLiteral("csv")
                                                                                                      : QStringLiteral("pdf");
    if (format != u"pdf" && format != u"csv")
        return usage(err, QStringLiteral("--format is pdf or csv"));

    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(positional[0]));
    // --pg switches to a remote server using the given connection string; `where` then names the
    // schema derived from the folder instead of the folder itself.
    PracticeStore store = options.contains(QStringLiteral("pg"))
                              ? PracticeStore(ServerType::Remote, options.value(QStringLiteral("pg")))
                              : PracticeStore(ServerType::Local);
    const QString where = options.contains(QStringLiteral("pg")) ? QStringLiteral("schema %1").arg(store.schemaFor(folder)) : folder;
    QString problem;
    // Every content other than Practice becomes a message and exit 1. For Invalid, the store's own
    // explanation in `problem` is kept when it filled one in.
    switch (store.content(folder, &problem)) {
    case PracticeStore::Content::Practice:
        break;
    case PracticeStore::Content::None:
        problem = QStringLiteral("there is no practice in %1").arg(where);
        break;
    case PracticeStore::Content::SchedulingOnly:
        problem = QStringLiteral("%1 holds scheduling data only, no accounting practice").arg(where);
        break;
    case PracticeStore::Content::Invalid:
        if (problem.isEmpty())
            problem = QStringLiteral("%1 does not hold a practice that can be read").arg(where);
        break;
    }
    if (!problem.isEmpty()) {
        err << "tollmarkctl report: " << problem << '\n';
        return ExitFailure;
    }
    // A report only reads: the practice is opened so that nothing can be written to it.
    std::unique_ptr<Connection> c = store.openPracticeReadOnly(folder);
    SystemClock clock;
    Settings settings;
    ConsoleBoxes boxes(err, QString());
    FixedSession session(*c, boxes, clock, settings);
    // The document is built completely before either writer runs, so a build failure leaves no
    // output file.
    const Report::Document document = ReportCatalog::build(session, *entry, request);

    QString error;
    if (format == u"csv") {
        if (!CsvWriter::save(document, outPath, &error)) {
            err << "tollmarkctl report: cannot write " << outPath << ": " << error << '\n';
            return ExitFailure;
        }
        out << "Wrote " << document.title << " (CSV) to " << outPath << '\n';
        return ExitOk;
    }
    // The PDF writer returns the page count, or a negative number on failure with the reason in
    // `error`.
    const int pages = PdfRenderer::save(document, outPath, &error);
    if (pages < 0) {
        err << "tollmarkctl report: cannot write " << outPath << ": " << error << '\n';
        return ExitFailure;
    }
    out << "Wrote " << document.title << " (" << pages << (pages == 1 ? " page" : " pages") << ") to " << outPath << '\n';
    return ExitOk;
}

// Must be called before any Qt application exists, because the environment variables set here are
// read when the application is constructed.
std::unique_ptr<QCoreApplication> application(int& argc, char** argv)
{
    // "statements print" draws statement pages the same way.
    const bool statementsPrint = argc > 2 && QByteArray(argv[1]) == "statements" && QByteArray(argv[2]) == "print";
    // And the write-off report of "collections write-off --report", and the claim forms of "claims bill".
    const bool writeOffReport = argc > 2 && QByteArray(argv[1]) == "collections" && QByteArray(argv[2]) == "write-off";
    const bool claimsBill = argc > 2 && QByteArray(argv[1]) == "claims" && QByteArray(argv[2]) == "bill";
    // The report, statement print, write-off and claim-billing commands all paint pages, so they
    // get a QGuiApplication. An existing QT_QPA_PLATFORM is respected; only an unset or empty one
    // becomes "offscreen".
    if ((argc > 1 && QByteArray(argv[1]) == "report") || statementsPrint || writeOffReport || claimsBill) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Cron gives no runtime folder; a private one keeps Qt from warning about it on stderr.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            // The directory is named per user id under the temp directory and restricted to its
            // owner. If it cannot be created, XDG_RUNTIME_DIR stays unset and the application
            // starts anyway.
            const QString runtime = QDir::temp().filePath(QStringLiteral("tollmarkctl-runtime-%1").arg(getuid()));
            if (QDir().mkpath(runtime)) {
                QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
            }
        }
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace ReportCommand
