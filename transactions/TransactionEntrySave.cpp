// Transaction entry: the save, one step after the other in one database transaction.
#include "TransactionEntry.h"

#include "Balances.h"
#include "ClaimService.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "DepositService.h"
#include "EntryRules.h"
#include "EventRules.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "PatientDue.h"
#include "RowQueries.h"
#include "StatementCompletion.h"
#include "TcpTable.h"
#include "TransactionLookup.h"

#include <QSet>
#include <algorithm>

using namespace TransactionTypes;
using namespace EntryRules;
using RowQueries::keyColumn;
using namespace EntryColumns;

namespace {

// Opens the table on the given index with exact key matching.
void openTable(TcpTable& t, const char* table, const char* index)
{
    t.setTableName(QString::fromLatin1(table));
    t.setIndexName(QString::fromLatin1(index));
    t.setExactMatch(true);
    t.open();
}

} // namespace

// What one save works on and gathers while its steps run.
struct TransactionEntry::SaveState {
    // Opens KVTRN on the entry number index once for the whole save. Report and messages are held
    // by reference, so they outlive the transaction.
    SaveState(Connection& c, RowSets& work, bool updateAll, SaveReport& report, QList<QPair<bool, QString>>& messages)
        : work(work), updateAll(updateAll), report(report), messages(messages), trn(c)
    {
        openTable(trn, "KVTRN", "IDXENTRYNUMBER");
    }

    // The copies of the window's rows that the steps change.
    RowSets& work;
    const bool updateAll;
    SaveReport& report;
    QList<QPair<bool, QString>>& messages;
    TcpTable trn;
    QDate today;
    bool enforce = false;
    // Application rows made in the window between unsaved lines: their entry numbers are new, so
    // there is no stored row to look for.
    QList<bool> fresh;
    // The dates on which the case has a visit line, with how many such lines each has.
    QHash<QDate, int> visitLines;
    // The visit counter as the save began, compared in saveCase to decide whether the case row is
    // written.
    VisitCounter visitBefore;
    // Collects the claims that lost or changed lines, applied in step 7.
    Claims::ClaimChanges claims;
    // Real entry numbers whose amounts paid or unapplied are rebuilt in step 9.
    QSet<std::int64_t> chargesTouched, paymentsTouched;
    bool chargeWritten = false;
    // Code lookups keyed by the trimmed upper-case code. Missing codes are cached as empty too, so
    // they are not looked up again.
    QHash<QString, std::optional<RowData>> codes;

    // A line is written when every line is to be written or when it is marked edited.
    bool writes(const RowData& r) const { return updateAll || r.flag(EntryColumns::DidEdit); }
};

// ---------------------------------------------------------------- the save

bool TransactionEntry::save(bool updateAll)
{
    if (m_viewOnly || !hasCase())
        return false;
    post();
    // Nothing is saved when there are no deletions and, unless updateAll is set, no edited line.
    bool anything = !m_sets.deletedCharges.isEmpty() || !m_sets.deletedPayments.isEmpty();
    for (Grid g : {Grid::Charges, Grid::Payments})
        for (const RowData& r : list(g))
            anything = anything || updateAll || r.flag(EntryColumns::DidEdit);
    if (!anything) {
        m_boxes.inform(NothingSavedMessage);
        return false;
    }
    Validated validated;
    // Validation can stop the save before anything is written.
    if (!validate(updateAll, validated))
        return false;

    // The save works on copies: when a write fails, the transaction is rolled back and the window
    // keeps its rows, edit marks and held values as they were.
    RowSets work = m_sets;
    // Lines taken off their claim get claim number 0 and the edit mark, so step 4 writes them.
    for (int i : validated.offClaim) {
        work.charges[i].set(ClaimNumber, std::int64_t(0));
        work.charges[i].set(EntryColumns::DidEdit, true);
    }
    // writeSave changes m_visit and m_case directly, so they are kept here and restored when a
    // write fails.
    const VisitCounter visit = m_visit;
    const RowData caseRow = m_case;
    SaveReport report;
    QList<QPair<bool, QString>> messages;   // (warning, text), shown once the save has committed
    try {
        // A DataError leaves the transaction uncommitted.
        Transaction tx(m_c);
        SaveState state(m_c, work, updateAll, report, messages);
        writeSave(state);
        tx.commit();
    } catch (const DataError& e) {
        m_visit = visit;
        m_case = caseRow;
        m_boxes.error(e.text());
        return false;
    }
    m_lastSave = report;
    for (const auto& [warning, text] : messages) {
        if (warning)
            m_boxes.warning(text);
        else
            m_boxes.inform(text);
    }
    // After the commit the temporary numbers restart, and the rows are reloaded from the database
    // in place of the worked copies.
    m_counter.reset();
    loadRows();
    return true;
}


