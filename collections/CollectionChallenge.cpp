/*
 * Creates collection work items as KVWRK rows, one per challenged statement or insurance claim
 * position. challengeStatement finds the statement's guarantor in KVSTA, takes their remainder
 * balance and passes a patient Item to add. challengeClaim reads the claim's carrier for the given
 * position, sums what is still outstanding with claimOutstanding, fills group and policy from the
 * case and passes an insurance Item to add. add first runs openDuplicate and posts nothing when a
 * matching Open item already exists. Each entry point returns the new Item Number, or 0 when
 * nothing was added.
 */
#include "CollectionChallenge.h"

#include "Balances.h"
#include "Clock.h"
#include "Connection.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "Session.h"
#include "TcpTable.h"

#include <QLocale>

namespace CollectionChallenge {

namespace {

const QString WorkTable = QStringLiteral("KVWRK");

// Builds the KVWRK column expression through RowQueries::keyColumn; openDuplicate passes upper
// true for the three party columns and binds trimmed, upper-cased values against them.
QString key(Connection& c, const char* column, bool upper = false)
{
    return RowQueries::keyColumn(c, WorkTable, QString::fromLatin1(column), upper);
}

} // namespace

// True when some other Open item has the same responsible party, guarantor, patient, claim and
// statement. The item whose number equals exceptItem is ignored.
bool openDuplicate(Connection& c, const QString& responsibleParty, const QString& guarantor, const QString& patient,
                   std::int64_t claim, std::int64_t statement, std::int64_t exceptItem)
{
    // Claim and statement 0 and null are the same "none".
    const QString sql =
        QStringLiteral("SELECT [Item Number] FROM KVWRK WHERE %1 = ? AND %2 = ? AND %3 = ? AND COALESCE([Claim], 0) = ? "
                       "AND COALESCE([Statement_Number], 0) = ? AND [Status] = ? AND [Item Number] <> ?")
            .arg(key(c, "Responsible Party", true), key(c, "Guarantor", true), key(c, "Patient", true));
    return RowQueries::cachedOne(c, sql,
                                 {responsibleParty.trimmed().toUpper(), guarantor.trimmed().toUpper(),
                                  patient.trimmed().toUpper(), claim, statement,
                                  CollectionItemStatuses::code(CollectionItemStatus::Open), exceptItem})
        .has_value();
}

// Returns 0 without writing anything when openDuplicate finds a match; otherwise appends and posts
// one row and returns its Item Number.
std::int64_t add(Session& session, const Item& item)
{
    Connection& c = session.connection();
    if (openDuplicate(c, item.responsibleParty, item.guarantor, item.patient, item.claim, item.statement))
        return 0;
    // The creation date and the follow-up date both come from this one clock reading, so a new
    // item is due for follow-up on the day it is made.
    const QDateTime now = session.clock().now();
    TcpTable t(c);
    t.setTableName(WorkTable);
    t.open();
    t.append();
    t.setValue(QStringLiteral("Responsible Type"), ResponsibleTypes::code(item.type));
    t.setValue(QStringLiteral("Responsible Party"), item.responsibleParty.trimmed());
    t.setValue(QStringLiteral("Guarantor"), item.guarantor.trimmed());
    t.setValue(QStringLiteral("Patient"), item.patient.trimmed());
    t.setValue(QStringLiteral("Status"), CollectionItemStatuses::code(CollectionItemStatus::Open));
    t.setValue(QStringLiteral("User ID"), item.assignedUser);
    t.setValue(QStringLiteral("Date Created"), now.date());
    t.setValue(QStringLiteral("Follow Up Date"), now.date());
    // Insurance items store the estimate and the claim total, and every other type stores the
    // balance; the amount columns of the other kind are left unset.
    if (item.type == ResponsibleType::Insurance) {
        t.setValue(QStringLiteral("Insurance_Estimate"), item.insuranceEstimate);
        t.setValue(QStringLiteral("Claim_Total"), item.claimTotal);
    } else {
        t.setValue(QStringLiteral("Balance"), item.balance);
    }
    t.setValue(QStringLiteral("Group Number"), item.groupNumber);
    t.setValue(QStringLiteral("Policy Number"), item.policyNumber);
    t.setValue(QStringLiteral("Modified By"), session.userCode());
    // Without notes the text is "Challenged: " plus month/day/year and a 12-hour time; the C
    // locale keeps that format the same whatever the system locale is.
    t.setValue(QStringLiteral("Office Notes"),
               !item.notes.isEmpty()
                   ? item.notes
                   : QStringLiteral("Challenged: ") + QLocale::c().toString(now, QStringLiteral("MM/dd/yyyy h:mm:ss AP")));
    t.setValue(QStringLiteral("Statement_Number"), item.statement);
    t.setValue(QStringLiteral("Claim"), item.claim);
    t.setValue(QStringLiteral("Carrier"), item.carrier.trimmed());
    t.post();
    // The Item Number is read back after post(), so the caller gets the row's number as it was
    // posted.
    return t.field(QStringLiteral("Item Number")).asInteger();
}

// Positions outside 1 to 3 give zero. Otherwise the amount, every paid column and the adjustment
// are summed over the claim's transactions of types A through H for which this position's
// insurance is responsible and its Paid flag is null or false.
Currency claimOutstanding(Connection& c, std::int64_t claim, int position)
{
    if (position < 1 || position > 3)
        return {};
    const QString sql =
        QStringLiteral("SELECT SUM(COALESCE([Amount], 0) + COALESCE([Insurance 1 Amount Paid], 0) "
                       "+ COALESCE([Insurance 2 Amount Paid], 0) + COALESCE([Insurance 3 Amount Paid], 0) "
                       "+ COALESCE([Guarantor Amount Paid], 0) + COALESCE([Attorney Amount Paid], 0) "
                       "+ COALESCE([Adjustment Amount], 0)) FROM KVTRN WHERE %1 = ? AND [Transaction Type] >= ? "
                       "AND [Transaction Type] <= ? AND [Insurance %2 Responsible] = ? "
                       "AND ([Insurance %2 Paid] IS NULL OR [Insurance %2 Paid] = ?)")
            .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Claim Number")))
            .arg(position);
    // The bound true and false go to the Responsible and Paid tests, in that order.
    const Value sum = RowQueries::cachedScalar(c, sql, {claim, QStringLiteral("A"), QStringLiteral("H"), true, false});
    return roundMoney(Currency::fromDouble(sum.toDouble()));
}

// Returns 0 for an unknown statement, a zero balance or a duplicate open item. A negative balance
// is still added.
std::int64_t challengeStatement(Session& session, std::int64_t statement)
{
    Connection& c = session.connection();
    const auto st = RowQueries::selectOne(c, QStringLiteral("SELECT [Chart Number] FROM KVSTA WHERE [Statement Number] = ?"),
                                          {statement});
    if (!st)
        return 0;
    const QString guarantor = st->text(QStringLiteral("Chart Number")).trimmed();
    const auto pat = RowQueries::selectOne(
        c, QStringLiteral("SELECT [Patient_Remainder_Balance] FROM KVPAT WHERE %1 = ?")
               .arg(RowQueries::keyColumn(c, QStringLiteral("KVPAT"), QStringLiteral("Chart Number"))),
        {guarantor});
    Currency balance;
    // The stored remainder is used when the patient row has one. A missing row or a blank field
    // falls back to computing it, with the practice's Enforce Accept Assignment option.
    if (pat && !pat->value(QStringLiteral("Patient_Remainder_Balance")).isEmpty())
        balance = pat->money(QStringLiteral("Patient_Remainder_Balance"));
    else
        balance = Balances::patientRemainder(c, guarantor, session.options().flag(QStringLiteral("Enforce Accept Assignment")));
    if (balance.isZero())
        return 0;
    Item item;
    item.type = ResponsibleType::Patient;
    // A statement item names the guarantor as responsible party, guarantor and patient alike.
    item.responsibleParty = item.guarantor = item.patient = guarantor;
    item.statement = statement;
    item.balance = balance;
    item.assignedUser = session.userCode();
    return add(session, item);
}

// Returns 0 for a position outside 1 to 3, an unknown claim, a blank carrier at that position, an
// outstanding amount of 0 or less, or a duplicate open item.
std::int64_t challengeClaim(Session& session, std::int64_t claim, int position)
{
    if (position < 1 || position > 3)
        return 0;
    Connection& c = session.connection();
    const auto cl = RowQueries::selectOne(
        c, QStringLiteral("SELECT [Chart Number], [Case Number], [Amount], [Insurance Carrier %1] FROM KVCLA "
                          "WHERE [Claim Number] = ?").arg(position),
        {claim});
    if (!cl)
        return 0;
    const QString carrier = cl->text(QStringLiteral("Insurance Carrier %1").arg(position)).trimmed();
    if (carrier.isEmpty())
        return 0;
    const Currency outstanding = claimOutstanding(c, claim, position);
    if (outstanding <= Currency())
        return 0;
    const QString chart = cl->text(QStringLiteral("Chart Number")).trimmed();
    Item item;
    item.type = ResponsibleType::Insurance;
    item.responsibleParty = carrier;
    item.carrier = carrier;
    item.patient = chart;
    // The chart stays the guarantor unless the claim's case names a non-blank guarantor.
    item.guarantor = chart;
    item.claim = claim;
    item.claimTotal = cl->money(QStringLiteral("Amount"));
    item.insuranceEstimate = outstanding;
    item.assignedUser = session.userCode();
    const auto cs = RowQueries::selectOne(
        c, QStringLiteral("SELECT [Guarantor], [Group Number #%1], [Policy Number #%1] FROM KVCAS WHERE [Case Number] = ?")
               .arg(position),
        {cl->integer(QStringLiteral("Case Number"))});
    // With no case row the group and policy numbers stay empty.
    if (cs) {
        if (!cs->isBlank(QStringLiteral("Guarantor")))
            item.guarantor = cs->text(QStringLiteral("Guarantor")).trimmed();
        item.groupNumber = cs->text(QStringLiteral("Group Number #%1").arg(position)).trimmed();
        item.policyNumber = cs->text(QStringLiteral("Policy Number #%1").arg(position)).trimmed();
    }
    return add(session, item);
}

} // namespace CollectionChallenge
