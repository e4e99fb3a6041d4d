// Holds one record lock in a process of its own until killed: the other workstation of the lock tests.
// Arguments: engine (sqlite|pg), database file or conninfo, schema, table, row id.
#include "Connection.h"
#include "RecordLock.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 6)
        return 2;
    auto c = a[1] == u"pg" ? Connection::openPostgres(a[2], a[3], false) : Connection::openSqlite(a[2], false);
    LockOwner owner{QStringLiteral("lock holder")};
    RecordLock lock(*c, a[4], a[5].toLongLong(), &owner);
    std::printf(lock.acquired() ? "locked\n" : "refused\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
