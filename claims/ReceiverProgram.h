#pragma once

#include <QString>
#include <QStringList>

// A receiver's own claim program (its Program File): named in the program folder only, started
// with an argument list (never through a shell) after the built-in writer made the file.
namespace ReceiverProgram {

inline const char* const MissingMessage = "The \"Program File\" field for this Receiver needs to be specified.";

// The program's path in `programFolder`, or empty when the file does not exist there. ".EXE" is
// appended when the name has no such ending (the bare name is also taken, as programs here have
// no ending); a name with a path in it is never resolved.
QString resolve(const QString& programFolder, const QString& programFile);

// The command line: the practice's data folder, the receiver code, "PRE*TREAT" for estimates, and
// the new file's path.
QStringList arguments(const QString& dataFolder, const QString& receiver, bool estimates, const QString& file);

// Starts it detached; false with `error` set when it could not be started.
bool start(const QString& program, const QStringList& arguments, QString* error);

} // namespace ReceiverProgram
