/*
 * Implements the worklist command, with add-items to add collection list items in bulk and refresh
 * to update the balances of the list's open items. Both parse through CommandArgs and then run
 * their work inside `withPractice`, which opens the local or remote practice, builds a
 * FixedSession over it, and turns a DataError into exit 1. add-items checks and translates every
 * option into a WorkListAddItems before the practice is opened, so argument errors never touch the
 * data.
 */
#include "WorkListCommand.h"

#include "CommandArgs.h"

#include "Clock.h"
#include "Connection.h"
#include "ConsoleBoxes.h"
#include "ConsoleProgress.h"
#include "Currency.h"
#include "DataError.h"
#include "FixedSession.h"
#include "PracticeStore.h"
#include "Settings.h"
#include "WorkListAddItems.h"
#include "WorkListRefresh.h"

#include <QDir>
#include <QHash>
#include <QTextStream>

namespace WorkListCommand {

// The help lines for the worklist command, printed by the program's help.
const char* const Arguments =
    "add-items <folder> (--statements | --claims) [--carrier 1|2|3] [--status failed|challenge] "
    "[--min AMOUNT] [--submissions N] [--delinquent] [--assign USER] [--comment] [--quiet] [--pg CONNINFO] | "
    "refresh <folder> [--quiet] [--pg CONNINFO]";
const char* const Summary = "Add collection list items in bulk, or refresh the collection list's balances.";
const char* const Details =
    "add-items: the run of Add Items of the collection list. Every statement not Done (with\n"
    "--status only the Failed or the Challenge ones), or every claim position not Done whose carrier\n"
    "is set (--carrier: only that position), becomes an open item, unless an open item for the same\n"
    "statement or claim is on the list already. --min: only when the guarantor's remainder (for a\n"
    "claim: what the carrier still owes) is above AMOUNT; --submissions: only when sent more than\n"
    "N times; --delinquent: only guarantors on a payment plan who have not kept to it. The items\n"
    "go to USER, who must be a user of the practice (a code that is no user's adds nothing);\n"
    "--comment copies the statement's or claim's comment into the notes. Each item is written\n"
    "whole or not at all. The items added are printed.\n"
    "refresh: the balance refresh the list runs when it opens: the open items of the people whose\n"
    "charges changed since the last refresh take their balances again.\n";

namespace {

// Exit codes as the other commands use them: 0 done, 1 failed, 2 called wrongly.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

int usage(QTextStream& err, const QString& message)
{
    err << "tollmarkctl worklist: " << message << '\n' << "Run 'tollmarkctl help worklist' for usage.\n" << Qt::flush;
    return ExitUsage;
}

using Parsed = CommandArgs::Parsed;
// Returns the parsed arguments, or nullopt after printing CommandArgs' problem with the usage
// hint; callers then return ExitUsage themselves.
std::optional<Parsed> parse(const QString& command, const QStringList& args, const QStringList& valued,
                            const QStringList& flags, QTextStream& err)
{
    QString problem;
    auto parsed = CommandArgs::parse(command, args, valued, flags, problem);
    if (!parsed)
        usage(err, problem);
    return parsed;
}

// Opens the practice and runs `work` with a session over it; the exit code of `work`.
int withPractice(const Parsed& p, QTextStream& err, const std::function<int(Session&)>& work)
{
    PracticeStore store = p.options.contains(QStringLiteral("pg"))
                              ? PracticeStore(ServerType::Remote, p.options.value(QStringLiteral("pg")))
                              : PracticeStore(ServerType::Local);
    if (store.content(p.folder) != PracticeStore::Content::Practice) {
        err << "tollmarkctl worklist: there is no practice in " << p.folder << '\n';
        return ExitFailure;
    }
    try {
        std::unique_ptr<Connection> c = store.openPractice(p.folder, false);
        SystemClock clock;
        Settings settings;
        ConsoleBoxes boxes(err, QStringLiteral("tollmarkctl worklist"));
        FixedSession session(*c, boxes, clock, settings);
        return work(session);
    } catch (const DataError& e) {
        err << "tollmarkctl worklist: " << e.text() << '\n';
        return ExitFailure;
    }
}

// Validates the choices and fills a WorkListAddItems, then runs it with progress shown unless
// --quiet. Prints the added and duplicate counts, and exits 1 when the run was refused or did not
// complete.
int addItems(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const auto p = parse(QStringLiteral("add-items"), args,
                         {QStringLiteral("carrier"), QStringLiteral("status"), QStringLiteral("min"),
                          QStringLiteral("submissions"), QStringLiteral("assign"), QStringLiteral("pg")},
                         {QStringLiteral("statements"), QStringLiteral("claims"), QStringLiteral("comment"),
                          QStringLiteral("quiet"), QStringLiteral("delinquent")},
                         err);
    if (!p)
        return ExitUsage;
    const auto& o = p->options;
    WorkListAddItems add;
    // Exactly one source is required: both flags or neither compare equal and are refused.
    if (o.contains(QStringLiteral("statements")) == o.contains(QStringLiteral("claims")))
        return usage(err, QStringLiteral("add-items: give one of --statements and --claims"));
    add.source = o.contains(QStringLiteral("claims")) ? WorkListAddItems::Source::Claims : WorkListAddItems::Source::Statements;
    if (o.contains(QStringLiteral("carrier"))) {
        const QString v = o.value(QStringLiteral("carrier"));
        // Only the exact strings "1", "2" and "3" are accepted, so " 2" or "02" is a usage error.
        if (v != u"1" && v != u"2" && v != u"3")
            return usage(err, QStringLiteral("add-items: --carrier takes 1, 2 or 3"));
        add.carrier = v.toInt();
    }
    if (o.contains(QStringLiteral("status"))) {
        const QString v = o.value(QStringLiteral("status")).toLower();
        if (v == u"failed")
            add.statementStatus = WorkListAddItems::StatementStatusChoice::Failed;
        else if (v == u"challenge")
            add.statementStatus = WorkListAddItems::StatementStatusChoice::Challenge;
        else
            return usage(err, QStringLiteral("add-items: --status takes failed or challenge"));
    }
    if (o.contains(QStringLiteral("min"))) {
        add.balanceAbove = Currency::parse(o.value(QStringLiteral("min")));
        if (!add.balanceAbove)
            return usage(err, QStringLiteral("add-items: --min '%1' is not an amount").arg(o.value(QStringLiteral("min"))));
    }
    if (o.contains(QStringLiteral("submissions"))) {
        bool ok = false;
        // Zero is allowed and means any statement or claim sent at least once; negative or
        // non-numeric counts are refused.
        const int n = o.value(QStringLiteral("submissions")).toInt(&ok);
        if (!ok || n < 0)
            return usage(err, QStringLiteral("add-items: --submissions takes a count"));
        add.submissionsAbove = n;
    }
    // The user code is trimmed and upper-cased; without --assign it is empty.
    add.assignTo = o.value(QStringLiteral("assign")).trimmed().toUpper();
    add.billingComment = o.contains(QStringLiteral("comment"));
    add.delinquentOnly = o.contains(QStringLiteral("delinquent"));
    // This combination is refused before the practice is opened, instead of silently adding
    // nothing.
    if (add.delinquentOnly && add.source == WorkListAddItems::Source::Claims)
        return usage(err, QStringLiteral("add-items: --delinquent goes with --statements (payment plans are the guarantor's)"));
    // The lambda captures `add`, `o` and the streams by reference, which holds because
    // `withPractice` calls it before returning.
    return withPractice(*p, err, [&](Session& session) {
        ConsoleProgress progress(o.contains(QStringLiteral("quiet")));
        const auto r = add.run(session, progress);
        progress.finish();
        // A refused run exits 1 here without printing any counts.
        if (r.refused)
            return ExitFailure;
        out << "Added " << r.added << (r.added == 1 ? " item" : " items") << ", " << r.duplicates
            << " already on the list\n";
        // The counts are printed even after a failure, so the caller sees what was written before
        // it.
        if (!r.outcome.lastFailure.isEmpty())
            err << "tollmarkctl worklist: " << r.outcome.lastFailure << '\n';
        return r.outcome.complete() ? ExitOk : ExitFailure;
    });
}

// Runs the list's balance refresh with progress shown unless --quiet, prints which of
// WorkListRefresh's two messages applies, and exits 1 when the run did not complete.
int refresh(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const auto p = parse(QStringLiteral("refresh"), args, {QStringLiteral("pg")}, {QStringLiteral("quiet")}, err);
    if (!p)
        return ExitUsage;
    return withPractice(*p, err, [&](Session& session) {
        ConsoleProgress progress(p->options.contains(QStringLiteral("quiet")));
        const auto r = WorkListRefresh::run(session, progress, false);
        progress.finish();
        QString message = r.changes ? WorkListRefresh::UpdatedMessage : WorkListRefresh::NothingMessage;
        // The messages use " \r" as a line break; it becomes a single space so the message prints
        // on one console line.
        out << message.replace(QStringLiteral(" \r"), QStringLiteral(" ")) << '\n';
        return r.outcome.complete() ? ExitOk : ExitFailure;
    });
}

} // namespace

// Dispatches on the first argument; an empty or unknown command exits 2.
int run(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.isEmpty())
        return usage(err, QStringLiteral("give a worklist command: add-items, refresh"));
    if (args.first() == QLatin1String("add-items"))
        return addItems(args.mid(1), out, err);
    if (args.first() == QLatin1String("refresh"))
        return refresh(args.mid(1), out, err);
    return usage(err, QStringLiteral("unknown worklist command '%1'").arg(args.first()));
}

} // namespace WorkListCommand
