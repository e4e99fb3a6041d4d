/*
 * Holds the collection list window's logic over a ListCursor on KVWRK. WorkListFilter::expression
 * turns the filter choices into a parameterized AND expression. applyFilter hands that expression
 * to the cursor, adding the logged-in user's restriction when the OwnItemsOnly practice setting is
 * on. definition() lists the columns, their sort indexes and two computed columns that show status
 * and type codes as names, which is why those codes are fetched as extra fields. The chosen sort
 * is stored in and read back from settings, and a flag allows only one tickler dialog at a time.
 */
#include "WorkList.h"

#include "Connection.h"
#include "MessageBoxes.h"
#include "PracticeSettings.h"
#include "RowQueries.h"
#include "RangeConditions.h"
#include "Session.h"
#include "Settings.h"

namespace {

// Wraps listColumn for UTF-8 literals. An empty sortIndex leaves the column unsortable, which
// loadSort checks for.
ListColumn column(const char* field, const char* caption, int width, const char* sortIndex = "", bool shown = true,
                  ListFormat format = ListFormat::Auto)
{
    ListColumn c = listColumn(QString::fromUtf8(field), QString::fromUtf8(caption), width, QString::fromUtf8(sortIndex), shown);
    c.format = format;
    return c;
}

// A computed column takes its value from f for each row and is always shown as text.
ListColumn computed(const QString& name, const QString& caption, int width, std::function<Value(const ListRow&)> f)
{
    ListColumn c = listColumn(name, caption, width);
    c.compute = std::move(f);
    c.format = ListFormat::Text;
    return c;
}

using RangeConditions::upperText;
const auto range = RangeConditions::add;

} // namespace

