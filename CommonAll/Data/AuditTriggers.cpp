/*
 * Keeps KVAUDIT and the audit triggers in place on either engine. check walks auditList and looks
 * each trigger up by name in the engine's catalogue. It drops a trigger that sits on the wrong
 * table or event and creates whatever is missing. create calls ensureLog first, so the log and its
 * guards exist before any trigger can write to it. On SQLite each trigger carries its own JSON of
 * the row; on PostgreSQL every trigger calls the one shared function tm_audit.
 */
#include "AuditTriggers.h"

#include "Connection.h"
#include "DataError.h"

namespace {
const char* const auditedTables[] = {
    "KVADD", "KVALL", "KVCC",  "KVSTR", "KVREC", "KVCON", "DQWAI", "DQAPP", "DQRPT",
    "KVBCO", "KVCCD", "KVCPD", "KVDIA", "KVECR", "KVINS", "KVMUL", "KVPHY", "KVRPH",
    "KVPLN", "KVPPR", "KVPRO", "DQRSN", "DQRM",  "KVCAS", "KVPAT", "KVDEP", "KVTRN",
};
const QString logTable = QStringLiteral("KVAUDIT");
} // namespace

QString AuditTriggers::Trigger::name() const
{
    // Example: the insert trigger of DQRPT is DQRPTInsert_Audit, while the update trigger of KVTRN
    // is KVTRNUPDATE_AUDIT.
    if (event == u"INSERT")
        return table + QStringLiteral("Insert_Audit");
    return table + event + QStringLiteral("_AUDIT");
}

QList<AuditTriggers::Trigger> AuditTriggers::auditList()
{
    QList<Trigger> list;
    for (const char* t : auditedTables) {
        list.append({QString::fromLatin1(t), QStringLiteral("UPDATE")});
        list.append({QString::fromLatin1(t), QStringLiteral("DELETE")});
    }
    // The 27 tables give 54 update and delete triggers; DQRPT alone also gets an insert trigger,
    // 55 in all.
    list.append({QStringLiteral("DQRPT"), QStringLiteral("INSERT")});
    return list;
}

TableDef AuditTriggers::auditLogDef()
{
    TableDef def;
    def.name = logTable;
    def.fields = {
        typedField(QStringLiteral("Audit ID"), FieldType::AutoInc),
        charField(QStringLiteral("Table Name"), 8),
        typedField(QStringLiteral("Record ID"), FieldType::Integer),
        charField(QStringLiteral("Event"), 6),
        typedField(QStringLiteral("Row Values"), FieldType::Memo),
        charField(QStringLiteral("User Code"), 10),
        typedField(QStringLiteral("Date Time"), FieldType::TimeStamp),
    };
    def.indexes = {
        IndexDef{QStringLiteral("PRIMARY"), QStringLiteral("Audit ID"), true, false},
        IndexDef{QStringLiteral("BY TABLE"), QStringLiteral("UPPER(Table Name);Record ID"), false, false},
    };
    return def;
}

