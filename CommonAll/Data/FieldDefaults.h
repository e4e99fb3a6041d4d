#pragma once

#include "TableDef.h"

class Connection;
class MessageBoxes;
class TcpTable;

// Per-table default values for new records, kept in KVDEF (created on first use).
class FieldDefaults
{
public:
    explicit FieldDefaults(Connection& c) : m_c(c) {}

    static TableDef tableDef();

    // Asks first; then stores every eligible field of the table's current record (a field without a
    // value loses its default).
    void save(TcpTable& table, MessageBoxes& boxes);
    // Sets the fields of a new record from the stored defaults.
    void load(TcpTable& table);
    // Deletes every default of the table and says so.
    void remove(const QString& table, MessageBoxes& boxes);

    // Whether a field may hold a saved default (identity, dates, counters and balances never do).
    static bool eligible(const TableDef& def, const FieldDef& field);

private:
    void ensureTable();
    Connection& m_c;
};
