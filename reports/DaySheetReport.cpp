/*
 * Lists the transactions posted between two dates as a patient, procedure or payment day sheet.
 * query builds the FROM, WHERE and parameters that both Cursor and totals use, so the lines and
 * the totals always cover the same rows. Cursor reads the lines in slices through SliceQuery and
 * fills one Line at a time. document lays out a grouped table of lines and a small totals table.
 * Both tables are lambdas that open their own queries when an output asks for rows.
 */
#include "DaySheetReport.h"

#include "Connection.h"
#include "Dates.h"
#include "PatientLedgerReport.h"
#include "ReportBuilder.h"
#include "ReportRows.h"
#include "RowQueries.h"
#include "Session.h"
#include "SliceQuery.h"
#include "TransactionTypes.h"

using namespace Report;
using ReportRows::rightTrimmed;

namespace {

// What a day sheet groups its lines by, as the transaction indexes have it.
QString groupKey(Connection& c, DaySheetReport::Kind kind)
{
    // Only a patient sheet groups by chart number; procedure and payment sheets both group by
    // procedure code.
    return SliceQuery::key(c, QStringLiteral("KVTRN"),
                           kind == DaySheetReport::Kind::Patient ? QStringLiteral("Chart Number") : QStringLiteral("Procedure Code"),
                           true, QStringLiteral("t"));
}

QString dateKey(Connection& c)
{
    return SliceQuery::key(c, QStringLiteral("KVTRN"), QStringLiteral("Date From"), false, QStringLiteral("t"));
}

} // namespace

DaySheetReport::DaySheetReport(Session& session, Kind kind, const Criteria& criteria)
    : m_session(session), m_kind(kind), m_criteria(criteria)
{
    // Without dates the sheet covers the program date alone: to defaults to from.
    if (!m_criteria.from.isValid())
        m_criteria.from = session.programDate();
    if (!m_criteria.to.isValid())
        m_criteria.to = m_criteria.from;
}

QString DaySheetReport::title(Kind kind)
{
    switch (kind) {
    case Kind::Patient:
        return QStringLiteral("Patient Day Sheet");
    case Kind::Procedure:
        return QStringLiteral("Procedure Day Sheet");
    case Kind::Payment:
        return QStringLiteral("Payment Day Sheet");
    }
    return {};
}