void TransactionEntry::writeSave(SaveState& s)
{
    s.today = m_s.clock().today();
    s.enforce = m_options.posting.enforceAcceptAssignment;
    // Records, one entry per application in the same order, whether it involved a temporary
    // number. This must run before the lines are saved, because saveLine renumbers them to real
    // ones.
    for (const ApplicationRow& a : s.work.applications)
        s.fresh << (EntryNumbers::isTemporary(a.paymentReference) || EntryNumbers::isTemporary(a.chargeReference));
    {
        // Counts the stored visit lines of the case per From date. Later steps add a visit only
        // for a date's first line and remove one only with its last.
        const QString sql = QStringLiteral("SELECT [Date From], COUNT(*) FROM KVTRN WHERE %1 = ? AND %2 = ? AND %3 "
                                           "GROUP BY [Date From]")
                                .arg(keyColumn(m_c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number")),
                                     keyColumn(m_c, QStringLiteral("KVTRN"), QStringLiteral("Case Number")),
                                     TransactionTypes::sqlVisit());
        Statement& st = m_c.cached(sql);
        st.reset();
        st.bind(0, m_chart);
        st.bind(1, m_caseNumber);
        while (st.next())
            s.visitLines.insert(st.value(0, FieldType::Date).toDate(), int(st.value(1, FieldType::Integer).toInt()));
        // Resetting again lets the cached statement be reused by the next save.
        st.reset();
    }
    s.visitBefore = m_visit;

    // Deletions run before the lines, and lines before the applications, so applications refer to
    // real entry numbers. The case follows the lines because saveLine changes the visit series.
    saveDeletedCharges(s);                 // 1
    saveDeletedPayments(s);                // 2
    saveCheckNumbers(s);                   // 3
    for (RowData& r : s.work.charges)      // 4
        if (s.writes(r))
            saveLine(s, r, true);
    for (RowData& r : s.work.payments)     // 5
        if (s.writes(r))
            saveLine(s, r, false);
    saveCase(s);
    saveApplications(s);                   // 6

    // 7. Claims that lost or changed lines.
    const Claims::RefreshReport claims = s.claims.apply(m_c);
    s.report.claimsUpdated = claims.updated;
    s.report.claimsDeleted = claims.deleted;

    // 8. Whether the guarantor now owes on a charge of the window.
    s.report.patientDue = std::any_of(s.work.charges.cbegin(), s.work.charges.cend(),
                                      [&](const RowData& c) { return PatientDue::matches(c, s.enforce); });

    // 9. Amounts paid and unapplied amounts rebuilt from the application rows.
    QList<std::int64_t> charges(s.chargesTouched.cbegin(), s.chargesTouched.cend());
    QList<std::int64_t> payments(s.paymentsTouched.cbegin(), s.paymentsTouched.cend());
    // Sorted so the rebuild visits the entries in a fixed order.
    std::sort(charges.begin(), charges.end());
    std::sort(payments.begin(), payments.end());
    Applications::recomputeTouched(m_c, charges, payments);

    // 10. The patient's balance fields, through the window's own lock.
    Balances::updatePatientBalances(m_c, m_chart, s.enforce, &m_owner);
}

void TransactionEntry::addTask(const SaveState& s, const QString& area, std::int64_t entry, const QString& text)
{
    // Files an event-rule task under the given area, keyed by the entry number, for the current
    // user and the save's date.
    EventRules::addTask(m_c, m_options.editTask, {area, QString::number(entry), m_chart, text}, m_s.userCode(), s.today);
}

// 1. Charges deleted in the window: each leaves its claim and, when it was the last line of its
// date, the visit series.
void TransactionEntry::saveDeletedCharges(SaveState& s)
{
    for (const RowData& deleted : s.work.deletedCharges) {
        const std::int64_t entry = deleted.integer(EntryNumber);
        // A deleted line no longer in the table is skipped.
        if (!s.trn.findKey({entry}))
            continue;
        const RowData stored = RowData::fromTable(s.trn);
        const QString text = EventRules::deletedLineText(entry, stored.text(Code), formatNumber(u"#,##0.00", stored.money(Amount)));
        s.report.deletedCharges << text;
        addTask(s, EventRules::DeleteTransactionArea, entry, text);
        s.trn.remove();
        const QDate date = stored.date(DateFrom);
        if (isVisit(stored.text(Type)) && date.isValid()) {
            int& lines = s.visitLines[date];
            // The count never goes below zero. Example: a date with two visit lines drops to one
            // and keeps its visit, while a date with one drops to zero and its visit is removed.
            lines = std::max(0, lines - 1);
            if (lines == 0)
                m_visit.removeVisit();
        }
        s.claims.transactionDeleted(stored.integer(ClaimNumber));
    }
}

// 2. Payments deleted in the window: their applications come off the charges, and a payment
// drawn from a deposit gives its amount back to it. A saved payment of a deposit whose amount
// changed moves the deposit's unapplied amount too.
void TransactionEntry::saveDeletedPayments(SaveState& s)
{
    auto adjustDeposit = [&](std::int64_t depositId, Currency by, Deposits::PaymentChange change) {
        s.messages << qMakePair(false, Deposits::adjustUnapplied(m_c, depositId, by, change).message);
    };
    // Charges shown in the window get the edit mark as their applications are removed, so step 4
    // writes them again.
    const Applications::WindowCharge window = [&](std::int64_t entry) -> RowData* {
        for (RowData& c : s.work.charges)
            if (entryOf(c) == entry) {
                c.set(EntryColumns::DidEdit, true);
                return &c;
            }
        return nullptr;
    };
    for (const RowData& deleted : s.work.deletedPayments) {
        const std::int64_t entry = deleted.integer(EntryNumber);
        if (!s.trn.findKey({entry}))
            continue;
        const RowData stored = RowData::fromTable(s.trn);
        for (std::int64_t charge : Applications::removePaymentApplications(m_c, stored, window))
            s.chargesTouched.insert(charge);
        // The payment is looked up again so the removal acts on its own row.
        if (s.trn.findKey({entry}))
            s.trn.remove();
        const Currency amount = stored.money(Amount);
        const std::int64_t depositId = stored.integer(QStringLiteral("Deposit ID"));
        // The deposit gets back the absolute amount, so -75.00 returns 75.00. Adjustments and zero
        // amounts leave it alone.
        if (depositId > 0 && !amount.isZero() && !isAdjustment(stored.text(Type)))
            adjustDeposit(depositId, amount < Currency() ? -amount : amount, Deposits::PaymentChange::Deleted);
    }
    for (const RowData& p : s.work.payments) {
        const std::int64_t entry = p.integer(EntryNumber);
        const std::int64_t depositId = p.integer(QStringLiteral("Deposit ID"));
        // Only payments loaded with the window and drawn from a deposit are compared with their
        // loaded amounts.
        if (depositId <= 0 || !m_loaded.contains(entry) || isAdjustment(p.text(Type)))
            continue;
        // Example: a payment loaded at -50.00 and now -80.00 changes its deposit by -30.00.
        const Currency change = p.money(Amount) - m_loaded[entry].money(Amount);
        if (!change.isZero())
            adjustDeposit(depositId, change, Deposits::PaymentChange::Changed);
    }
}

// 3. A check number changed on a deposit's payment goes to the deposit and its other lines.
void TransactionEntry::saveCheckNumbers(SaveState& s)
{
    for (RowData& p : s.work.payments) {
        const std::int64_t depositId = p.integer(QStringLiteral("Deposit ID"));
        // Only written payments of a deposit are checked. The typed number is compared with the
        // number held when the line was loaded or last saved.
        if (depositId <= 0 || !s.writes(p))
            continue;
        const QString check = p.text(QStringLiteral("Check Number")).trimmed();
        if (check == p.text(EntryColumns::OldCheckNumber).trimmed())
            continue;
        Deposits::copyCheckNumber(m_c, depositId, check, p.integer(EntryNumber));
        // Every payment of the same deposit in the window takes the new number.
        for (RowData& q : s.work.payments)
            if (q.integer(QStringLiteral("Deposit ID")) == depositId)
                q.set(QStringLiteral("Check Number"), check);
    }
}

// 4 and 5. One charge or payment line: appended when new, else edited in place, with the posting
// rules' responsibility; a changed saved charge tells its claim, its statement and the event rules.
void TransactionEntry::saveLine(SaveState& s, RowData& r, bool charge)
{
    const std::int64_t entry = r.integer(EntryNumber);
    // A line is appended when it has no real number, a temporary one, or one not found in KVTRN.
    const bool append = entry <= 0 || EntryNumbers::isTemporary(entry) || !s.trn.findKey({entry});
    const RowData* code = [&]() -> const RowData* {
        const QString key = r.text(Code).trimmed().toUpper();
        auto it = s.codes.find(key);
        if (it == s.codes.end())
            it = s.codes.insert(key, TransactionLookup::findCode(m_c, key));
        return *it ? &**it : nullptr;
    }();
    const QString type = r.text(Type);
    const QDate from = r.date(DateFrom);
    if (charge && append) {
        // A visit is added only for the first visit line on its date. When addVisit returns true,
        // a warning is queued. Every appended charge is stamped with the visit series as it stands
        // after this.
        if (isVisit(type) && from.isValid()) {
            int& lines = s.visitLines[from];
            if (lines == 0 && m_visit.addVisit(from))
                s.messages << qMakePair(true, VisitCounter::LastVisitWarning);
            ++lines;
        }
        r.set(QStringLiteral("Visit Number"), double(m_visit.counter));
        r.set(QStringLiteral("Visit Total in Series"), double(m_visit.authorized));
        r.set(QStringLiteral("Visit Series ID"), m_visit.seriesId);
    } else if (charge && m_loaded.contains(entry)) {
        const RowData& before = m_loaded[entry];
        if (isVisit(before.text(Type)) && before.date(DateFrom).isValid()) {
            int& lines = s.visitLines[before.date(DateFrom)];
            lines = std::max(0, lines - 1);
        }
        if (isVisit(type) && from.isValid())
            ++s.visitLines[from];
    }
    Posting::ResponsibilityContext ctx{m_case, code, append, windowApplications(s.work.applications), &m_global};
    Posting::applyResponsibility(m_c, r, ctx);
    if (append)
        s.trn.append();
    else
        s.trn.edit();
    reader().write(r, s.trn);
    s.trn.post();

    std::int64_t real = entry;
    if (append) {
        real = s.trn.field(EntryNumber).asInteger();
        // The temporary number is the entry itself when it is temporary, else NewEntryNumber.
        // Applications follow it to the real number read back from the table.
        const std::int64_t temporary = EntryNumbers::isTemporary(entry) ? entry : r.integer(EntryColumns::NewEntryNumber);
        if (temporary != 0)
            Applications::renumber(s.work.applications, temporary, real);
        r.set(EntryNumber, real);
        r.set(EntryColumns::NewEntryNumber, std::int64_t(0));
    } else if (m_loaded.contains(entry)) {
        const RowData& before = m_loaded[entry];
        const std::int64_t oldClaim = before.integer(ClaimNumber), newClaim = r.integer(ClaimNumber);
        // A change of claim, code, amount or From date tells both the old and new claims and
        // checks the line's statement.
        const bool changed = oldClaim != newClaim || before.text(Code) != r.text(Code)
                             || before.money(Amount) != r.money(Amount) || before.date(DateFrom) != from;
        if (changed) {
            s.claims.transactionChanged(oldClaim);
            s.claims.transactionChanged(newClaim);
            if (const std::int64_t statement = r.integer(QStringLiteral("Statement Number"))) {
                const auto result = StatementCompletion::check(m_c, statement, false, m_boxes, s.today);
                if (result.changed)
                    s.messages << qMakePair(false, result.message);
            }
            addTask(s, EventRules::EditTransactionArea, entry,
                    EventRules::changedLineText(entry, before.text(Code), r.text(Code), formatNumber(u"#,##0.00", r.money(Amount))));
        }
    }
    (charge ? s.chargesTouched : s.paymentsTouched).insert(real);
    s.chargeWritten = s.chargeWritten || charge;
    // The held old values now match what was written, and the edit mark is cleared.
    r.set(EntryColumns::OldAmount, r.value(Amount));
    r.set(EntryColumns::OldProcedureCode, r.value(Code));
    r.set(EntryColumns::OldClaimNumber, r.value(ClaimNumber));
    r.set(EntryColumns::OldCheckNumber, r.value(QStringLiteral("Check Number")));
    r.set(EntryColumns::DidEdit, false);
}

// The case keeps its visit series and, once a line was saved under it, the held global period.
void TransactionEntry::saveCase(SaveState& s)
{
    // The case row is written only when the visit series changed, or when a charge was saved under
    // a held global period that differs from the case's dates.
    const bool visitChanged = m_visit.counter != s.visitBefore.counter || m_visit.seriesId != s.visitBefore.seriesId
                              || m_visit.lastVisit != s.visitBefore.lastVisit;
    const bool globalChanged = s.chargeWritten && m_global.isHeld()
                               && (m_case.date(QStringLiteral("Global_Coverage_Start_Date")) != m_global.start
                                   || m_case.date(QStringLiteral("Global_Coverage_End_Date")) != m_global.end);
    if (!visitChanged && !globalChanged)
        return;
    TcpTable cas(m_c);
    openTable(cas, "KVCAS", "IDXCASENUMBER");
    // A case not found in KVCAS is left unwritten.
    if (!cas.findKey({m_caseNumber}))
        return;
    cas.edit();
    if (visitChanged) {
        cas.setValue(QStringLiteral("Visit Series Counter"), double(m_visit.counter));
        cas.setValue(QStringLiteral("Visit Series ID"), m_visit.seriesId);
        cas.setValue(QStringLiteral("Last Visit Date"), m_visit.lastVisit);
    }
    if (globalChanged) {
        cas.setValue(QStringLiteral("Global_Coverage_Start_Date"), m_global.start);
        cas.setValue(QStringLiteral("Global_Coverage_End_Date"), m_global.end);
    }
    cas.post();
    // m_case is reread from the table, so it carries what was just posted.
    m_case = RowData::fromTable(cas);
}

// 6. Application rows: only those the window added, changed or marked deleted. A row that still
// refers to a temporary number belongs to a line that was never written.
void TransactionEntry::saveApplications(SaveState& s)
{
    // Loaded applications keyed by their payment and charge, to skip rows that are unchanged.
    QHash<QPair<std::int64_t, std::int64_t>, ApplicationRow> loaded;
    for (const ApplicationRow& a : m_loadedApplications)
        loaded.insert({a.paymentReference, a.chargeReference}, a);
    QList<ApplicationRow> changedApplications;
    TcpTable pax(m_c);
    openTable(pax, "KVPAX", "PRIMARY");
    for (qsizetype i = 0; i < s.work.applications.size(); ++i) {
        const ApplicationRow& a = s.work.applications[i];
        if (EntryNumbers::isTemporary(a.paymentReference) || EntryNumbers::isTemporary(a.chargeReference))
            continue;
        const auto it = loaded.constFind({a.paymentReference, a.chargeReference});
        if (it != loaded.constEnd() && *it == a)
            continue;
        // Every application written or stored marks its charge and payment for step 9.
        s.chargesTouched.insert(a.chargeReference);
        s.paymentsTouched.insert(a.paymentReference);
        // Rows that existed before go to Applications::store, deleted ones included. New rows are
        // appended only when live, since a deleted new row was never stored.
        if (!s.fresh[i]) {
            changedApplications << a;
        } else if (!a.deleted) {
            pax.append();
            pax.setValue(QStringLiteral("Payment Reference"), a.paymentReference);
            pax.setValue(QStringLiteral("Charge Reference"), a.chargeReference);
            pax.setValue(QStringLiteral("Who Paid"), a.whoPaid);
            pax.setValue(QStringLiteral("Payment Amount"), a.paymentAmount);
            pax.setValue(QStringLiteral("Deposit ID"), a.depositId);
            pax.post();
        }
    }
    Applications::store(m_c, changedApplications);
}