void AuditTriggers::ensureLog()
{
    // Each statement below can be repeated: IF NOT EXISTS, CREATE OR REPLACE and the catalogue
    // test in the DO block let check call ensureLog on every run without error.
    if (!m_c.hasTable(logTable))
        m_c.createTable(auditLogDef());
    if (m_c.kind() == EngineKind::Sqlite) {
        // On SQLite the guard only refuses updates and deletes of log rows; inserts are not
        // checked.
        m_c.engine().exec(QStringLiteral(
            "CREATE TRIGGER IF NOT EXISTS KVAUDIT_APPEND_ONLY_U BEFORE UPDATE ON KVAUDIT "
            "BEGIN SELECT RAISE(ABORT, 'The audit log cannot be changed.'); END; "
            "CREATE TRIGGER IF NOT EXISTS KVAUDIT_APPEND_ONLY_D BEFORE DELETE ON KVAUDIT "
            "BEGIN SELECT RAISE(ABORT, 'The audit log cannot be changed.'); END;"));
        return;
    }
    // On PostgreSQL, tm_audit logs a change unless the session setting tollmark.audit_off_<table>
    // holds the ID of an OFF row for that table whose Row Values equal tm_audit_session.
    // tm_audit_guard refuses changes to the log and passes inserts made from inside a trigger. It
    // fills switch rows from the server, then arms or clears the setting for the rest of the
    // session. Example: a setting of 42 silences the table only when row 42 is such an OFF row of
    // this session. The 18-digit cap keeps the bigint cast from overflowing.
    m_c.engine().exec(QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION tm_audit_session() RETURNS text LANGUAGE sql STABLE AS $body$
  SELECT format('process %s since %s as %s from %s', pid, backend_start, usename, coalesce(host(client_addr), 'local'))
  FROM pg_stat_activity WHERE pid = pg_backend_pid()
$body$;
CREATE OR REPLACE FUNCTION tm_audit() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
  r record;
  switch text;
BEGIN
  IF TG_OP = 'INSERT' THEN r := NEW; ELSE r := OLD; END IF;
  switch := coalesce(current_setting('tollmark.audit_off_' || lower(TG_TABLE_NAME), true), '');
  -- Silent only under a switch row this very session wrote; a value set by hand is ignored.
  IF switch !~ '^[0-9]{1,18}$' OR NOT EXISTS (
       SELECT 1 FROM kvaudit a WHERE a."Audit ID" = switch::bigint AND a."Event" = 'OFF'
         AND a."Table Name" = upper(TG_TABLE_NAME) AND a."Row Values" = tm_audit_session()) THEN
    INSERT INTO kvaudit ("Table Name", "Record ID", "Event", "Row Values", "User Code", "Date Time")
    VALUES (upper(TG_TABLE_NAME), r.rowid, TG_OP, row_to_json(r)::text,
            nullif(trim(coalesce(current_setting('tollmark.user', true), '')), ''), LOCALTIMESTAMP(3));
  END IF;
  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
  RETURN NEW;
END
$body$;
CREATE OR REPLACE FUNCTION tm_audit_guard() RETURNS trigger LANGUAGE plpgsql AS $body$
BEGIN
  IF TG_OP <> 'INSERT' THEN
    RAISE EXCEPTION 'The audit log cannot be changed.';
  END IF;
  IF pg_trigger_depth() > 1 THEN
    RETURN NEW;   -- written by an audit trigger
  END IF;
  IF NEW."Event" NOT IN ('OFF', 'ON') THEN
    RAISE EXCEPTION 'Audit rows are written by the audit triggers only.';
  END IF;
  -- A switch row states who switched, from the server's own knowledge, and arms the switch.
  NEW."Table Name" := upper(NEW."Table Name");
  NEW."Record ID" := NULL;
  NEW."Row Values" := tm_audit_session();
  NEW."User Code" := nullif(trim(coalesce(current_setting('tollmark.user', true), '')), '');
  NEW."Date Time" := LOCALTIMESTAMP(3);
  PERFORM set_config('tollmark.audit_off_' || lower(NEW."Table Name"),
                     CASE WHEN NEW."Event" = 'OFF' THEN NEW."Audit ID"::text ELSE '' END, false);
  RETURN NEW;
END
$body$;
DO $tm$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid
                 WHERE c.oid = 'kvaudit'::regclass AND t.tgname = 'kvaudit_guard') THEN
    CREATE TRIGGER kvaudit_guard BEFORE INSERT OR UPDATE OR DELETE ON kvaudit
      FOR EACH ROW EXECUTE FUNCTION tm_audit_guard();
    CREATE TRIGGER kvaudit_guard_truncate BEFORE TRUNCATE ON kvaudit
      FOR EACH STATEMENT EXECUTE FUNCTION tm_audit_guard();
  END IF;
END $tm$;
)SQL"));
}

void AuditTriggers::recordSwitch(Connection& c, const QString& table, bool enabled)
{
    if (!c.hasTable(logTable))
        return;
    // On PostgreSQL the guard replaces the user code and time bound here with the server's own, so
    // these values are what SQLite keeps.
    auto st = c.prepare(QStringLiteral(
        "INSERT INTO KVAUDIT ([Table Name], [Event], [User Code], [Date Time]) VALUES (?, ?, ?, ?)"));
    st->bind(0, table.toUpper());
    st->bind(1, enabled ? QStringLiteral("ON") : QStringLiteral("OFF"));
    // A blank user code is stored as null, as the triggers' NULLIF does.
    st->bind(2, c.userCode().trimmed().isEmpty() ? Value() : Value(c.userCode()));
    st->bind(3, c.stampNow());
    st->next();
}

