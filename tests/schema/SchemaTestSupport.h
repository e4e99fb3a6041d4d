#pragma once

#include "EngineFixture.h"
#include "TableDef.h"
#include "SchemaTable.h"

#include <QStringList>
#include <ostream>

// A fixture on both engines whose connections carry the practice procedures. Tests create the
// whole practice, or only the tables they need (a full practice costs about a second on PostgreSQL).
class PracticeTest : public EngineTest
{
public:
    // The named tables of the schema, in schema order; all practice tables when names is empty.
    static SchemaTables schemaTables(const QStringList& names = {});

protected:
    void SetUp() override;
    void createPractice(const QStringList& tables = {});

    // Runs a statement of the program's dialect with bound values.
    void exec(const QString& sql, const QList<Value>& params = {});
    Value scalar(const QString& sql, const QList<Value>& params = {});
    // The first column of the first row read as the given type; null without a row.
    Value scalarAs(FieldType type, const QString& sql, const QList<Value>& params = {});
    std::int64_t count(const QString& table);
    // Every row of a query or procedure call.
    QList<QList<Value>> rows(const QString& sql, const QList<Value>& params = {});
};

// Values print as their text in failure messages.
inline void PrintTo(const Value& v, std::ostream* os)
{
    *os << (v.isNull() ? std::string("(null)") : '"' + v.toString().toStdString() + '"');
}
