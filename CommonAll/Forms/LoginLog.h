#pragma once

#include <QString>

class Clock;
class Connection;

// The login and logout log (KVLIO): who tried to log in or out, when, and how it went.
namespace LoginLog {

inline const QString In = QStringLiteral("In");
inline const QString Out = QStringLiteral("Out");

// One entry stamped with the clock's date and time. The user and note are cut to their column
// widths (a typed login name may be longer than any code).
void write(Connection& c, const Clock& clock, const QString& user, const QString& inOut,
           const QString& note, bool successful);

} // namespace LoginLog
