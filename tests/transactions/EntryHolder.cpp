// Opens a chart in transaction entry in a process of its own, as a second workstation would, and
// holds it until told "close" on its input or killed.
// Arguments: engine (sqlite|pg), database file or conninfo, schema, chart.
#include "Clock.h"
#include "Connection.h"
#include "FixedSession.h"
#include "Settings.h"
#include "PrintedBoxes.h"
#include "TransactionEntry.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5)
        return 2;
    auto c = a[1] == u"pg" ? Connection::openPostgres(a[2], a[3], false) : Connection::openSqlite(a[2], false);
    QTemporaryDir folder;
    PrintedBoxes boxes(folder.path());
    FixedClock clock(QDateTime(QDate(2026, 12, 12), QTime(9, 30)));
    Settings settings(folder.filePath(QStringLiteral("settings.ini")));
    FixedSession session(*c, boxes, clock, settings);
    session.setUserCode(QStringLiteral("HOLDER"));
    TransactionEntry entry(session);
    const bool opened = entry.chooseChart(a[4]) == TransactionEntry::ChartResult::Opened;
    std::printf(opened ? "opened\n" : "refused\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "close") {
            entry.closeChart();
            std::printf("closed\n");
            std::fflush(stdout);
        }
    }
    for (;;)
        ::pause();
}
