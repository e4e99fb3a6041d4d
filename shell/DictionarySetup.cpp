/*
 * Keeps the practice's dictionary table KVDDR of properties, groups, users and grants, and on
 * PostgreSQL also turns the groups, users and data rights into server roles and GRANT statements.
 * Each setup step ensures the table inside its own transaction and writes its rows through record;
 * on other engines only the rows are written. Reads return empty results while the table does not
 * exist. In createUsers the roles are made before the dictionary transaction opens, while
 * grantRights issues its GRANTs inside its transaction.
 */
#include "DictionarySetup.h"

#include "Connection.h"
#include "DataError.h"
#include "DictionaryUsers.h"
#include "Engine.h"
#include "TcpQuery.h"

#include <QRegularExpression>

namespace {
// Every row written here carries one of these four kinds in its Kind column.
const QString KindProperty = QStringLiteral("PROPERTY");
const QString KindGroup = QStringLiteral("GROUP");
const QString KindUser = QStringLiteral("USER");
const QString KindGrant = QStringLiteral("GRANT");
// This group receives full data rights plus Alter on each required table, and the create rights on
// the schema.
const QString ProgramGroup = QStringLiteral("Kestrelco");

// Role passwords are generated (URL-safe base64); anything else is refused rather than pasted into
// the statement.
bool safeSecret(const QString& s)
{
    // Accepts only eight or more letters, digits, underscores or hyphens, so the password cannot
    // close the quoted literal it is pasted into; an empty string fails.
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z0-9_-]{8,}$"));
    return ok.match(s).hasMatch();
}
} // namespace

TableDef DictionarySetup::tableDef()
{
    TableDef def;
    def.name = tableName();
    def.fields = {
        charField(QStringLiteral("Kind"), 10),
        charField(QStringLiteral("Name"), 40),
        charField(QStringLiteral("Target"), 40),
        charField(QStringLiteral("Value"), 128),
    };
    // The index compares Kind, Name and Target in upper case.
    def.indexes = {IndexDef{QStringLiteral("PRIMARY"), QStringLiteral("UPPER(Kind);UPPER(Name);UPPER(Target)"), false, false}};
    return def;
}

bool DictionarySetup::postgres() const { return m_c.kind() == EngineKind::Postgres; }

void DictionarySetup::ensureTable()
{
    if (!m_c.hasTable(tableName()))
        m_c.createTable(tableDef());
}

// An empty target or value is stored as a null rather than an empty string.
void DictionarySetup::record(const QString& kind, const QString& name, const QString& target, const QString& value)
{
    TcpQuery::exec(m_c, QStringLiteral("INSERT INTO KVDDR ([Kind], [Name], [Target], [Value]) VALUES (?, ?, ?, ?)"),
                   {kind, name, target.isEmpty() ? Value() : Value(target), value.isEmpty() ? Value() : Value(value)});
}

// Properties written when a practice's dictionary is set up; both table paths point at the
// practice folder.
QList<std::pair<QString, QString>> DictionarySetup::properties(const QString& folder)
{
    return {
        {QStringLiteral("Version_Major"), QStringLiteral("14")},
        {QStringLiteral("Version_Minor"), QStringLiteral("0")},
        {QStringLiteral("Log_In_Required"), QStringLiteral("True")},
        {QStringLiteral("Verify_Access_Rights"), QStringLiteral("True")},
        {QStringLiteral("Encrypt_New_Table"), QStringLiteral("False")},
        {QStringLiteral("Enable_Internet"), QStringLiteral("False")},
        {QStringLiteral("Internet_Security_Level"), QStringLiteral("2")},
        {QStringLiteral("Max_Failed_Attempts"), QStringLiteral("5")},
        {QStringLiteral("Logins_Disabled"), QStringLiteral("False")},
        {QStringLiteral("Logins_Disabled_Msg"), QString()},
        {QStringLiteral("User_Defined_Prop"), QString()},
        {QStringLiteral("Comment"), QStringLiteral("Tollmark practice data")},
        {QStringLiteral("Default_Table_Path"), folder},
        {QStringLiteral("Temp_Table_Path"), folder},
    };
}

void DictionarySetup::setProperties(const QString& folder)
{
    Transaction tx(m_c);
    ensureTable();
    for (const auto& [name, value] : properties(folder))
        record(KindProperty, name, QString(), value);
    tx.commit();
}

// Wraps the statement in an anonymous block that swallows duplicate_object and unique_violation,
// so an existing role is not an error, while any other failure still throws; the statement must
// not contain the $tm$ delimiter.
void DictionarySetup::execRole(const QString& sql)
{
    // Roles belong to the whole server: another practice (or another workstation creating one at
    // the same moment) may have made the role already, which is what we want anyway.
    m_c.engine().exec(QStringLiteral("DO $tm$ BEGIN %1; EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $tm$")
                          .arg(sql));
}

