/*
 * Defines the statement list grid over KVSTA and turns a StatementFilter into a SQL condition with
 * its parameters for the list's cursor. Every filter change, including the Exclude Done toggle,
 * goes through setFilter(), so the expression and its parameters are always rebuilt together. The
 * Exclude Done choice is read from and written to the Statement Management dialog settings.
 */
#include "StatementList.h"

#include "Session.h"
#include "Settings.h"
#include "StatementStatus.h"

namespace {

const QString ManagementKey = QStringLiteral("Statement Management");
const QString ExcludeDoneValue = QStringLiteral("Exclude Done");

const auto computed = computedColumn;

QString text(const ListRow& row, const QString& field) { return row.value(field).toString().trimmed(); }

} // namespace

// The order matches the ops table in expression(), which is indexed by countOperator; "Not" is
// sent as "<>".
QStringList StatementFilter::countOperators()
{
    return {QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="), QStringLiteral("="),
            QStringLiteral("Not")};
}

// Each filter field that is set adds one clause and exactly one parameter, in the same order; an
// all-default filter except excludeDone gives an empty string. E.g. chart " 100 " with excludeDone
// gives "[Chart Number] = ? AND [Status] <> ?" with "100" and the Done code.
QString StatementFilter::expression(QList<Value>& params) const
{
    QStringList parts;
    const auto add = [&](const QString& part, const Value& value) {
        parts << part;
        params << value;
    };
    if (!chart.trimmed().isEmpty())
        add(QStringLiteral("[Chart Number] = ?"), chart.trimmed());
    if (created.isValid())
        add(QStringLiteral("[Date Created] = ?"), created);
    if (method != Method::All)
        add(QStringLiteral("[Billing Method] = ?"), method == Method::Paper ? QStringLiteral("P") : QStringLiteral("E"));
    // A status of 0 means any status; n selects code n - 1, e.g. 3 selects "2".
    if (status > 0)
        add(QStringLiteral("[Status] = ?"), QString::number(status - 1));
    if (excludeDone)
        add(QStringLiteral("[Status] <> ?"), StatementStatuses::code(StatementStatus::Done));
    // batch and submissionCount filter whenever they hold a value, so a batch of 0 still adds a
    // clause.
    if (batch)
        add(QStringLiteral("[Batch Number] = ?"), *batch);
    if (billingDate.isValid())
        add(QStringLiteral("[Last Billing Date] = ?"), billingDate);
    if (submissionCount) {
        static const char* const ops[] = {"<", "<=", ">", ">=", "=", "<>"};
        add(QStringLiteral("[Submission Count] %1 ?").arg(QLatin1String(ops[int(countOperator)])), *submissionCount);
    }
    return parts.join(QStringLiteral(" AND "));
}

QString StatementList::statusLabel(const QString& code)
{
    // The labels are indexed by the enum's integer value; an unrecognised code gives an empty
    // label.
    static const char* const labels[] = {"Hold", "Ready To Send", "Sent", "Failed", "Done", "Challenge"};
    const auto status = StatementStatuses::fromCode(code.trimmed());
    return status ? QString::fromLatin1(labels[int(*status)]) : QString();
}

QString StatementList::methodLabel(const QString& code)
{
    const QString c = code.trimmed();
    return c == u"P" ? QStringLiteral("Paper") : c == u"E" ? QStringLiteral("Electronic") : QString();
}

QString StatementList::typeLabel(const QString& code)
{
    const auto type = StatementTypes::fromCode(code.trimmed());
    if (!type)
        return {};
    return *type == StatementType::Remainder ? QStringLiteral("Remainder") : QStringLiteral("Standard");
}

