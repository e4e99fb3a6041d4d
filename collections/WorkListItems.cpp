/*
 * Changes items already on the collection list: their status and follow-up date, marking them
 * Deleted or purging them, and reassigning them. It also checks assignee codes and keeps each
 * person's In Collections flag in step with the open guarantor items. Each change runs in one
 * Transaction. The guarantor and patient charts of every item whose status moved are gathered in a
 * set. updateInCollections is called for each of them before the commit, so the flag is recomputed
 * from the rows this transaction has just written. deleteItems reuses StatusChange::apply for
 * marking, after it has asked its own question.
 */
#include "WorkListItems.h"

#include "Clock.h"
#include "Connection.h"
#include "MessageBoxes.h"
#include "PermissionItems.h"
#include "RowQueries.h"
#include "Session.h"
#include "TcpQuery.h"
#include "Tickler.h"
#include "WorkList.h"

#include <QSet>

namespace WorkListItems {

namespace {

// These codes are computed once, when the namespace-scope statics are initialised.
const QString Open = CollectionItemStatuses::code(CollectionItemStatus::Open);
const QString Patient = ResponsibleTypes::code(ResponsibleType::Patient);

struct ItemRow {
    std::int64_t number = 0;
    QString status, guarantor, patient;
    // Set when Date Resolved holds a valid date. An item that carries this date has its people
    // rechecked on every status write.
    bool resolvedDate = false;
};

// Answers nullopt when no item has this number, and callers then skip that number.
std::optional<ItemRow> readItem(Connection& c, std::int64_t number)
{
    const auto r = RowQueries::cachedOne(
        c, QStringLiteral("SELECT [Status], [Guarantor], [Patient], [Date Resolved] FROM KVWRK WHERE [Item Number] = ?"),
        {number});
    if (!r)
        return std::nullopt;
    return ItemRow{number, r->text(QStringLiteral("Status")).trimmed(), r->text(QStringLiteral("Guarantor")).trimmed(),
                   r->text(QStringLiteral("Patient")).trimmed(), r->date(QStringLiteral("Date Resolved")).isValid()};
}

// The people whose flag an item's change may have moved.
void notePeople(QSet<QString>& people, const ItemRow& item)
{
    // Empty charts are skipped. Charts are upper-cased, so one person written in two cases is
    // updated once.
    for (const QString& chart : {item.guarantor, item.patient})
        if (!chart.isEmpty())
            people.insert(chart.toUpper());
}

// Called before commit, so the flag writes belong to the same transaction as the item changes.
void updatePeople(Connection& c, const QSet<QString>& people)
{
    for (const QString& chart : people)
        updateInCollections(c, chart);
}

} // namespace

std::optional<QString> StatusChange::check() const
{
    // A follow-up date alone is enough, even when a from status is chosen with no to status. apply
    // then changes only the date.
    if (followUp.isValid())
        return std::nullopt;
    if (!from && !anyFrom)
        return QStringLiteral("The 'from' status was not selected and the 'Follow Up Date' was not entered.\rOne of "
                              "these needs to be entered. No changes were made");
    if (!to)
        return QStringLiteral("The 'to' status was not selected.  No changes were made");
    return std::nullopt;
}

std::optional<int> StatusChange::run(Session& session, const QList<std::int64_t>& items) const
{
    // A missing permission answers nullopt without showing a message here.
    if (!session.allowed(PermissionItems::ChangeWorkItemStatus))
        return std::nullopt;
    if (const auto refusal = check()) {
        session.boxes().warning(*refusal);
        return std::nullopt;
    }
    if (scope == Scope::All && session.boxes().askYesNo(AllQuestion) != MessageBoxes::Yes)
        return std::nullopt;
    return apply(session, items);
}

int StatusChange::apply(Session& session, const QList<std::int64_t>& items) const
{
    Connection& c = session.connection();
    // A status is written only when both ends are given: to, plus either from or anyFrom.
    const bool statusPair = to && (from || anyFrom);
    const QDate today = session.clock().today();
    Transaction tx(c);
    QSet<QString> people;
    int changed = 0;
    for (const std::int64_t number : items) {
        const auto item = readItem(c, number);
        if (!item)
            continue;
        QStringList sets;
        QList<Value> params;
        bool statusMoved = false;
        if (statusPair && (anyFrom || item->status == CollectionItemStatuses::code(*from))) {
            // Resolved stamps Date Resolved and Deleted stamps Date Deleted. Any other target
            // changes only Status, and earlier dates are left in place.
            if (*to == CollectionItemStatus::Resolved) {
                sets << QStringLiteral("[Date Resolved] = ?");
                params << today;
            } else if (*to == CollectionItemStatus::Deleted) {
                sets << QStringLiteral("[Date Deleted] = ?");
                params << today;
            }
            sets << QStringLiteral("[Status] = ?");
            params << CollectionItemStatuses::code(*to);
            // Rewriting the status an item already has still counts as a change, but does not by
            // itself recheck its people.
            statusMoved = item->status != CollectionItemStatuses::code(*to);
        }
        if (followUp.isValid()) {
            sets << QStringLiteral("[Follow Up Date] = ?");
            params << followUp;
        }
        // An item that matches neither the status pair nor a follow-up date is neither written nor
        // counted.
        if (sets.isEmpty())
            continue;
        sets << QStringLiteral("[Modified By] = ?") << QStringLiteral("[Date Modified] = ?");
        // The parameters follow the SET order, and the item number comes last for the WHERE
        // clause.
        params << session.userCode() << c.stampNow() << number;
        TcpQuery::exec(c, QStringLiteral("UPDATE KVWRK SET %1 WHERE [Item Number] = ?").arg(sets.join(QStringLiteral(", "))),
                       params);
        ++changed;
        // Resolving or deleting can take a person out of collections, reopening puts them back;
        // every status move is followed so the flag never disagrees with the items.
        if (statusMoved || item->resolvedDate)
            notePeople(people, *item);
    }
    updatePeople(c, people);
    tx.commit();
    return changed;
}

// An empty list or a missing permission answers nullopt before any question is asked.
std::optional<int> deleteItems(Session& session, const QList<std::int64_t>& items, bool listShowsDeletedOnly)
{
    if (items.isEmpty() || !session.allowed(PermissionItems::DeleteWorkItems))
        return std::nullopt;
    Connection& c = session.connection();
    const QString deleted = CollectionItemStatuses::code(CollectionItemStatus::Deleted);
    bool purge = listShowsDeletedOnly && items.size() > 1;
    // With one item, the choice rests only on its own status. For example, a single Deleted item
    // is purged even when listShowsDeletedOnly is false.
    if (items.size() == 1) {
        const auto item = readItem(c, items.front());
        purge = item && item->status == deleted;
    }
    if (session.boxes().askYesNo(purge ? PurgeQuestion : DeleteQuestion) != MessageBoxes::Yes)
        return std::nullopt;
    if (!purge) {
        StatusChange change;
        change.anyFrom = true;
        change.to = CollectionItemStatus::Deleted;
        // Items that are Deleted already keep the date they were deleted on.
        QList<std::int64_t> live;
        for (const std::int64_t n : items)
            if (const auto item = readItem(c, n); item && item->status != deleted)
                live << n;
        // apply is called directly, since the question has been asked already. When every item is
        // already Deleted, the list is empty and the answer is 0.
        return change.apply(session, live);
    }
    Transaction tx(c);
    QSet<QString> people;
    int purged = 0;
    for (const std::int64_t number : items) {
        const auto item = readItem(c, number);
        // In a purge, selected items that are not Deleted are left untouched.
        if (!item || item->status != deleted)
            continue;
        purged += int(TcpQuery::exec(c, QStringLiteral("DELETE FROM KVWRK WHERE [Item Number] = ?"), {number}));
        notePeople(people, *item);
    }
    updatePeople(c, people);
    tx.commit();
    return purged;
}

// The permission is checked first, then the assignee. An empty code, accepted where no assignee is
// required, writes an empty User ID.
std::optional<int> reassign(Session& session, const QList<std::int64_t>& items, const QString& user)
{
    if (!session.allowed(PermissionItems::ReassignTicklers))
        return std::nullopt;
    const std::optional<QString> code = checkedAssignee(session, user, NotReassigned);
    if (!code)
        return std::nullopt;
    Connection& c = session.connection();
    Transaction tx(c);
    int changed = 0;
    for (const std::int64_t number : items)
        changed += int(TcpQuery::exec(
            c, QStringLiteral("UPDATE KVWRK SET [User ID] = ?, [Modified By] = ?, [Date Modified] = ? WHERE [Item Number] = ?"),
            {*code, session.userCode(), c.stampNow(), number}));
    tx.commit();
    return changed;
}

QString unknownUserMessage(const QString& user, const QString& notDone)
{
    return QStringLiteral("There is no user with the code \"%1\". %2").arg(user.trimmed(), notDone);
}

std::optional<QString> checkedAssignee(Session& session, const QString& user, const QString& notDone)
{
    Connection& c = session.connection();
    const QString code = user.trimmed();
    if (code.isEmpty()) {
        // An empty code is refused only where the practice setting requires an assignee. Otherwise
        // the empty string comes back as a valid answer, not nullopt.
        if (WorkList::practiceSetting(c, WorkList::AssigneeRequiredSetting)) {
            session.boxes().error(Tickler::AssigneeRequired);
            return std::nullopt;
        }
        return QString();
    }
    const std::optional<QString> known = userCode(c, code);
    if (!known)
        session.boxes().error(unknownUserMessage(code, notDone));
    return known;
}

std::optional<QString> userCode(Connection& c, const QString& code)
{
    // Without a KVSEC table, every non-empty code is refused.
    if (code.trimmed().isEmpty() || !c.hasTable(QStringLiteral("KVSEC")))
        return std::nullopt;
    // The code is matched upper-cased against the key column, and the stored spelling is returned.
    const auto r = RowQueries::cachedOne(c, QStringLiteral("SELECT [Code] FROM KVSEC WHERE %1 = ?")
                                                .arg(RowQueries::keyColumn(c, QStringLiteral("KVSEC"), QStringLiteral("Code"), true)),
                                         {code.trimmed().toUpper()});
    if (!r)
        return std::nullopt;
    return r->text(QStringLiteral("Code")).trimmed();
}

bool inCollections(Connection& c, const QString& chart)
{
    const QString sql =
        QStringLiteral("SELECT w.[Item Number] FROM KVWTR t JOIN KVWRK w ON w.[Item Number] = t.[Item Number] "
                       "WHERE (UPPER(t.[Responsible Party]) = ? OR UPPER(t.[Patient Chart]) = ?) "
                       "AND w.[Responsible Type] = ? AND w.[Status] = ?");
    const QString key = chart.trimmed().toUpper();
    // One matching row is enough. Both tracer columns are compared upper-cased.
    return RowQueries::cachedOne(c, sql, {key, key, Patient, Open}).has_value();
}

void updateInCollections(Connection& c, const QString& chart)
{
    const bool on = inCollections(c, chart);
    const QString chartKey = RowQueries::keyColumn(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), true);
    // The row is written only when the stored flag differs, with NULL read as false. For example,
    // on=true and stored NULL gives false <> true and a write; on=false and stored NULL gives no
    // write, and Date Modified is left unchanged.
    TcpQuery::exec(c,
                   QStringLiteral("UPDATE KVPAT SET [In Collections] = ?, [Date Modified] = ? WHERE %1 = ? "
                                  "AND COALESCE([In Collections], ?) <> ?").arg(chartKey),
                   {on, c.stampNow(), chart.trimmed().toUpper(), false, on});
}

} // namespace WorkListItems
