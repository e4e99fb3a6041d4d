#pragma once

#include <QStringList>

class QTextStream;

// "tollmarkctl collections ...": the monthly collection runs from the command line (cron): billing
// charges on past-due balances and the small-balance write-off.
namespace CollectionsCommand {

// The arguments after "collections"; answers the exit code (0 done, 1 failed, 2 called wrongly).
int run(const QStringList& args, QTextStream& out, QTextStream& err);

extern const char* const Arguments;
extern const char* const Summary;
extern const char* const Details;

} // namespace CollectionsCommand
