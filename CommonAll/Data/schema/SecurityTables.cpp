#include "SchemaDeclare.h"

// Users, permissions, password policy and history, the login log, user groups, and the table of
// users logged in on the practice's workstations.
//
// Secrets are never kept in the clear:
// - `Password` holds the Argon2id hash of the exact password and `Password Upper` the hash of its
//   ASCII-upper-cased form (normal logins ignore case, override logins do not). Both are 128 wide,
//   room for any encoded Argon2id hash.
// - `Answer` holds the Argon2id hash of the upper-cased security answer.
// - `ePrescribing Password` and `CM_Password` are passwords for outside services, so they must be
//   recoverable: they hold the sealed (encrypted) text, whose length grows with the secret.

using namespace schema_decl;

namespace {

using enum FieldType;

constexpr int HashWidth = 128;

SchemaTable kvsec()
{
    SchemaTable t = table("KVSEC", "Security", "Security");
    t.def.fields = {
        text("Code", 10),
        text("Name", 20),
        text("Password", HashWidth),
        text("Password Upper", HashWidth),
        text("Access Level", 1),
        field("Date Modified", TimeStamp),
        text("ePrescribing Username", 40),
        field("ePrescribing Password", Memo),
        field("Expire Date", Date),
        field("Inactive", Logical),
        text("Question", 75),
        text("Answer", HashWidth),
        text("Group_ID", 5),
        text("CM_Username", 128),
        field("CM_Password", Memo),
        field("CM_Enable", Logical),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "UPPER(Code)"),
        index("IDXNAME", "UPPER(Name)"),
    };
    return t;
}

SchemaTable kvper()
{
    SchemaTable t = table("KVPER", "Security Permissions", "Security");
    // Process is 50 wide: the longest process name of the default table has 44 characters.
    t.def.fields = {
        field("Item Number", Integer),
        text("Window", 35),
        text("Process", 50),
        field("Level 1", Logical),
        field("Level 2", Logical),
        field("Level 3", Logical),
        field("Level 4", Logical),
        field("Level 5", Logical),
        field("Date Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "UPPER(Window);UPPER(Process)"),
    };
    t.repairNote = QStringLiteral("The default permissions are written again at the next login.");
    return t;
}

SchemaTable kvlpm()
{
    SchemaTable t = table("KVLPM", "Login/Password Management", "Security");
    t.def.fields = {
        field("Renewal Interval", Integer, 0),
        field("Reuse Period", Integer, 0),
        field("Min Characters", Integer, 0),
        field("Max Characters", Integer, 75),
        field("Alphanumeric", Logical, false),
        field("Max Attempts", Integer, 0),
        field("Disable Period", Integer, 0),
        field("Date Modified", TimeStamp),
    };
    return t;
}

SchemaTable kvpsw()
{
    SchemaTable t = table("KVPSW", "Password History", "Security");
    t.def.fields = {
        text("User", 10),
        text("Password", HashWidth),
        text("Password Upper", HashWidth),
        field("Date Used", Date),
        field("Date Modified", TimeStamp),
        field("Active", Logical),
    };
    t.def.indexes = {
        index("USER", "User;Date Used"),
    };
    return t;
}

SchemaTable kvlio()
{
    SchemaTable t = table("KVLIO", "Login/Logout Log", "Security");
    t.def.fields = {
        text("User", 10),
        text("In Out", 4),
        field("Date", Date),
        field("Successful", Logical),
        field("Time", Time),
        text("Note", 50),
    };
    t.def.indexes = {
        index("USER", "User;Date;Time"),
    };
    return t;
}

SchemaTable kvgrp()
{
    SchemaTable t = table("KVGRP", "User Groups", "Security");
    t.def.fields = {
        text("ID", 5),
        text("Name", 45),
        text("Description", 100),
        text("User_Code", 10),
        field("Date_Modified", TimeStamp),
        field("Date_Created", Date),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Name"),
    };
    return t;
}

SchemaTable kvgid()
{
    SchemaTable t = table("KVGID", "User Group Members", "Security");
    t.def.fields = {
        text("User_Code", 10),
        text("Group_ID", 5),
        field("Date_Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "User_Code;Group_ID"),
    };
    return t;
}

// One row per running program session that has a user logged in. The session holds a record lock
// on its row for as long as it runs and refreshes `Modified` (server time) now and then; a row
// whose lock is free, or that was not refreshed for several minutes, belongs to a session that
// ended without logging out and is ignored and removed.
SchemaTable kvlog()
{
    SchemaTable t = table("KVLOG", "Logged In Users", "Security");
    t.def.fields = {
        text("Session ID", 38),
        text("User", 10),
        text("Program", 20),
        text("Workstation", 64),
        field("Logged In", TimeStamp),
        field("Modified", TimeStamp),
    };
    t.def.indexes = {
        uniqueIndex("PRIMARY", "Session ID"),
        index("USER", "UPPER(User);UPPER(Program)"),
    };
    return t;
}

} // namespace

SchemaTables securityTables()
{
    return {kvsec(), kvper(), kvlpm(), kvpsw(), kvlio(), kvgrp(), kvgid(), kvlog()};
}