void DictionarySetup::createUsers(Settings& settings)
{
    // Group roles come first because each user role is created IN ROLE of its group.
    if (postgres()) {
        for (const QString& group : dictionaryGroups())
            execRole(QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quoteIdent(group)));
        for (const DictionaryUser& user : dictionaryUsers()) {
            const QString password = dictionaryUserPassword(settings, user.name);
            // A rejected password throws before its role is created; roles made for earlier users
            // stay behind.
            if (!safeSecret(password))
                throw DataError(DataError::BadState, QStringLiteral("The password of the database user %1 is not usable.").arg(user.name));
            execRole(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3")
                         .arg(quoteIdent(user.name), password, quoteIdent(user.group)));
        }
    }
    // The dictionary rows are written only after every role exists, in one transaction.
    Transaction tx(m_c);
    ensureTable();
    for (const QString& group : dictionaryGroups())
        record(KindGroup, group, QString(), QString());
    for (const DictionaryUser& user : dictionaryUsers())
        record(KindUser, user.name, user.group, QString());
    tx.commit();
}

// Always records the grant row; the PostgreSQL GRANT is issued only when there is a table to grant
// on.
void DictionarySetup::grant(const QString& rights, const QString& table, const QString& group)
{
    record(KindGrant, group, table, rights);
    if (!postgres() || table.isEmpty())
        return;
    // PostgreSQL knows the data rights; altering and dropping stay with the schema's owner.
    QStringList sqlRights;
    // Keeps only the data rights: "Select, Update, Insert, Delete, Alter" becomes SELECT, UPDATE,
    // INSERT, DELETE, and a list of only Alter or Drop issues no GRANT at all.
    for (const QString& r : rights.split(u',', Qt::SkipEmptyParts)) {
        const QString right = r.trimmed().toUpper();
        if (right == u"SELECT" || right == u"UPDATE" || right == u"INSERT" || right == u"DELETE")
            sqlRights << right;
    }
    if (!sqlRights.isEmpty())
        m_c.engine().exec(QStringLiteral("GRANT %1 ON %2 TO %3")
                              .arg(sqlRights.join(QStringLiteral(", ")), table.toLower(), quoteIdent(group)));
}

void DictionarySetup::grantRights(const SchemaTables& schema)
{
    Transaction tx(m_c);
    ensureTable();
    if (postgres()) {
        // The schema the connection works in, so the usage and create rights land where the tables
        // are.
        const QString schemaName = TcpQuery::scalar(m_c, QStringLiteral("SELECT current_schema()")).toString();
        for (const QString& group : dictionaryGroups())
            m_c.engine().exec(QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(quoteIdent(schemaName), quoteIdent(group)));
        for (const QString& group : {ProgramGroup, QStringLiteral("Users")})
            m_c.engine().exec(QStringLiteral("GRANT CREATE ON SCHEMA %1 TO %2").arg(quoteIdent(schemaName), quoteIdent(group)));
    }
    // The fixed rights of the groups.
    record(KindGrant, ProgramGroup, QString(), QStringLiteral("Create View, Create Procedure, Create User, Create User Group, Create Table"));
    record(KindGrant, QStringLiteral("Users"), QString(), QStringLiteral("Create Table"));
    // KVPWD goes only to the Security group, and only when the table exists.
    if (m_c.hasTable(QStringLiteral("KVPWD")))
        grant(QStringLiteral("Select, Update, Insert, Delete"), QStringLiteral("KVPWD"), QStringLiteral("Security"));
    // Then every required table of the master list.
    for (const SchemaTable& t : schema) {
        // Free, optional or absent tables get no grants; for each other table the program group
        // gets everything and Users gets the table's own user rights, for example select and
        // update give "Select, Update".
        if (!t.required || t.freeTable || !m_c.hasTable(t.def.name))
            continue;
        grant(QStringLiteral("Select, Update, Insert, Delete, Alter"), t.def.name, ProgramGroup);
        QStringList rights;
        if (t.userRights.select) rights << QStringLiteral("Select");
        if (t.userRights.update) rights << QStringLiteral("Update");
        if (t.userRights.insert) rights << QStringLiteral("Insert");
        if (t.userRights.remove) rights << QStringLiteral("Delete");
        if (t.userRights.alter) rights << QStringLiteral("Alter");
        if (t.userRights.drop) rights << QStringLiteral("Drop");
        if (!rights.isEmpty())
            grant(rights.join(QStringLiteral(", ")), t.def.name, QStringLiteral("Users"));
    }
    tx.commit();
}

void DictionarySetup::setProperty(const QString& name, const QString& value)
{
    Transaction tx(m_c);
    ensureTable();
    // Deleting first keeps a single row per property name; in one transaction, a failed insert
    // leaves the old value in place.
    TcpQuery::exec(m_c, QStringLiteral("DELETE FROM KVDDR WHERE [Kind] = ? AND [Name] = ?"), {KindProperty, name});
    record(KindProperty, name, QString(), value);
    tx.commit();
}

// Returns an empty string when the dictionary does not exist yet.
QString DictionarySetup::property(const QString& name)
{
    if (!m_c.hasTable(tableName()))
        return {};
    return TcpQuery::scalar(m_c, QStringLiteral("SELECT [Value] FROM KVDDR WHERE [Kind] = ? AND [Name] = ?"),
                            {KindProperty, name})
        .toString();
}

// Pairs of Name and Target for one kind; for grants that is the group and the table.
QList<std::pair<QString, QString>> DictionarySetup::recorded(const QString& kind)
{
    QList<std::pair<QString, QString>> out;
    if (!m_c.hasTable(tableName()))
        return out;
    TcpQuery q(m_c);
    q.setSql(QStringLiteral("SELECT [Name], [Target] FROM KVDDR WHERE [Kind] = ?"));
    q.addParam(kind);
    for (q.open(); !q.eof(); q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}