AuditTriggers::Trigger AuditTriggers::find(const QString& name)
{
    Trigger t;
    if (m_c.kind() == EngineKind::Sqlite) {
        // SQLite has no event column for triggers, so the event is read from the stored CREATE
        // text; when several of the three words follow BEFORE, the last in the loop's order wins.
        auto st = m_c.prepare(QStringLiteral("SELECT tbl_name, sql FROM sqlite_master WHERE type = 'trigger' AND name = ?"));
        st->bind(0, name);
        if (st->next()) {
            t.table = st->value(0, FieldType::Char).toString().toUpper();
            const QString sql = st->value(1, FieldType::Memo).toString().toUpper();
            for (const char* e : {"UPDATE", "DELETE", "INSERT"})
                if (sql.contains(QStringLiteral("BEFORE ") + QLatin1String(e)))
                    t.event = QString::fromLatin1(e);
        }
    } else {
        auto st = m_c.prepare(QStringLiteral(
            "SELECT event_object_table, event_manipulation FROM information_schema.triggers "
            "WHERE trigger_schema = current_schema() AND trigger_name = ?"));
        st->bind(0, name);
        if (st->next()) {
            t.table = st->value(0, FieldType::Char).toString().toUpper();
            t.event = st->value(1, FieldType::Char).toString().toUpper();
        }
    }
    return t;
}

void AuditTriggers::drop(const QString& name, const QString& table)
{
    // A PostgreSQL trigger name belongs to a table, so its drop names the table, lower-cased as
    // create writes it.
    if (m_c.kind() == EngineKind::Sqlite)
        m_c.engine().exec(QStringLiteral("DROP TRIGGER %1").arg(quoteIdent(name)));
    else
        m_c.engine().exec(QStringLiteral("DROP TRIGGER %1 ON %2").arg(quoteIdent(name), table.toLower()));
}

void AuditTriggers::create(const QString& name, const QString& table, const QString& event)
{
    ensureLog();
    const TableDef& def = m_c.tableDef(table);
    if (m_c.kind() == EngineKind::Postgres) {
        // Every PostgreSQL trigger runs tm_audit, which reads the table and the event from the
        // trigger context at run time.
        m_c.engine().exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION tm_audit()")
                              .arg(quoteIdent(name), event, def.name.toLower()));
        return;
    }
    // An insert is logged with its new row; an update or delete with the row as it was before the
    // change.
    const QString row = event == u"INSERT" ? QStringLiteral("NEW") : QStringLiteral("OLD");
    QStringList pairs;
    for (const FieldDef& f : def.fields) {
        QString quotedName = f.name;
        // Single quotes are doubled because the field name goes into the trigger as an SQL string
        // literal, the JSON key.
        quotedName.replace(u'\'', QLatin1String("''"));
        pairs << QStringLiteral("'%1', %2.%3").arg(quotedName, row, quoteIdent(f.name));
    }
    // json_object takes at most 127 arguments; wide tables are split and patched together.
    QStringList objects;
    // Example: 130 fields make groups of 60, 60 and 10 pairs (120, 120 and 20 arguments), joined
    // as json_patch(json_patch(a, b), c).
    for (qsizetype i = 0; i < pairs.size(); i += 60)
        objects << QStringLiteral("json_object(%1)").arg(pairs.mid(i, 60).join(QStringLiteral(", ")));
    QString values = objects.first();
    for (qsizetype i = 1; i < objects.size(); ++i)
        values = QStringLiteral("json_patch(%1, %2)").arg(values, objects[i]);
    // The WHEN clause asks tm_audit_on, with the table's name, whether to log. QString::arg
    // replaces only numbered markers, so the %Y, %H, %M and %f of strftime reach SQLite unchanged,
    // and %f gives seconds with milliseconds.
    m_c.engine().exec(QStringLiteral(
        "CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN tm_audit_on('%3') BEGIN "
        "INSERT INTO KVAUDIT (\"Table Name\", \"Record ID\", \"Event\", \"Row Values\", \"User Code\", \"Date Time\") "
        "VALUES ('%3', %4.rowid, '%2', %5, NULLIF(tm_user(), ''), strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')); END")
                          .arg(quoteIdent(name), event, def.name, row, values));
}

AuditTriggers::Report AuditTriggers::check()
{
    Report report;
    // Practices made before the log was guarded get their guard here.
    if (m_c.hasTable(logTable))
        ensureLog();
    for (const Trigger& t : auditList()) {
        if (!m_c.hasTable(t.table))
            continue;
        const QString name = t.name();
        const Trigger found = find(name);
        bool exists = !found.table.isEmpty();
        // A misplaced trigger is dropped under the table it was found on, then created again on
        // the right one.
        if (exists && (found.table != t.table || found.event != t.event)) {
            drop(name, found.table);
            report.dropped << name;
            exists = false;
        }
        if (!exists) {
            create(name, t.table, t.event);
            report.created << name;
        }
    }
    return report;
}
