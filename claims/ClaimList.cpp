/*
 * Supplies the claim list window's rules. ClaimFilter::expression turns the set conditions into a
 * WHERE text whose "?" markers match the values it appends, in the same order. definition lays out
 * the grid for claims or estimate claims, with computed status and medium columns for each payer
 * position. ClaimList holds the cursor and the filter: every filter change rebuilds the expression
 * and hands it to the cursor, and Exclude Done and the sort are read from and written to the
 * user's settings.
 */
#include "ClaimList.h"

#include "ClaimBilling.h"
#include "ClaimStatus.h"
#include "Session.h"
#include "Settings.h"

#include <functional>

namespace {

// Value names under the "Claim Management" dialog key; loadDefaults and saveDefaults must use the
// same ones.
const QString ManagementKey = QStringLiteral("Claim Management");
const QString ExcludeDoneValue = QStringLiteral("Exclude Done");
const QString OrderByValue = QStringLiteral("ClaimOrderBy");
const QString ReverseValue = QStringLiteral("ClaimReverseOrderby");

// Shorthand for literal columns: by default it has no sort index and is shown.
ListColumn column(const char* field, const char* caption, int width, const char* sortIndex = "", bool shown = true)
{
    return listColumn(QString::fromUtf8(field), QString::fromUtf8(caption), width, QString::fromUtf8(sortIndex), shown);
}

const auto computed = computedColumn;

// Grid values are trimmed, so padded codes such as a blank status still compare as empty.
QString text(const ListRow& row, const QString& field) { return row.value(field).toString().trimmed(); }

} // namespace

// Each condition appends its value at the moment it adds its "?", which keeps params aligned with
// the markers. With position 0 and carrier "abc", the part is "([Insurance Carrier 1] = ? OR
// [Insurance Carrier 2] = ? OR [Insurance Carrier 3] = ?)" with "ABC" three times; with position 2
// it is just "[Insurance Carrier 2] = ?".
QString ClaimFilter::expression(QList<Value>& params) const
{
    QStringList parts;
    if (!chart.trimmed().isEmpty()) {
        parts << QStringLiteral("[Chart Number] = ?");
        params << chart.trimmed().toUpper();
    }
    if (created.isValid()) {
        parts << QStringLiteral("[Date Created] = ?");
        params << created;
    }
    // One condition over the positions in scope: any of them (All), or the one chosen.
    const auto anyPosition = [&](const std::function<QString(int)>& column, const QString& op, const Value& value) {
        QStringList any;
        for (int p = 1; p <= 3; ++p)
            if (position == 0 || position == p) {
                any << QStringLiteral("[%1] %2 ?").arg(column(p), op);
                params << value;
            }
        // Several alternatives get parentheses so the OR stays inside the outer AND join.
        parts << (any.size() > 1 ? u'(' + any.join(QStringLiteral(" OR ")) + u')' : any.join(QString()));
    };
    if (!carrier.trimmed().isEmpty())
        anyPosition([](int p) { return QStringLiteral("Insurance Carrier %1").arg(p); }, QStringLiteral("="), carrier.trimmed().toUpper());
    if (!receiver.trimmed().isEmpty())
        anyPosition([](int p) { return QStringLiteral("EMC Receiver %1").arg(p); }, QStringLiteral("="), receiver.trimmed().toUpper());
    // Paper is stored as "P" and Electronic as "E" in the method column.
    if (method != Method::All)
        anyPosition(ClaimBillingColumns::method, QStringLiteral("="), method == Method::Paper ? QStringLiteral("P") : QStringLiteral("E"));
    // The status is one above its code, so status 1 matches code "0". Exclude Done applies only
    // when no status is chosen. With all positions it ORs "<>" tests, so a claim stays listed
    // while any position is not Done.
    if (status > 0)
        anyPosition(ClaimStatuses::column, QStringLiteral("="), QString::number(status - 1));
    else if (excludeDone)
        anyPosition(ClaimStatuses::column, QStringLiteral("<>"), ClaimStatuses::code(ClaimStatus::Done));
    // A present batch is matched even when it is 0, because only its presence is tested.
    if (batch)
        anyPosition([](int p) { return QStringLiteral("Batch Number %1").arg(p); }, QStringLiteral("="), *batch);
    if (billingDate.isValid())
        anyPosition(ClaimBillingColumns::billingDate, QStringLiteral("="), billingDate);
    return parts.join(QStringLiteral(" AND "));
}

// Unknown or blank codes give an empty name rather than a guess.
QString ClaimList::statusName(const QString& code)
{
    const auto status = ClaimStatuses::fromCode(code.trimmed());
    return status ? ClaimStatuses::name(*status) : QString();
}

// Any method other than "E" counts as paper, blank included; without a carrier the position is
// unused and shows nothing.
QString ClaimList::mediaText(const QString& carrier, const QString& method)
{
    if (carrier.trimmed().isEmpty())
        return {};
    return method.trimmed() == QLatin1String("E") ? QStringLiteral("EDI") : QStringLiteral("Paper");
}

