#include "ClaimsCommand.h"

#include "ClaimCreation.h"
#include "Clock.h"
#include "Connection.h"
#include "ConsoleBoxes.h"
#include "ConsoleProgress.h"
#include "FixedSession.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "PracticeStore.h"
#include "Settings.h"

#include <QDir>
#include <QHash>
#include <QTextStream>

namespace ClaimsCommand {

const char* const Arguments =
    "create <folder> [--from-date YYYY-MM-DD] [--to-date YYYY-MM-DD] [--charts FROM:TO] [--carriers X,Y] "
    "[--min AMOUNT] [--attending] [--provider CODE] [--quiet] [--pg CONNINFO]";
const char* const Summary = "Create claims from the unbilled charges of a practice.";
const char* const Details =
    "The same run as Create Claims of the claim list: charges not yet on a claim with a carrier\n"
    "responsible, dated FROM..TO, of the charts FROM..TO (either side may be left empty, as in\n"
    "\"A:\"), of cases whose first carrier is one of the codes, become claims by chart, case,\n"
    "diagnoses and facility (and attending provider with --attending). A claim is made only when\n"
    "its total exceeds AMOUNT (0). --provider compares the case's assigned provider (one of a comma\n"
    "list), or with --attending the charge's attending provider. Each claim is written whole or\n"
    "not at all. The claims made and their total are printed; on a terminal a progress bar goes to\n"
    "stderr (not with --quiet).\n";

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

int usage(QTextStream& err, const QString& message)
{
    err << "tollmarkctl claims: " << message << '\n' << "Run 'tollmarkctl help claims' for usage.\n" << Qt::flush;
    return ExitUsage;
}

int create(const QStringList& args, QTextStream& out, QTextStream& err)
{
    static const QStringList valued = {QStringLiteral("from-date"), QStringLiteral("to-date"), QStringLiteral("charts"),
                                       QStringLiteral("carriers"),  QStringLiteral("min"),     QStringLiteral("provider"),
                                       QStringLiteral("pg")};
    static const QStringList flags = {QStringLiteral("attending"), QStringLiteral("quiet")};
    QString folder;
    QHash<QString, QString> options;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!folder.isEmpty())
                return usage(err, QStringLiteral("create: unexpected argument '%1'").arg(arg));
            folder = arg;
            continue;
        }
        const QString name = arg.mid(2);
        if (options.contains(name))
            return usage(err, QStringLiteral("create: option '%1' given twice").arg(arg));
        if (flags.contains(name)) {
            options.insert(name, QString());
        } else if (valued.contains(name)) {
            if (i + 1 >= args.size())
                return usage(err, QStringLiteral("create: option '%1' needs a value").arg(arg));
            options.insert(name, args[++i]);
        } else {
            return usage(err, QStringLiteral("create: unknown option '%1'").arg(arg));
        }
    }
    if (folder.isEmpty())
        return usage(err, QStringLiteral("create: the practice folder is missing"));
    folder = QDir::cleanPath(QDir::current().absoluteFilePath(folder));

    ClaimCriteria criteria;
    for (const char* side : {"from-date", "to-date"}) {
        const QString text = options.value(QLatin1String(side));
        if (text.isEmpty())
            continue;
        const QDate date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            return usage(err, QStringLiteral("create: --%1 '%2' is not a date (YYYY-MM-DD)").arg(QLatin1String(side), text));
        (side[0] == 'f' ? criteria.fromDate : criteria.toDate) = date;
    }
    if (options.contains(QStringLiteral("charts"))) {
        const QString charts = options.value(QStringLiteral("charts"));
        const qsizetype colon = charts.indexOf(u':');
        if (colon < 0)
            return usage(err, QStringLiteral("create: --charts takes FROM:TO"));
        criteria.fromChart = charts.left(colon).toUpper();
        criteria.toChart = charts.mid(colon + 1).toUpper();
    }
    criteria.carriers = options.value(QStringLiteral("carriers")).toUpper();
    criteria.minimum = options.value(QStringLiteral("min"));
    criteria.attending = options.contains(QStringLiteral("attending"));
    criteria.provider = options.value(QStringLiteral("provider")).toUpper();
    if (const auto refusal = criteria.check()) {
        QString text = refusal->message;
        err << "tollmarkctl claims: " << text.replace(u'\n', u' ') << '\n' << Qt::flush;
        return ExitUsage;
    }

    PracticeStore store = options.contains(QStringLiteral("pg"))
                              ? PracticeStore(ServerType::Remote, options.value(QStringLiteral("pg")))
                              : PracticeStore(ServerType::Local);
    if (store.content(folder) != PracticeStore::Content::Practice) {
        err << "tollmarkctl claims: there is no practice in " << folder << '\n';
        return ExitFailure;
    }
    std::unique_ptr<Connection> c = store.openPractice(folder, false);
    SystemClock clock;
    Settings settings;
    ConsoleBoxes boxes(err, QStringLiteral("tollmarkctl claims"));
    FixedSession session(*c, boxes, clock, settings);
    ConsoleProgress progress(options.contains(QStringLiteral("quiet")));
    ClaimCreation creation(session);
    const auto result = creation.create([&] { return std::optional<ClaimCriteria>(criteria); }, progress);
    progress.finish();
    if (!result)
        return ExitFailure;
    const qsizetype made = result->claims.size();
    out << "Created " << made << (made == 1 ? " claim" : " claims") << " with " << result->transactions
        << (result->transactions == 1 ? " transaction" : " transactions") << ", total "
        << formatNumber(u"#,##0.00", result->total) << '\n';
    if (result->outcome.aborted || !result->outcome.lastFailure.isEmpty())
        return ExitFailure;
    return ExitOk;
}

} // namespace

int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty())
        return usage(err, QStringLiteral("give a claims command: create"));
    if (args.first() == QLatin1String("create"))
        return create(args.mid(1), out, err);
    return usage(err, QStringLiteral("unknown claims command '%1'").arg(args.first()));
}

} // namespace ClaimsCommand
