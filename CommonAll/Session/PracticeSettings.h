#pragma once

#include <QString>
#include <optional>

class Connection;

// The practice's numbered settings (KVPRS: one row per setting and context; a missing row means
// the setting's default). Numbers in use: 38 to 41 the claim cleanup, 60 and 61 the collection
// list, 70 the folder of electronic statements.
namespace PracticeSettings {

constexpr int ElectronicStatementFolder = 70;   // where electronic statement files are written

// The setting's value (of its first context); nullopt when the practice has no row or no table.
std::optional<QString> value(Connection& c, int id);
// A switch: on exactly when the value is "1".
bool flag(Connection& c, int id);
// Stores the value of context 0, adding the row when missing. Within the caller's transaction.
void setValue(Connection& c, int id, const QString& value);

} // namespace PracticeSettings
