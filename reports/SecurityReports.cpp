/*
 * Builds the three security reports from the KVLIO, KVPER and KVAUDIT tables. The login and audit
 * reports share a Filter, which becomes both WHERE conditions with bound parameters and the
 * criteria line printed under the title; their rows come through a SliceQuery and are mapped to
 * LoginLine or AuditLine. The *Lines functions gather every row into a list. The *Document
 * functions give the builder a factory that opens a new query each time rows are wanted, so rows
 * stream a slice at a time. A missing table gives an empty list, or a table showing its emptyText.
 */
#include "SecurityReports.h"

#include "Connection.h"
#include "Dates.h"
#include "PatientLedgerReport.h"
#include "ReportBuilder.h"
#include "ReportRows.h"
#include "Session.h"
#include "SliceQuery.h"

#include <memory>

using namespace Report;
using ReportRows::rightTrimmed;

namespace SecurityReports {

namespace {

// With only `to` set and user " ann ", the result is "the first entry to <to as MM/DD/YYYY>, user
// ANN"; with no criteria it is empty.
QString criteriaText(const Filter& f)
{
    QStringList parts;
    if (f.from.isValid() || f.to.isValid())
        parts << QStringLiteral("%1 to %2").arg(f.from.isValid() ? formatMmDdYyyy(f.from) : QStringLiteral("the first entry"),
                                               f.to.isValid() ? formatMmDdYyyy(f.to) : QStringLiteral("the last entry"));
    if (!f.table.trimmed().isEmpty())
        parts << QStringLiteral("table %1").arg(f.table.trimmed().toUpper());
    if (!f.user.trimmed().isEmpty())
        parts << QStringLiteral("user %1").arg(f.user.trimmed().toUpper());
    return parts.join(QStringLiteral(", "));
}

// The log rows in date order; each engine's row identity tells apart entries of the same moment
// (SQLite's own rowid, the identity column of every PostgreSQL table).
std::unique_ptr<SliceQuery> loginQuery(Connection& c, const Filter& f, int sliceRows)
{
    // [Date] is the first slice key, and SliceQuery needs keys that are never null, so rows
    // without a date are left out.
    QStringList where = {QStringLiteral("[Date] IS NOT NULL")};
    QList<Value> params;
    if (f.from.isValid()) {
        where << QStringLiteral("[Date] >= ?");
        params << f.from;
    }
    if (f.to.isValid()) {
        where << QStringLiteral("[Date] <= ?");
        params << f.to;
    }
    // Both sides are upper-cased, so the user match ignores case.
    if (!f.user.trimmed().isEmpty()) {
        where << QStringLiteral("UPPER([User]) = ?");
        params << f.user.trimmed().toUpper();
    }
    return std::make_unique<SliceQuery>(
        c,
        QStringList{QStringLiteral("[User]"), QStringLiteral("[In Out]"), QStringLiteral("[Date]"), QStringLiteral("[Time]"),
                    QStringLiteral("[Successful]"), QStringLiteral("[Note]")},
        QStringLiteral("KVLIO"), where.join(QStringLiteral(" AND ")), params,
        QStringList{QStringLiteral("[Date]"), QStringLiteral("rowid")}, QString(), sliceRows);
}

LoginLine loginLine(const SliceQuery& q)
{
    LoginLine l;
    // Indexes follow the column list of loginQuery: 0 user, 1 in/out, 2 date, 3 time, 4
    // successful, 5 note.
    l.user = rightTrimmed(q.value(0).toString());
    l.inOut = rightTrimmed(q.value(1).toString());
    l.date = q.value(2).toDate();
    l.time = q.value(3).toTime();
    l.successful = q.value(4).toBool();
    l.note = rightTrimmed(q.value(5).toString());
    return l;
}

std::unique_ptr<SliceQuery> auditQuery(Connection& c, const Filter& f, int sliceRows)
{
    QStringList where = {QStringLiteral("[Date Time] IS NOT NULL")};
    QList<Value> params;
    if (f.from.isValid()) {
        where << QStringLiteral("[Date Time] >= ?");
        // `from` becomes midnight at the start of its day. `to` becomes an exclusive bound at
        // midnight of the next day, so an entry at 23:59:59 on the `to` date is still included.
        params << QDateTime(f.from, QTime(0, 0));
    }
    if (f.to.isValid()) {
        where << QStringLiteral("[Date Time] < ?");
        params << QDateTime(f.to.addDays(1), QTime(0, 0));
    }
    if (!f.table.trimmed().isEmpty()) {
        where << QStringLiteral("UPPER([Table Name]) = ?");
        params << f.table.trimmed().toUpper();
    }
    if (!f.user.trimmed().isEmpty()) {
        where << QStringLiteral("UPPER([User Code]) = ?");
        params << f.user.trimmed().toUpper();
    }
    // [Audit ID] is the only key, so rows come in audit id order.
    return std::make_unique<SliceQuery>(
        c,
        QStringList{QStringLiteral("[Date Time]"), QStringLiteral("[Table Name]"), QStringLiteral("[Event]"),
                    QStringLiteral("[Record ID]"), QStringLiteral("[User Code]"), QStringLiteral("[Row Values]")},
        QStringLiteral("KVAUDIT"), where.join(QStringLiteral(" AND ")), params, QStringList{QStringLiteral("[Audit ID]")},
        QString(), sliceRows);
}

AuditLine auditLine(const SliceQuery& q)
{
    AuditLine l;
    l.when = q.value(0).toDateTime();
    l.table = rightTrimmed(q.value(1).toString());
    l.event = rightTrimmed(q.value(2).toString());
    l.record = q.value(3).toInt();
    l.user = rightTrimmed(q.value(4).toString());
    // Unlike the other text columns, the values are kept untrimmed.
    l.values = q.value(5).toString();
    return l;
}

} // namespace

QString loginTitle() { return QStringLiteral("Login/Logout Report"); }
QString permissionsTitle() { return QStringLiteral("Security Permissions Report"); }
QString auditTitle() { return QStringLiteral("Data Audit Report"); }

QList<LoginLine> loginLines(Session& session, const Filter& filter)
{
    QList<LoginLine> out;
    // Without the log table, no query is run and the list stays empty.
    if (!session.connection().hasTable(QStringLiteral("KVLIO")))
        return out;
    auto q = loginQuery(session.connection(), filter, SliceQuery::DefaultSliceRows);
    while (q->next())
        out << loginLine(*q);
    return out;
}

Document loginDocument(Session& session, const Filter& filter)
{
    ReportBuilder b(loginTitle());
    PatientLedgerReport::beginDocument(b, session, loginTitle(), criteriaText(filter));
    Connection* c = &session.connection();
    // The factory captures the connection pointer and a copy of the filter, so the session's
    // connection must outlive the document.
    const bool any = c->hasTable(QStringLiteral("KVLIO"));
    b.table()
        .column(QStringLiteral("Date"), ColumnType::Date, 1.2)
        .column(QStringLiteral("Time"), ColumnType::Text, 1.0)
        .column(QStringLiteral("User"), ColumnType::Text, 1.2)
        .column(QStringLiteral("In/Out"), ColumnType::Text, 0.8)
        .column(QStringLiteral("Successful"), ColumnType::Text, 1.0)
        .column(QStringLiteral("Note"), ColumnType::Text, 3.2)
        .rows([c, filter, any] {
            // The query goes into a shared_ptr because the lambda handed to PlainRows must be
            // copyable as a std::function, and a captured unique_ptr would make it move-only.
            std::shared_ptr<SliceQuery> q = any ? loginQuery(*c, filter, SliceQuery::DefaultSliceRows) : nullptr;
            return std::unique_ptr<RowCursor>(new ReportRows::PlainRows([q](QList<Cell>& cells) {
                // With no table, q is null, so the cursor ends at once and the empty text shows.
                if (!q || !q->next())
                    return false;
                const LoginLine l = loginLine(*q);
                // A null time prints as an empty cell rather than a formatted zero.
                cells = {l.date, l.time.isValid() ? l.time.toString(QStringLiteral("hh:mm:ss")) : QString(), l.user, l.inOut,
                         l.successful ? QStringLiteral("Yes") : QStringLiteral("No"), l.note};
                return true;
            }));
        })
        .emptyText(QStringLiteral("No login or logout was logged."));
    return b.build();
}

Document permissionsDocument(Session& session)
{
    ReportBuilder b(permissionsTitle());
    PatientLedgerReport::beginDocument(b, session, permissionsTitle(), QString());
    TableBuilder& t = b.table();
    t.column(QStringLiteral("Item"), ColumnType::Number, 0.7).column(QStringLiteral("Process"), ColumnType::Text, 4.0);
    for (int level = 1; level <= 5; ++level)
        t.column(QStringLiteral("Level %1").arg(level), ColumnType::Text, 0.8).align(Align::Center);
    Connection& c = session.connection();
    if (c.hasTable(QStringLiteral("KVPER"))) {
        // A few hundred rows: kept.
        Statement& st = c.cached(QStringLiteral(
            "SELECT [Window], [Item Number], [Process], [Level 1], [Level 2], [Level 3], [Level 4], [Level 5] FROM KVPER "
            "ORDER BY UPPER([Window]), [Item Number]"));
        st.reset();
        QString window;
        bool first = true;
        while (st.next()) {
            const QString w = rightTrimmed(st.value(0).toString());
            // Windows are compared upper-cased to match ORDER BY UPPER([Window]), so "Billing"
            // followed by "BILLING" stays in one group titled with the first spelling.
            if (first || w.toUpper() != window.toUpper())
                t.group(w.isEmpty() ? QStringLiteral("(no window)") : w);
            first = false;
            window = w;
            // The item number goes in as a double to fill the Number column.
            QList<Cell> cells = {double(st.value(1).toInt()), rightTrimmed(st.value(2).toString())};
            for (int level = 1; level <= 5; ++level)
                cells << (st.value(2 + level, FieldType::Logical).toBool() ? QStringLiteral("X") : QString());
            t.row(cells);
        }
        st.reset();
        t.groups(QStringLiteral("Window"), false);
    }
    t.emptyText(QStringLiteral("The practice has no permission table: every operation is allowed."));
    return b.build();
}

QList<AuditLine> auditLines(Session& session, const Filter& filter)
{
    QList<AuditLine> out;
    if (!session.connection().hasTable(QStringLiteral("KVAUDIT")))
        return out;
    auto q = auditQuery(session.connection(), filter, SliceQuery::DefaultSliceRows);
    while (q->next())
        out << auditLine(*q);
    return out;
}

Document auditDocument(Session& session, const Filter& filter)
{
    ReportBuilder b(auditTitle());
    // Landscape leaves room for the wide Values column.
    b.orientation(Orientation::Landscape);
    PatientLedgerReport::beginDocument(b, session, auditTitle(), criteriaText(filter));
    Connection* c = &session.connection();
    const bool any = c->hasTable(QStringLiteral("KVAUDIT"));
    b.table()
        .column(QStringLiteral("Date and Time"), ColumnType::Text, 1.7)
        .column(QStringLiteral("Table"), ColumnType::Text, 0.9)
        .column(QStringLiteral("Event"), ColumnType::Text, 0.8)
        .column(QStringLiteral("Record"), ColumnType::Number, 0.8)
        .column(QStringLiteral("User"), ColumnType::Text, 1.0)
        .column(QStringLiteral("Values"), ColumnType::Text, 7.0)
        .rows([c, filter, any] {
            std::shared_ptr<SliceQuery> q = any ? auditQuery(*c, filter, SliceQuery::DefaultSliceRows) : nullptr;
            return std::unique_ptr<RowCursor>(new ReportRows::PlainRows([q](QList<Cell>& cells) {
                if (!q || !q->next())
                    return false;
                const AuditLine l = auditLine(*q);
                // The time stamp is printed as text, not through a Date column.
                cells = {l.when.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss")), l.table, l.event,
                         l.record ? Cell(double(l.record)) : Cell(), l.user, l.values};
                return true;
            }));
        })
        .role(FontRole::Small)
        .emptyText(QStringLiteral("No change was audited."));
    return b.build();
}

} // namespace SecurityReports