QString ClaimList::caption(ClaimCreation::Mode mode)
{
    return mode == ClaimCreation::Mode::Estimates ? QStringLiteral("Claim Management - Pretreatment Plan/Estimate")
                                                  : QStringLiteral("Claim Management");
}

// The list reads KVCLAE for estimates and KVCLA otherwise. The columns are claim number and chart,
// then six per payer position, then Provider and Date Created, then five hidden ones.
ListDefinition ClaimList::definition(ClaimCreation::Mode mode)
{
    ListDefinition d;
    d.table = mode == ClaimCreation::Mode::Estimates ? QStringLiteral("KVCLAE") : QStringLiteral("KVCLA");
    d.window = QStringLiteral("TformClaimList");
    d.grid = QStringLiteral("grdClaims");
    d.keyField = QStringLiteral("Claim Number");
    d.reverseOnRepeat = true;
    static const char* const methods[] = {"Primary Billing Method", "Secondary Billing Method", "Tertiary Billing Method"};
    static const char* const billDates[] = {"Primary Billing Date", "Secondary Billing Date", "Tertiary Billing Date"};
    d.columns = {column("Claim Number", "Claim Number", 95, "PRIMARY"), column("Chart Number", "Chart Num", 80, "IDXCHARTCASE")};
    for (int p = 1; p <= 3; ++p) {
        const QString carrier = QStringLiteral("Insurance Carrier %1").arg(p);
        const QString status = ClaimStatuses::column(p);
        const QString method = QString::fromLatin1(methods[p - 1]);
        d.columns << listColumn(carrier, QStringLiteral("Carrier %1").arg(p), 65,
                                QStringLiteral("IDXINSCO%1").arg(p))
                  << computed(QStringLiteral("Status%1").arg(p), QStringLiteral("Status %1").arg(p), 100,
                              [status](const ListRow& r) { return Value(statusName(text(r, status))); })
                  << computed(QStringLiteral("Media%1").arg(p), QStringLiteral("Media %1").arg(p), 50,
                              [carrier, method](const ListRow& r) { return Value(mediaText(text(r, carrier), text(r, method))); })
                  << listColumn(QStringLiteral("Batch Number %1").arg(p), QStringLiteral("Batch %1").arg(p), 55,
                                QStringLiteral("IDXBATCH%1").arg(p))
                  << listColumn(QString::fromLatin1(billDates[p - 1]), QStringLiteral("Bill Date %1").arg(p), 80)
                  << listColumn(QStringLiteral("EMC Receiver %1").arg(p), QStringLiteral("EDI Receiver %1").arg(p), 95);
        // The status and method columns are not shown as grid columns, but the computed Status and
        // Media columns read them, so they are fetched as extra fields.
        d.extraFields << status << method;
    }
    d.columns << column("Provider", "Provider", 60) << column("Date Created", "Date Created", 85, "IDXDATECREATED")
              << column("Case Number", "Case", 55, "", false) << column("Amount", "Amount", 80, "", false)
              << column("First Date of Service", "First Service", 85, "", false)
              << column("Billing Code", "Billing Code", 60, "", false) << column("User Code", "User", 70, "", false);
    return d;
}

// Exclude Done is applied from the start, so the first read already leaves Done claims out.
ClaimList::ClaimList(Session& session, ClaimCreation::Mode mode)
    : m_session(session), m_mode(mode), m_cursor(session.connection(), definition(mode), session.boxes())
{
    m_cursor.setPageSizes(PageSize, 0);
    setExcludeDone(true);
}

void ClaimList::setFilter(const ClaimFilter& filter)
{
    m_filter = filter;
    QList<Value> params;
    const QString expression = m_filter.expression(params);
    m_cursor.setFilter(expression, params);
}

// The current filter is copied so that the other conditions survive the change.
void ClaimList::setExcludeDone(bool on)
{
    ClaimFilter f = m_filter;
    f.excludeDone = on;
    setFilter(f);
}

// A missing Exclude Done value reads as "1", i.e. on. Reverse matches "True" in any case. If the
// saved sort field can no longer be restored, an empty field restores the claim-number order.
void ClaimList::loadDefaults(const Settings& settings)
{
    const QString key = Settings::dialogKey(ManagementKey);
    setExcludeDone(settings.readString(key, ExcludeDoneValue, QStringLiteral("1")) == QLatin1String("1"));
    // A kept column the list can no longer sort by leaves the claim-number order.
    const bool reversed = settings.readString(key, ReverseValue).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    if (!m_cursor.restoreSort(settings.readString(key, OrderByValue), reversed))
        m_cursor.restoreSort(QString(), false);
}

// Writes "1"/"0" and "True"/"False", the forms loadDefaults compares against.
void ClaimList::saveDefaults(Settings& settings) const
{
    const QString key = Settings::dialogKey(ManagementKey);
    settings.writeString(key, ExcludeDoneValue, m_filter.excludeDone ? QStringLiteral("1") : QStringLiteral("0"));
    settings.writeString(key, OrderByValue, m_cursor.sortField());
    settings.writeString(key, ReverseValue, m_cursor.reversed() ? QStringLiteral("True") : QStringLiteral("False"));
}

void ClaimList::refresh() { m_cursor.seek(QString()); }
