/*
 * Appends one KVLIO row per call, with date and time taken from the given Clock rather than the
 * server. User and note are cut to the widths that the table definition reports.
 */
#include "LoginLog.h"

#include "Clock.h"
#include "TcpTable.h"

using namespace Qt::StringLiterals;

void LoginLog::write(Connection& c, const Clock& clock, const QString& user, const QString& inOut,
                     const QString& note, bool successful)
{
    const QDateTime now = clock.now();
    TcpTable t(c);
    t.setTableName(u"KVLIO"_s);
    t.open();
    t.append();
    t[u"User"_s].setValue(user.trimmed().left(t.def().field(u"User"_s)->size));
    t[u"In Out"_s].setValue(inOut);
    t[u"Date"_s].setValue(now.date());
    t[u"Successful"_s].setValue(successful);
    t[u"Time"_s].setValue(now.time());
    t[u"Note"_s].setValue(note.left(t.def().field(u"Note"_s)->size));
    t.post();
}
