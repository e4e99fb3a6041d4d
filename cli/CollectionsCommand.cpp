#include "CollectionsCommand.h"

#include "BillingCharges.h"
#include "Clock.h"
#include "Connection.h"
#include "ConsoleBoxes.h"
#include "ConsoleProgress.h"
#include "DataError.h"
#include "FixedSession.h"
#include "Formats.h"
#include "PracticeStore.h"
#include "Settings.h"

#include <QDir>
#include <QHash>
#include <QTextStream>

namespace CollectionsCommand {

const char* const Arguments =
    "finance-charges <folder> --date YYYY-MM-DD --days N --rate R [--min-balance X] [--min X] [--max X] --code CODE\n"
    "      [--exclude-paid] [--again] [--quiet] [--pg CONNINFO]";
const char* const Summary = "Post billing charges on past-due balances.";
const char* const Details =
    "finance-charges posts one charge of procedure CODE, dated --date, on every case whose\n"
    "guarantor-owed charges (billed on a statement, every carrier finished) dated N days or more\n"
    "before --date add up to at least --min-balance: R percent of them, at least --min and at most\n"
    "--max (a minimum that lifts a charge wins). A case with a patient payment from the cut-off to\n"
    "--date is left out with --exclude-paid; an account in credit gets nothing. Each charge is\n"
    "written whole and logged to \"Billing Charges LOG.REP\" in <folder>; a log that cannot be\n"
    "written stops the run before anything is posted. When charges of CODE dated --date exist\n"
    "already nothing is posted unless --again is given (a second run bills every case twice).\n";

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const QString Program = QStringLiteral("tollmarkctl collections");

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
        if (!arg.startsWith(QLatin1String("--")))
            call.folder = arg;
        else
            call.options.insert(name, valued.contains(name) ? args[++i] : QString());
    }
    if (call.folder.isEmpty()) {
        usage(err, sub + QStringLiteral(": the practice folder is missing"));
        return std::nullopt;
    }
    call.folder = QDir::cleanPath(QDir::current().absoluteFilePath(call.folder));
    return call;
}

// The practice of a call, opened with the system clock and the console's boxes.
struct Practice {
    Practice(const Call& call, QTextStream& err)
        : store(call.has("pg") ? PracticeStore(ServerType::Remote, call.value("pg")) : PracticeStore(ServerType::Local)),
          boxes(err, Program)
    {
        if (store.content(call.folder) != PracticeStore::Content::Practice) {
            err << Program << ": there is no practice in " << call.folder << '\n';
            return;
        }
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

QString lines(QString text) { return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n'); }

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
    if (const BillingCharges::Refusal refusal = BillingCharges::check(k); refusal.refused())
        return usage(err, sub + QStringLiteral(": ") + lines(refusal.message));

    Practice practice(*call, err);
    if (!practice.session)
        return ExitFailure;
    r.logFolder = call->folder;
    r.askAboutDate = false;
    r.repeatConfirmed = call->has("again");
    r.showMessages = false;
    err.flush();
    ConsoleProgress progress(call->has("quiet"));
    const BillingCharges::Outcome o = BillingCharges::run(*practice.session, r, progress);
    progress.finish();
    if (o.started)
        out << lines(o.message) << " Total " << formatNumber(u"#,##0.00", o.total)
            << (o.chartsLocked ? QStringLiteral("; %1 charts were locked, their balances were not changed").arg(o.chartsLocked)
                               : QString())
            << (o.aborted ? QStringLiteral("; stopped before the end") : QString()) << '\n';
    if (!o.failure.isEmpty()) {
        err << Program << ' ' << sub << ": " << lines(o.failure);
        if (!o.started && o.failure.contains(QLatin1String("exist already")))
            err << " (--again creates them once more)";
        err << '\n';
        return ExitFailure;
    }
    return o.aborted ? ExitFailure : ExitOk;
}

} // namespace

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty())
        return usage(err, QStringLiteral("give a collections command: finance-charges"));
    const QString sub = args.first();
    try {
        if (sub == QLatin1String("finance-charges"))
            return financeCharges(args.mid(1), out, err);
    } catch (const DataError& e) {
        err << Program << ' ' << sub << ": " << e.text() << '\n';
        return ExitFailure;
    }
    return usage(err, QStringLiteral("unknown collections command '%1'").arg(sub));
}

} // namespace CollectionsCommand
