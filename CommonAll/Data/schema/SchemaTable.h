#pragma once

#include "TableDef.h"

#include <QList>
#include <QString>

// What the group "Users" may do with a table (the six user-right flags of the master table list).
struct UserRights {
    bool select = true;
    bool update = true;
    bool insert = true;
    bool remove = true;
    bool alter = false;
    bool drop = false;
    bool operator==(const UserRights&) const = default;
};

// One entry of the master table list: the table's declaration and how the practice treats it.
struct SchemaTable {
    TableDef def;
    QString friendlyName;       // used in messages and the repair tool ("Patient")
    QString group;              // "Audit", "Security", "Scheduling", ...
    bool freeTable = false;     // kept outside the practice dictionary (the practice list)
    bool required = true;       // created with every practice and granted to the program's group
    QString repairNote;
    UserRights userRights;
};
using SchemaTables = QList<SchemaTable>;

// The declarations, one function per group of tables, each in its own source file.
SchemaTables patientTables();     // people, cases, addresses and their satellites
SchemaTables accountingTables();  // transactions, applications, claims, deposits, statements
SchemaTables referenceTables();   // codes, carriers, providers, practice record, options
SchemaTables securityTables();    // users, permissions, passwords, logins, groups
SchemaTables otherTables();       // multilink codes, defaults, collection work, estimates, rules, appointments

// Every table of a practice, in creation order.
const SchemaTables& practiceSchema();
// nullptr when the name is not a practice table; accepts "kvpat.adt" as well as "KVPAT".
const SchemaTable* findSchemaTable(const QString& tableOrFile);
