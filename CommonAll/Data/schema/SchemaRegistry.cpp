/*
 * Builds the practice's table list once, in group order, plus an index of those tables by
 * upper-cased name.
 */
#include "SchemaTable.h"

#include <QHash>

const SchemaTables& practiceSchema()
{
    static const SchemaTables all = [] {
        SchemaTables tables;
        tables += patientTables();
        tables += accountingTables();
        tables += referenceTables();
        tables += securityTables();
        tables += otherTables();
        return tables;
    }();
    return all;
}

const SchemaTable* findSchemaTable(const QString& tableOrFile)
{
    static const QHash<QString, const SchemaTable*> byName = [] {
        QHash<QString, const SchemaTable*> map;
        for (const SchemaTable& t : practiceSchema())
            map.insert(t.def.name.toUpper(), &t);
        return map;
    }();
    return byName.value(tableNameFromFile(tableOrFile), nullptr);
}