// Each condition appends its parameters in the same order as its question marks, so params must
// line up with the returned text. When no condition applies, the result is an empty string.
QString WorkListFilter::expression(QList<Value>& params, const QString& ownUser) const
{
    QStringList parts;
    if (!showAll)
        range(parts, params, QStringLiteral("[Follow Up Date]"), from, to);
    const QString deleted = CollectionItemStatuses::code(CollectionItemStatus::Deleted);
    if (deletedOnly) {
        parts << QStringLiteral("[Status] = ?");
        params << deleted;
    }
    if (excludeDeleted) {
        parts << QStringLiteral("[Status] <> ?");
        params << deleted;
    }
    // User codes are compared trimmed and uppercased on both sides, so "ab " matches a stored
    // "AB".
    if (!ownUser.isEmpty()) {
        parts << QStringLiteral("UPPER([User ID]) = ?");
        params << ownUser.trimmed().toUpper();
    }
    if (selectedUsers) {
        QStringList any;
        for (const QString& u : users) {
            any << QStringLiteral("UPPER([User ID]) = ?");
            params << u.trimmed().toUpper();
        }
        // Selected Users with nobody chosen shows nothing rather than everything.
        parts << (any.isEmpty() ? QStringLiteral("1 = 0") : QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }
    // Patient bounds go through upperText so that they compare against UPPER([Patient]).
    range(parts, params, QStringLiteral("UPPER([Patient])"), upperText(patientFrom), upperText(patientTo));
    range(parts, params, QStringLiteral("[Date Resolved]"), resolvedFrom, resolvedTo);
    range(parts, params, QStringLiteral("[Date Created]"), createdFrom, createdTo);
    if (type) {
        parts << QStringLiteral("[Responsible Type] = ?");
        params << ResponsibleTypes::code(*type);
    }
    if (!responsibleParty.trimmed().isEmpty()) {
        parts << QStringLiteral("UPPER([Responsible Party]) = ?");
        params << responsibleParty.trimmed().toUpper();
    }
    if (status) {
        parts << QStringLiteral("[Status] = ?");
        params << CollectionItemStatuses::code(*status);
    }
    return parts.join(QStringLiteral(" AND "));
}

QString WorkList::statusName(const QString& code)
{
    const auto s = CollectionItemStatuses::fromCode(code.trimmed());
    return s ? CollectionItemStatuses::name(*s) : QString();
}

QString WorkList::typeName(const QString& code)
{
    const auto t = ResponsibleTypes::fromCode(code.trimmed());
    if (!t)
        return {};
    // Any valid code other than Patient is shown as "Insurance".
    return *t == ResponsibleType::Patient ? QStringLiteral("Patient") : QStringLiteral("Insurance");
}

QString WorkList::claimNotFound(std::int64_t claim)
{
    return QStringLiteral("Cannot locate claim number %1.").arg(claim);
}

QString WorkList::statementNotFound(std::int64_t statement)
{
    return QStringLiteral("Cannot locate statement number %1.").arg(statement);
}

bool WorkList::practiceSetting(Connection& c, int id) { return PracticeSettings::flag(c, id); }

ListDefinition WorkList::definition()
{
    ListDefinition d;
    d.table = QStringLiteral("KVWRK");
    d.window = QStringLiteral("TformWorkList");
    d.grid = QStringLiteral("grdWorkList");
    d.keyField = QStringLiteral("Item Number");
    d.defaultIndex = QStringLiteral("IDXFOLLOWUP");
    d.sortRefusal = SortRefusal;
    d.columns = {
        column("Follow Up Date", "Follow Up", 80, "IDXFOLLOWUP"),
        column("Item Number", "Item", 55, "PRIMARY"),
        computed(QStringLiteral("StatusName"), QStringLiteral("Status"), 70,
                 [](const ListRow& r) { return Value(statusName(r.value(QStringLiteral("Status")).toString())); }),
        computed(QStringLiteral("TypeName"), QStringLiteral("Type"), 70,
                 [](const ListRow& r) { return Value(typeName(r.value(QStringLiteral("Responsible Type")).toString())); }),
        column("Responsible Party", "Responsible", 80),
        column("Guarantor", "Guarantor", 75),
        column("Patient", "Patient", 75, "IDXPATIENT"),
        column("User ID", "Assigned To", 80, "IDXUSERFOLLOWUP"),
        column("Balance", "Balance", 80, "", true, ListFormat::Money),
        column("Insurance_Estimate", "Ins. Estimate", 85, "", true, ListFormat::Money),
        column("Claim", "Claim", 60, "IDXCLAIM"),
        column("Statement_Number", "Statement", 65, "IDXSTATEMENT"),
        column("Carrier", "Carrier", 55),
        column("Date Created", "Created", 80),
        column("Date Resolved", "Resolved", 80, "", false),
        column("Date Deleted", "Deleted", 80, "", false),
        column("Claim_Total", "Claim Total", 80, "", false, ListFormat::Money),
        column("Group Number", "Group Number", 90, "", false),
        column("Policy Number", "Policy Number", 90, "", false),
        column("Modified By", "Modified By", 75, "", false),
    };
    // The computed Status and Type columns read these raw codes, so they are fetched even though
    // no column shows them directly.
    d.extraFields << QStringLiteral("Status") << QStringLiteral("Responsible Type");
    return d;
}

WorkList::WorkList(Session& session)
    : m_session(session), m_cursor(session.connection(), definition(), session.boxes())
{
    // The cursor's filter is applied only after its page size and default index are set.
    m_cursor.setPageSizes(PageSize, 0);
    m_cursor.setIndex(definition().defaultIndex);
    applyFilter();
}

void WorkList::setFilter(const WorkListFilter& filter)
{
    m_filter = filter;
    applyFilter();
}

// The practice setting is read anew each time the filter is applied. Without a logged-in user, the
// list is never restricted.
bool WorkList::ownItemsOnly()
{
    return !m_session.userCode().isEmpty() && practiceSetting(m_session.connection(), OwnItemsOnlySetting);
}

void WorkList::applyFilter()
{
    QList<Value> params;
    const QString text = m_filter.expression(params, ownItemsOnly() ? m_session.userCode() : QString());
    m_cursor.setFilter(text, params);
}

// The filter is reapplied before seeking, so a filter set with setFilter takes effect here.
void WorkList::refresh()
{
    applyFilter();
    m_cursor.seek(QString());
}

bool WorkList::sortBy(const QString& field, int currentRow)
{
    if (!m_cursor.sortBy(field, currentRow))
        return false;
    rememberSort();
    return true;
}

// An empty sort field is not written, so a previously stored field survives.
void WorkList::rememberSort()
{
    if (!m_cursor.sortField().isEmpty())
        m_session.settings().writeString(Settings::windowKey(SortKey), QStringLiteral("SortField"), m_cursor.sortField());
}

// A stored field that is no longer a column, or that has no sort index, is ignored, and the
// default order stays.
void WorkList::loadSort()
{
    const QString field = m_session.settings().readString(Settings::windowKey(SortKey), QStringLiteral("SortField"));
    const ListColumn* c = field.isEmpty() ? nullptr : m_cursor.definition().column(field);
    if (c && !c->sortIndex.isEmpty())
        m_cursor.sortBy(field);
}

// The flag stays set until endTickler(). A second caller gets the busy message and false.
bool WorkList::beginTickler()
{
    if (m_ticklerOpen) {
        m_session.boxes().inform(TicklerBusy);
        return false;
    }
    m_ticklerOpen = true;
    return true;
}

// Claim 0 is never looked up and is reported as not found.
bool WorkList::claimExists(std::int64_t claim)
{
    if (claim != 0 && RowQueries::selectOne(m_session.connection(),
                                            QStringLiteral("SELECT [Claim Number] FROM KVCLA WHERE [Claim Number] = ?"), {claim}))
        return true;
    m_session.boxes().inform(claimNotFound(claim));
    return false;
}

bool WorkList::statementExists(std::int64_t statement)
{
    if (statement != 0
        && RowQueries::selectOne(m_session.connection(),
                                 QStringLiteral("SELECT [Statement Number] FROM KVSTA WHERE [Statement Number] = ?"), {statement}))
        return true;
    m_session.boxes().inform(statementNotFound(statement));
    return false;
}

// A selection takes precedence over the current row. An out-of-range currentRow, such as -1, gives
// an empty list.
QList<std::int64_t> WorkList::selectedItems(int currentRow)
{
    QList<std::int64_t> items;
    if (m_cursor.hasSelection()) {
        for (const QString& key : m_cursor.selectedKeys())
            items << key.toLongLong();
    } else if (currentRow >= 0 && currentRow < m_cursor.rowCount()) {
        items << m_cursor.row(currentRow).key.toLongLong();
    }
    return items;
}

// The whole list is selected to collect its keys, and the selection is then cleared, which drops
// any selection the user had made.
QList<std::int64_t> WorkList::allItems()
{
    m_cursor.selectAll();
    QList<std::int64_t> items;
    for (const QString& key : m_cursor.selectedKeys())
        items << key.toLongLong();
    m_cursor.clearSelection();
    return items;
}
