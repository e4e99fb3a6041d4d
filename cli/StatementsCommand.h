#pragma once

#include <QStringList>
#include <QTextStream>

// tollmarkctl statements create|print ...: the monthly statement runs from the command line.
// Answers the exit code: 0 done, 1 failed (said why on `err`), 2 called wrongly.
int runStatementsCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// The command's lines for tollmarkctl's help.
extern const char* const StatementsArguments;
extern const char* const StatementsSummary;
extern const char* const StatementsDetails;
