// Makes a practice's charges unbilled again, for the trials of the claim creation run: every
// transaction leaves its claim and the claims go, in one transaction through the program's own
// layer (its audit triggers need the layer's functions).
//
//     tm_claimsrelease sqlite <database file> -
//     tm_claimsrelease pg <conninfo> <schema>

#include "Connection.h"
#include "DataError.h"
#include "PracticeDatabase.h"
#include "TcpQuery.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4)
        return 2;
    PracticeDatabase::registerProcedures();
    try {
        auto c = a[1] == u"pg" ? Connection::openPostgres(a[2], a[3], false) : Connection::openSqlite(a[2], false);
        Transaction tx(*c);
        TcpQuery::exec(*c, QStringLiteral("UPDATE KVTRN SET [Claim Number] = 0 WHERE [Claim Number] <> 0"));
        TcpQuery::exec(*c, QStringLiteral("DELETE FROM KVCLA"));
        tx.commit();
    } catch (const DataError& e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.text()));
        return 1;
    }
    return 0;
}
