// Saves charges in transaction entry, as a workstation would, for the fault trials: opens a chart
// ("opened <chart> <its transactions>"), then saves one new charge line at a time, printing
// "saved <n> <the chart's transactions>" after each save that returned.
// Every message box goes to stderr ("box: ..."); questions are answered No.
// Arguments: engine (sqlite|pg), database file or conninfo, schema, chart, saves. A chart "#k" is
// the k-th chart (in chart order) that has charges, so trials need not know the generated names.
// Exit: 0 all saved, 1 a save failed or the chart was refused (the reason on stderr), 2 usage.
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "FixedSession.h"
#include "PrintedBoxes.h"
#include "PracticeDatabase.h"
#include "Settings.h"
#include "TcpQuery.h"
#include "TransactionEntry.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

namespace {


int run(const QStringList& a)
{
    auto c = a[1] == u"pg" ? Connection::openPostgres(a[2], a[3], false) : Connection::openSqlite(a[2], false);
    QString chart = a[4];
    if (chart.startsWith(u'#')) {
        chart = TcpQuery::scalar(*c, QStringLiteral("SELECT [Chart Number] FROM KVTRN WHERE [Transaction Type] = 'A' "
                                                    "GROUP BY [Chart Number] ORDER BY [Chart Number] LIMIT 1 OFFSET ?"),
                                 {chart.mid(1).toInt() - 1})
                    .toString();
    }
    const int saves = a[5].toInt();
    // A code and diagnosis the chart has used before keep the line valid whatever the generator chose.
    TcpQuery used(*c);
    used.setSql(QStringLiteral("SELECT [Procedure Code], [Diagnosis Code 1] FROM KVTRN WHERE [Transaction Type] = 'A' "
                               "AND [Chart Number] = ? AND [Diagnosis Code 1] IS NOT NULL ORDER BY [Entry Number]"));
    used.addParam(chart);
    used.open();
    const Value code = used.eof() ? Value() : used.value(0);
    const Value diagnosis = used.eof() ? Value() : used.value(1);
    used.close();
    if (code.isNull()) {
        std::fprintf(stderr, "the chart %s has no charge to copy a code from\n", qPrintable(chart));
        return 1;
    }
    QTemporaryDir folder;
    PrintedBoxes boxes(folder.path());
    FixedClock clock(QDateTime(QDate(2026, 6, 30), QTime(9, 30)));
    Settings settings(folder.filePath(QStringLiteral("settings.ini")));
    FixedSession session(*c, boxes, clock, settings);
    session.setUserCode(QStringLiteral("WRITER"));
    TransactionEntry entry(session);
    if (entry.chooseChart(chart) != TransactionEntry::ChartResult::Opened) {
        std::printf("refused\n");
        return 1;
    }
    const auto rows = [&] {
        return TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Chart Number] = ?"), {chart}).toInt();
    };
    std::printf("opened %s %lld\n", qPrintable(chart), static_cast<long long>(rows()));
    std::fflush(stdout);
    for (int n = 1; n <= saves; ++n) {
        const int r = entry.newCharge();
        if (r < 0) {
            std::fprintf(stderr, "no case to enter a charge into\n");
            return 1;
        }
        const QDate day(2026, 6, 1 + n % 28);
        entry.setChargeValue(r, QStringLiteral("Date From"), day);
        entry.setChargeValue(r, QStringLiteral("Date To"), day);
        entry.setChargeValue(r, QStringLiteral("Procedure Code"), code);
        entry.setChargeValue(r, QStringLiteral("Diagnosis Code 1"), diagnosis);
        entry.setChargeValue(r, QStringLiteral("Diagnosis 1"), true);
        entry.post();
        if (!entry.save())
            return 1;
        std::printf("saved %d %lld\n", n, static_cast<long long>(rows()));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6)
        return 2;
    PracticeDatabase::registerProcedures();
    try {
        return run(a);
    } catch (const DataError& e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.text()));
        return 1;
    }
}
