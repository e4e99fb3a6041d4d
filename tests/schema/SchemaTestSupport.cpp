/*
 * Gives practice tests helpers that build part or all of the practice schema and run statements on
 * the fixture's connection. SetUp registers the practice procedures before the engine fixture's
 * own setup runs. All helpers except schemaTables work on db() through TcpQuery or a prepared
 * statement, so a test calls createPractice before it queries practice tables.
 */
#include "SchemaTestSupport.h"

#include "PracticeDatabase.h"
#include "TcpQuery.h"

void PracticeTest::SetUp()
{
    // Registration comes before the engine fixture's setup, so the procedures are known by the
    // time that setup runs.
    PracticeDatabase::registerProcedures();
    EngineTest::SetUp();
}

SchemaTables PracticeTest::schemaTables(const QStringList& names)
{
    SchemaTables out;
    for (const SchemaTable& t : practiceSchema())
        if (names.isEmpty() ? (t.required && !t.freeTable) : names.contains(t.def.name))
            out << t;
    return out;
}

void PracticeTest::createPractice(const QStringList& tables) { PracticeDatabase(db()).create(schemaTables(tables)); }

void PracticeTest::exec(const QString& sql, const QList<Value>& params) { TcpQuery::exec(db(), sql, params); }

Value PracticeTest::scalar(const QString& sql, const QList<Value>& params) { return TcpQuery::scalar(db(), sql, params); }

std::int64_t PracticeTest::count(const QString& table)
{
    // The table name is pasted into the SQL text rather than bound, so it must be a plain table
    // name.
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

Value PracticeTest::scalarAs(FieldType type, const QString& sql, const QList<Value>& params)
{
    auto st = db().prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        st->bind(i, params[i]);
    // Reads the column as the requested type instead of its own type.
    return st->next() ? st->value(0, type) : Value();
}

QList<QList<Value>> PracticeTest::rows(const QString& sql, const QList<Value>& params)
{
    TcpQuery q(db());
    q.setSql(sql);
    q.setParams(params);
    q.open();
    QList<QList<Value>> out;
    // Walks the opened result up to eof and copies each row's fields in column order.
    for (; !q.eof(); q.next()) {
        QList<Value> row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row << q.value(i);
        out << row;
    }
    return out;
}
