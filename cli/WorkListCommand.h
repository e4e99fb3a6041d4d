#pragma once

#include <QStringList>

class QTextStream;

// "tollmarkctl worklist ...": the collection list's batch runs from the command line (cron).
namespace WorkListCommand {

// The arguments after "worklist"; answers the exit code (0 done, 1 failed, 2 called wrongly).
int run(const QStringList& args, QTextStream& out, QTextStream& err);

extern const char* const Arguments;
extern const char* const Summary;
extern const char* const Details;

} // namespace WorkListCommand