ListDefinition StatementList::definition()
{
    ListDefinition d;
    d.table = QStringLiteral("KVSTA");
    d.window = QStringLiteral("TformStatementList");
    d.grid = QStringLiteral("grdStatements");
    d.keyField = QStringLiteral("Statement Number");
    d.sortRefusal = SortRefusal;
    // The computed columns turn the raw Status, Billing Method, Statement Type and Comment fields
    // into labels. Those four fields are listed as extraFields so the lambdas can read them from
    // each row.
    const QString status = QStringLiteral("Status"), method = QStringLiteral("Billing Method"),
                  type = QStringLiteral("Statement Type"), comment = QStringLiteral("Comment");
    d.columns = {
        computed(QStringLiteral("CommentMarker"), QString(), 18,
                 [comment](const ListRow& r) { return Value(text(r, comment).isEmpty() ? QString() : QStringLiteral("*")); }),
        listColumn(QStringLiteral("Statement Number"), QStringLiteral("Stmt #"), 70, QStringLiteral("PRIMARY")),
        listColumn(QStringLiteral("Chart Number"), QStringLiteral("Guarantor"), 80, QStringLiteral("IDXCHART")),
        listColumn(QStringLiteral("Phone Number"), QStringLiteral("Phone"), 100),
        computed(QStringLiteral("StatusLabel"), QStringLiteral("Status"), 95,
                 [status](const ListRow& r) { return Value(statusLabel(text(r, status))); }),
        listColumn(QStringLiteral("Initial Billing Date"), QStringLiteral("Initial Billing"), 90,
                   QStringLiteral("IDXINITIALBILLDATE")),
        listColumn(QStringLiteral("Batch Number"), QStringLiteral("Batch"), 60, QStringLiteral("IDXBATCH")),
        computed(QStringLiteral("MediaLabel"), QStringLiteral("Media"), 75,
                 [method](const ListRow& r) { return Value(methodLabel(text(r, method))); }),
        computed(QStringLiteral("TypeLabel"), QStringLiteral("Type"), 80,
                 [type](const ListRow& r) { return Value(typeLabel(text(r, type))); }),
        listColumn(QStringLiteral("Last Billing Date"), QStringLiteral("Last Billing"), 90, QStringLiteral("IDXBILLINGDATE"), false),
        listColumn(QStringLiteral("Second Billing Date"), QStringLiteral("Second Billing"), 90, QString(), false),
        listColumn(QStringLiteral("Submission Count"), QStringLiteral("Submissions"), 80, QStringLiteral("IDXSUBMISSIONCOUNT"),
                   false),
        listColumn(QStringLiteral("Date Created"), QStringLiteral("Created"), 85, QStringLiteral("IDXDATECREATED"), false),
        listColumn(QStringLiteral("Remainder Balance"), QStringLiteral("Remainder"), 85, QString(), false),
        listColumn(QStringLiteral("Next Statement Date"), QStringLiteral("Next Statement"), 90, QString(), false),
        listColumn(QStringLiteral("User Code"), QStringLiteral("User"), 70, QString(), false),
    };
    d.extraFields << status << method << type << comment;
    return d;
}

StatementList::StatementList(Session& session)
    : m_session(session), m_cursor(session.connection(), definition(), session.boxes())
{
    m_cursor.setPageSizes(PageSize, 0);
    // Runs the default filter through setFilter so the cursor gets its expression from the start.
    setFilter(m_filter);
}

void StatementList::setFilter(const StatementFilter& filter)
{
    m_filter = filter;
    QList<Value> params;
    const QString expression = m_filter.expression(params);
    m_cursor.setFilter(expression, params);
}

void StatementList::setExcludeDone(bool on)
{
    StatementFilter f = m_filter;
    f.excludeDone = on;
    setFilter(f);
}

void StatementList::loadDefaults(const Settings& settings)
{
    // A missing setting reads as "1", so Done statements are hidden until "0" has been saved.
    setExcludeDone(settings.readString(Settings::dialogKey(ManagementKey), ExcludeDoneValue, QStringLiteral("1"))
                   == QLatin1String("1"));
}

void StatementList::saveDefaults(Settings& settings) const
{
    settings.writeString(Settings::dialogKey(ManagementKey), ExcludeDoneValue,
                         m_filter.excludeDone ? QStringLiteral("1") : QStringLiteral("0"));
}

void StatementList::refresh() { m_cursor.seek(QString()); }
