/*
 * Prepares each claim test: after the posting setup it creates only the listed claim tables from
 * the practice schema, then builds workstation settings in a temporary folder and a session built
 * over the database, scripted boxes, clock and those settings.
 */
#include "ClaimFixture.h"

#include "PracticeDatabase.h"
#include "SchemaTable.h"

void ClaimTest::SetUp()
{
    PracticeDatabase::registerProcedures();
    PostingTest::SetUp();
    if (IsSkipped())
        return;
    static const QStringList tables = {QStringLiteral("KVCLA"), QStringLiteral("KVINS"),  QStringLiteral("KVECR"),
                                       QStringLiteral("KVTRNE"), QStringLiteral("KVCLAE"), QStringLiteral("KVCLU"),
                                       QStringLiteral("KVWRK")};
    for (const SchemaTable& t : practiceSchema())
        if (tables.contains(t.def.name))
            db().createTable(t.def);
    settings = std::make_unique<Settings>(settingsDir.filePath(QStringLiteral("settings.ini")));
    session = std::make_unique<FixedSession>(db(), boxes, clock, *settings);
}
