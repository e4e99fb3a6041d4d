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
    if (!m_c.hasTable(logTable))
        m_c.createTable(auditLogDef());
    if (m_c.kind() == EngineKind::Postgres) {
        m_c.engine().exec(QStringLiteral(R"SQL(
CREATE OR REPLACE FUNCTION tm_audit() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
  r record;
BEGIN
  IF TG_OP = 'INSERT' THEN r := NEW; ELSE r := OLD; END IF;
  IF coalesce(current_setting('tollmark.audit_off_' || lower(TG_TABLE_NAME), true), '') <> 'on' THEN
    INSERT INTO kvaudit ("Table Name", "Record ID", "Event", "Row Values", "User Code", "Date Time")
    VALUES (upper(TG_TABLE_NAME), r.rowid, TG_OP, row_to_json(r)::text,
            nullif(trim(coalesce(current_setting('tollmark.user', true), '')), ''), LOCALTIMESTAMP(3));
  END IF;
  IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;
  RETURN NEW;
END
$body$)SQL"));
    }
}

AuditTriggers::Trigger AuditTriggers::find(const QString& name)
{
    Trigger t;
    if (m_c.kind() == EngineKind::Sqlite) {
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
        m_c.engine().exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION tm_audit()")
                              .arg(quoteIdent(name), event, def.name.toLower()));
        return;
    }
    const QString row = event == u"INSERT" ? QStringLiteral("NEW") : QStringLiteral("OLD");
    QStringList pairs;
    for (const FieldDef& f : def.fields) {
        QString quotedName = f.name;
        quotedName.replace(u'\'', QLatin1String("''"));
        pairs << QStringLiteral("'%1', %2.%3").arg(quotedName, row, quoteIdent(f.name));
    }
    // json_object takes at most 127 arguments; wide tables are split and patched together.
    QStringList objects;
    for (qsizetype i = 0; i < pairs.size(); i += 60)
        objects << QStringLiteral("json_object(%1)").arg(pairs.mid(i, 60).join(QStringLiteral(", ")));
    QString values = objects.first();
    for (qsizetype i = 1; i < objects.size(); ++i)
        values = QStringLiteral("json_patch(%1, %2)").arg(values, objects[i]);
    m_c.engine().exec(QStringLiteral(
        "CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN tm_audit_on('%3') BEGIN "
        "INSERT INTO KVAUDIT (\"Table Name\", \"Record ID\", \"Event\", \"Row Values\", \"User Code\", \"Date Time\") "
        "VALUES ('%3', %4.rowid, '%2', %5, NULLIF(tm_user(), ''), strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')); END")
                          .arg(quoteIdent(name), event, def.name, row, values));
}

AuditTriggers::Report AuditTriggers::check()
{
    Report report;
    for (const Trigger& t : auditList()) {
        if (!m_c.hasTable(t.table))
            continue;
        const QString name = t.name();
        const Trigger found = find(name);
        bool exists = !found.table.isEmpty();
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
