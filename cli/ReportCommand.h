#pragma once

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <memory>

// `tollmarkctl report`: runs a report of the program's own without a display, for cron and mail.
namespace ReportCommand {

inline constexpr const char* Arguments =
    "<folder> <name> [--from DATE] [--to DATE] [--table NAME] [--user CODE] [--chart CHART] [--format pdf|csv] --out FILE [--pg CONNINFO] | --list";
inline constexpr const char* Summary = "Write a report (aging, day sheets, balances, logs, receipts) as PDF or CSV, or list the reports.";
extern const char* const Details;

// Exit codes as the other commands: 0 done, 1 failed (said why), 2 called wrongly.
int run(const QStringList& args, QTextStream& out, QTextStream& err);

// PDF output paints text, which needs Qt's GUI application (offscreen when no display is set);
// every other command keeps the plain core application.
std::unique_ptr<QCoreApplication> application(int& argc, char** argv);

} // namespace ReportCommand