DaySheetReport::Query DaySheetReport::query(Connection& c, Kind kind, const Criteria& criteria, const QString& user)
{
    Query q;
    // The left join keeps transactions whose chart has no patient row; their name columns come
    // back empty.
    q.from = QStringLiteral("KVTRN t LEFT JOIN KVPAT p ON %1 = %2")
                 .arg(SliceQuery::key(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true, QStringLiteral("p")),
                      SliceQuery::key(c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number"), true, QStringLiteral("t")));
    // The date range includes both ends.
    q.where = QStringLiteral("%1 >= ? AND %1 <= ?").arg(dateKey(c));
    q.params = {Value(criteria.from), Value(criteria.to)};
    // A patient sheet has no type filter. A payment sheet also takes take-backs, matching totals
    // and the practice totals.
    if (kind == Kind::Procedure)
        q.where += QStringLiteral(" AND ") + TransactionTypes::sqlCharge(QStringLiteral("t.[Transaction Type]"));
    else if (kind == Kind::Payment)
        q.where += QStringLiteral(" AND (%1 OR %2)")
                       .arg(TransactionTypes::sqlPayment(QStringLiteral("t.[Transaction Type]")),
                            TransactionTypes::sql(TransactionTypes::Class::TakeBack, QStringLiteral("t.[Transaction Type]")));
    if (criteria.currentUserOnly) {
        // Both sides are compared in upper case, and the user code is trimmed first.
        q.where += QStringLiteral(" AND UPPER(t.[User Code]) = ?");
        q.params << user.trimmed().toUpper();
    }
    return q;
}

DaySheetReport::Cursor::Cursor(Connection& c, Kind kind, const Criteria& criteria, const QString& user, int sliceRows)
    : m_kind(kind)
{
    const Query q = query(c, kind, criteria, user);
    // next reads these columns by position 0 to 9; the last is the amount as integer ticks.
    const QStringList select = {
        QStringLiteral("t.[Chart Number]"),  QStringLiteral("p.[Last Name]"),        QStringLiteral("p.[First Name]"),
        QStringLiteral("t.[Date From]"),     QStringLiteral("t.[Entry Number]"),     QStringLiteral("t.[Transaction Type]"),
        QStringLiteral("t.[Procedure Code]"), QStringLiteral("t.[Description]"),     QStringLiteral("t.[Attending Provider]"),
        moneyTicksSql(c.kind(), QStringLiteral("COALESCE(t.[Amount], 0)")),
    };
    // The keys handed to SliceQuery: the group key first, then the date of service, then the entry
    // number.
    const QStringList keys = {groupKey(c, kind), dateKey(c), QStringLiteral("t.[Entry Number]")};
    m_query = std::make_unique<SliceQuery>(c, select, q.from, q.where, q.params, keys, QString(), sliceRows);
}

DaySheetReport::Cursor::~Cursor() = default;

bool DaySheetReport::Cursor::next(Line& line)
{
    if (!m_query->next())
        return false;
    const SliceQuery& q = *m_query;
    line.chart = rightTrimmed(q.value(0).toString());
    const QString last = rightTrimmed(q.value(1).toString()), first = rightTrimmed(q.value(2).toString());
    line.name = ReportRows::personName(last, first);
    line.date = q.value(3).toDate();
    line.entry = q.value(4).toInt();
    line.type = rightTrimmed(q.value(5).toString());
    line.code = rightTrimmed(q.value(6).toString());
    line.description = rightTrimmed(q.value(7).toString());
    line.provider = rightTrimmed(q.value(8).toString());
    line.amount = Currency::fromRaw(q.value(9).toInt());
    // groupName is set only on patient sheets; other kinds group by code alone.
    if (m_kind == Kind::Patient) {
        line.group = line.chart;
        line.groupName = line.name;
    } else {
        line.group = line.code;
    }
    return true;
}

std::unique_ptr<DaySheetReport::Cursor> DaySheetReport::lines(int sliceRows) const
{
    return std::make_unique<Cursor>(m_session.connection(), m_kind, m_criteria, m_session.userCode(), sliceRows);
}

QList<DaySheetReport::KindTotal> DaySheetReport::totals() const
{
    Connection& c = m_session.connection();
    const Query q = query(c, m_kind, m_criteria, m_session.userCode());
    const QString type = QStringLiteral("t.[Transaction Type]");
    // Each kind adds a count column and an amount column, so kind i is read at columns 2i and
    // 2i+1.
    const QString ticks = moneyTicksSql(c.kind(), QStringLiteral("COALESCE(t.[Amount], 0)"));
    const struct {
        const char* label;
        QString condition;
    } kinds[] = {
        {"Charges", TransactionTypes::sqlCharge(type)},
        // As the practice totals count them: a take-back returns a payment.
        {"Payments", QStringLiteral("(%1 OR %2)").arg(TransactionTypes::sqlPayment(type),
                                                      TransactionTypes::sql(TransactionTypes::Class::TakeBack, type))},
        {"Adjustments", QStringLiteral("(%1 AND %2 <> 'V' AND %2 <> 'Y')")
                            .arg(TransactionTypes::sql(TransactionTypes::Class::RemovableAdjustment, type), type)},
    };
    QStringList columns;
    QString known;
    for (const auto& k : kinds) {
        columns << QStringLiteral("SUM(CASE WHEN %1 THEN 1 ELSE 0 END), SUM(CASE WHEN %1 THEN %2 ELSE 0 END)").arg(k.condition, ticks);
        known += (known.isEmpty() ? QString() : QStringLiteral(" OR ")) + k.condition;
    }
    // Comments and letters outside the classes, so that the kinds add up to every line.
    columns << QStringLiteral("SUM(CASE WHEN %1 THEN 0 ELSE 1 END), SUM(CASE WHEN %1 THEN 0 ELSE %2 END)").arg(QStringLiteral("(%1)").arg(known), ticks);
    Statement& st = c.cached(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns.join(QStringLiteral(", ")), q.from, q.where));
    st.reset();
    for (int p = 0; p < q.params.size(); ++p)
        st.bind(p, q.params[p]);
    QList<KindTotal> out;
    const char* labels[] = {"Charges", "Payments", "Adjustments", "Other"};
    // Without a result row the list is empty rather than four zero totals.
    if (st.next())
        for (int i = 0; i < 4; ++i)
            out.append({QLatin1String(labels[i]), st.value(2 * i, FieldType::Integer).toInt(),
                        Currency::fromRaw(st.value(2 * i + 1, FieldType::Integer).toInt())});
    st.reset();
    return out;
}

Document DaySheetReport::document(int sliceRows) const
{
    ReportBuilder b(title());
    QString range = formatMmDdYyyy(m_criteria.from);
    if (m_criteria.to != m_criteria.from)
        range += QStringLiteral(" to ") + formatMmDdYyyy(m_criteria.to);
    if (m_criteria.currentUserOnly)
        range += QStringLiteral(", entered by ") + m_session.userCode();
    PatientLedgerReport::beginDocument(b, m_session, title(), QStringLiteral("Dates of service ") + range);
    TableBuilder& t = b.table();
    t.column(QStringLiteral("Date"), ColumnType::Date, 1.2).column(QStringLiteral("Entry"), ColumnType::Number, 0.8);
    if (m_kind == Kind::Patient)
        t.column(QStringLiteral("Type"), ColumnType::Text, 1.9).column(QStringLiteral("Code"), ColumnType::Text, 1.0);
    else
        t.column(QStringLiteral("Chart"), ColumnType::Text, 1.0).column(QStringLiteral("Patient"), ColumnType::Text, 1.9);
    t.column(QStringLiteral("Description"), ColumnType::Text, 2.4)
        .column(QStringLiteral("Provider"), ColumnType::Text, 0.9)
        .column(QStringLiteral("Amount"), ColumnType::Money, 1.2, true);
    // The lambda captures the connection pointer and copies of the criteria, not this, and builds
    // a new Cursor each time rows are requested.
    Connection* c = &m_session.connection();
    const Kind kind = m_kind;
    const Criteria criteria = m_criteria;
    const QString user = m_session.userCode();
    t.rows([c, kind, criteria, user, sliceRows] {
         // The cursor is held by a shared_ptr so the row callback that captures it can still be
         // copied.
         std::shared_ptr<Cursor> lines = std::make_unique<Cursor>(*c, kind, criteria, user, sliceRows);
         return std::unique_ptr<RowCursor>(new ReportRows::GroupedRows([lines, kind](ReportRows::GroupedRows::Row& row) {
             Line line;
             if (!lines->next(line))
                 return false;
             const QString typeText = TransactionTypes::text(line.type);
             if (kind == Kind::Patient)
                 row.cells = {line.date, double(line.entry), typeText.isEmpty() ? line.type : typeText, line.code,
                              line.description, line.provider, line.amount};
             else
                 row.cells = {line.date, double(line.entry), line.chart, line.name, line.description, line.provider, line.amount};
             // Group keys are upper-cased so that case differences do not split a group; titles
             // keep the original text, and a blank procedure code gets "(no code)".
             row.group = line.group.toUpper();
             row.title = kind == Kind::Patient ? line.group + QStringLiteral("  ") + line.groupName
                                               : (line.group.isEmpty() ? QStringLiteral("(no code)") : line.group);
             return true;
         }));
     })
        .groups(kind == Kind::Patient ? QStringLiteral("Patient") : QStringLiteral("Code"), true,
                kind == Kind::Patient ? QStringLiteral("Patient Total") : QStringLiteral("Code Total"))
        .totals(QStringLiteral("Day Sheet Total"))
        .emptyText(QStringLiteral("Nothing was posted on these dates."));

    b.spacer(4);
    TableBuilder& s = b.table();
    s.column(QStringLiteral("Totals"), ColumnType::Text, 2.0)
        .column(QStringLiteral("Lines"), ColumnType::Number, 1.0)
        .column(QStringLiteral("Amount"), ColumnType::Money, 1.4);
    Session* session = &m_session;
    s.rows([session, kind, criteria] {
        QList<TableItem> items;
        Currency net;
        std::int64_t count = 0;
        // The totals are queried again at layout time through a fresh report with the same
        // criteria.
        for (const KindTotal& k : DaySheetReport(*session, kind, criteria).totals()) {
            net += k.amount;
            count += k.count;
            // The Other row is shown only when it has lines; with none it adds nothing to Net.
            if (k.count == 0 && k.label == u"Other")
                continue;
            TableItem row;
            row.cells = {QStringLiteral("Total ") + k.label, double(k.count), k.amount};
            items << row;
        }
        TableItem row;
        row.cells = {QStringLiteral("Net"), double(count), net};
        items << row;
        return std::unique_ptr<RowCursor>(new ListCursor(std::make_shared<const QList<TableItem>>(items)));
    });
    return b.build();
}
