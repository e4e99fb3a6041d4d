#pragma once

#include "Connection.h"
#include "TableDef.h"

#include <QString>
#include <QStringList>

// What the engine itself holds for a table, read from its own catalog rather than from the layer's
// record of it: the check behind table repair and the schema tests.
namespace PhysicalSchema {

// Columns in their stored order with type, width and not-null, and the indexes (layer-created ones
// only, named by their tags) with keys in canonical form. Defaults are not read back.
// Throws DataError(UnknownTable) when the engine has no such table.
TableDef read(Connection& c, const QString& table);

// A key written the one way read() writes it: "UPPER(Last Name+', '+First Name);Case Number".
// Throws DataError for a malformed key.
QString canonicalKey(const QString& key);

// What a declaration looks like once stored: PostgreSQL keeps CurDouble as a plain double,
// AutoInc columns are never null, defaults are dropped and keys made canonical.
TableDef asStored(const TableDef& declared, EngineKind kind);

// Where the stored table differs from the declaration, one line per difference; empty when they
// agree. With ignoreColumnOrder, columns added later at the end of a table do not count as moved.
QStringList differences(const TableDef& declared, const TableDef& stored, EngineKind kind,
                        bool ignoreColumnOrder = false);

} // namespace PhysicalSchema
