/*
 * Builds the sample-data fixture. Each test gets an empty practice on its engine, can ask for
 * more, and can fingerprint or count what a generator wrote. SetUp creates the practice on the
 * fixture's connection. anotherPractice opens a new schema on PostgreSQL or a new file on SQLite,
 * keeps the connection in m_more, and records each schema in m_schemas. TearDown releases those
 * connections, then drops the recorded schemas before the base teardown.
 */
#include "SampleFixture.h"

#include "DataError.h"
#include "PracticeDatabase.h"
#include "TcpQuery.h"

#include <QCryptographicHash>
#include <QDir>
#include <atomic>
#include <unistd.h>

void SampleTest::SetUp()
{
    EngineTest::SetUp();
    // A skipped engine, such as PostgreSQL when it is not configured, stops here, so no practice
    // is created.
    if (IsSkipped())
        return;
    // The procedures are registered before create() builds the practice's schema.
    PracticeDatabase::registerProcedures();
    PracticeDatabase(db()).create();
}

void SampleTest::TearDown()
{
    // The extra connections are released before the schemas they used are dropped.
    m_more.clear();
    for (const QString& schema : m_schemas) {
        try {
            auto admin = Connection::openPostgres(postgresConninfo(), QStringLiteral("public"), true);
            admin->execDirect(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(schema));
        } catch (const DataError& e) {
            ADD_FAILURE() << "dropping a test schema failed: " << e.what();
        }
    }
    EngineTest::TearDown();
}

Connection& SampleTest::anotherPractice()
{
    std::unique_ptr<Connection> c;
    if (isPostgres()) {
        static std::atomic<int> counter{0};
        // The process id and a process-wide counter make names such as s_4711_3. These keep
        // parallel test processes, and several practices in one test, in separate schemas.
        const QString schema = QStringLiteral("s_%1_%2").arg(::getpid()).arg(++counter);
        m_schemas.push_back(schema);
        c = Connection::openPostgres(postgresConninfo(), schema, true);
    } else {
        // Each SQLite file is named by how many extras exist so far: more0.db, then more1.db, and
        // so on.
        c = Connection::openSqlite(QDir(folder()).filePath(QStringLiteral("more%1.db").arg(m_more.size())), true);
    }
    // The extra practice shares the fixture's clock, so its dates match the main practice's.
    c->setClock(&clock);
    PracticeDatabase(*c).create();
    m_more.push_back(std::move(c));
    return *m_more.back();
}

SampleGenerator::Counts SampleTest::generate(Connection& c, std::uint64_t seed, int patients, bool reuseRuleLines)
{
    SampleGenerator g(seed, patients);
    g.setReuseRuleLines(reuseRuleLines);
    return g.generate(c);
}

QByteArray SampleTest::digest(Connection& c)
{
    const struct {
        const char* table;
        const char* order;
    } tables[] = {
        {"KVPAT", "[Chart Number]"},  {"KVCAS", "[Case Number]"},    {"KVTRN", "[Entry Number]"},
        {"KVPAX", "[Payment Reference], [Charge Reference]"},           {"KVCLA", "[Claim Number]"},
        {"KVDEP", "[Entry Number]"},  {"KVSTA", "[Statement Number]"}, {"KVPRO", "[Code 1]"},
        {"KVINS", "[Code]"},          {"KVALL", "[Insurance Code], [Procedure], [Modifiers]"},
    };
    // The table name is hashed first. Each value is followed by "|" and each row by "\n", so
    // values "ab","c" and "a","bc" hash differently. Rows are read in the fixed key order given
    // above.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto& t : tables) {
        const QString table = QString::fromLatin1(t.table);
        const TableDef& def = c.tableDef(table);
        auto st = c.prepare(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, QString::fromLatin1(t.order)));
        hash.addData(t.table);
        while (st->next()) {
            for (int i = 0; i < def.fields.size(); ++i) {
                // Date Modified is skipped, so two runs made at different moments still give equal
                // digests.
                if (def.fields[i].name == u"Date Modified")
                    continue;
                hash.addData(st->value(i, def.fields[i].type).toString().toUtf8());
                hash.addData("|");
            }
            hash.addData("\n");
        }
    }
    return hash.result().toHex();
}

std::int64_t SampleTest::count(Connection& c, const QString& sql, const QList<Value>& params)
{
    return TcpQuery::scalar(c, sql, params).toInt();
}
