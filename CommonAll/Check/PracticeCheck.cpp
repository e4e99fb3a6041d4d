#include "PracticeCheck.h"

#include "BatchRun.h"
#include "Connection.h"

#include <algorithm>

QString Breach::text() const { return QStringLiteral("%1: %2 %3: %4").arg(kind, table, key, detail); }

namespace PracticeCheck {

namespace {

// A function's own static: filled by the registrations of other files whatever their order.
std::vector<Entry>& registry()
{
    static std::vector<Entry> entries;
    return entries;
}

} // namespace

Registration::Registration(int order, const QString& title, Invariant check)
{
    registry().push_back(Entry{order, title, std::move(check)});
}

std::vector<Entry> invariants()
{
    std::vector<Entry> all = registry();
    std::stable_sort(all.begin(), all.end(), [](const Entry& a, const Entry& b) { return a.order < b.order; });
    return all;
}

std::int64_t run(Connection& c, const BreachReporter& report, BatchProgress* progress)
{
    SilentProgress silent;
    BatchRun batch(c, progress ? *progress : silent);
    std::int64_t found = 0;
    const BreachReporter count = [&](const Breach& b) {
        ++found;
        if (report)
            report(b);
    };
    const std::vector<Entry> all = invariants();
    const std::size_t steps = all.size() + 1;

    // The engine's own verdict on its storage comes first: over damaged pages the accounting reads
    // would only add noise or fail, so they are not run when it finds anything.
    batch.start(QStringLiteral("[1/%1] The engine's integrity check").arg(steps), 0);
    for (const QString& problem : c.integrityProblems())
        count(Breach{QStringLiteral("integrity"), QStringLiteral("database"), c.location(), problem});
    if (found > 0)
        return found;

    for (std::size_t i = 0; i < all.size() && batch.goOn(); ++i) {
        batch.start(QStringLiteral("[%1/%2] %3").arg(i + 2).arg(steps).arg(all[i].title), 0);
        all[i].check(c, batch, count);
    }
    return found;
}

QList<Breach> breaches(Connection& c)
{
    QList<Breach> all;
    run(c, [&](const Breach& b) { all.append(b); });
    return all;
}

} // namespace PracticeCheck
