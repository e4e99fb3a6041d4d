/*
 * Edits one claim of either mode as a window's model. Opening reads the claim row and copies each
 * payer position's carrier, receiver, status, method and billing date, plus the frequency type and
 * comment, into memory, where the setters change them with their checks. Save writes those values
 * back into the locked row inside one transaction, calls the collection challenge for marked
 * positions in claim mode and hands the row to the event rules. Add, split and remove move
 * transactions between claims inside a transaction, re-checking each row under its lock, then
 * recompute amounts and tell the claims manager through settle. Each writing method calls reload
 * after it commits.
 */
#include "ClaimEdit.h"

#include "ClaimBilling.h"
#include "ClaimNote.h"
#include "ClaimService.h"
#include "ClaimStatus.h"
#include "Clock.h"
#include "CollectionChallenge.h"
#include "Connection.h"
#include "DataError.h"
#include "EventRules.h"
#include "MessageBoxes.h"
#include "PracticeOptions.h"
#include "RowQueries.h"
#include "Session.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <QSet>

namespace {

const QString Number = QStringLiteral("Claim Number");
const QString Entry = QStringLiteral("Entry Number");
// The area claim records are handed to the event rules under.
const QString ClaimArea = QStringLiteral("Claim:");

// Position p (1 to 3) names the claim's per-payer columns; for example, position 2 gives
// "Insurance Carrier 2" and "EMC Receiver 2".
QString carrierColumn(int p) { return QStringLiteral("Insurance Carrier %1").arg(p); }
QString receiverColumn(int p) { return QStringLiteral("EMC Receiver %1").arg(p); }
// A transaction's and a claim's diagnosis codes share their column names.
QString diagnosisColumn(int n)
{
    // Codes 1 to 4 use spaced names and 5 to 8 an underscore: 3 gives "Diagnosis Code 3", while 6
    // gives "Diagnosis_Code6".
    return n <= 4 ? QStringLiteral("Diagnosis Code %1").arg(n) : QStringLiteral("Diagnosis_Code%1").arg(n);
}

// No is the default button, so only an explicit Yes counts as consent.
bool yes(MessageBoxes& boxes, const QString& question) { return boxes.askYesNo(question, QString(), MessageBoxes::No) == MessageBoxes::Yes; }

// Set before open so the table is ready for findKey on the claim number alone, by the primary
// index.
TcpTable& openByNumber(TcpTable& t, const QString& table)
{
    t.setTableName(table);
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
    return t;
}

} // namespace

QString ClaimEdit::notFoundText(std::int64_t claim) { return QStringLiteral("Claim key %1 not found").arg(claim); }

QString ClaimEdit::addQuestion(qsizetype count)
{
    return count > 1 ? QStringLiteral("Are you sure you want to add these transactions to this claim?")
                     : QStringLiteral("Are you sure you want to add this transaction to this claim?");
}

QString ClaimEdit::splitQuestion(qsizetype count)
{
    return count > 1 ? QStringLiteral("Are you sure you want to move these transactions to a new claim?")
                     : QStringLiteral("Are you sure you want to move this transaction to a new claim?");
}

QString ClaimEdit::removeQuestion(qsizetype count)
{
    return count > 1 ? QStringLiteral("Are you sure you want to remove these transactions?")
                     : QStringLiteral("Are you sure you want to remove this transaction?");
}

QStringList ClaimEdit::statusCodes(int position)
{
    QStringList codes;
    // Position 1 offers the statuses from the first value through Pending, and the other positions
    // offer them through Done, in the enum's order; setStatus accepts only these.
    const int last = position == 1 ? int(ClaimStatus::Pending) : int(ClaimStatus::Done);
    for (int s = 0; s <= last; ++s)
        codes << ClaimStatuses::code(ClaimStatus(s));
    return codes;
}

std::optional<ClaimEdit> ClaimEdit::open(Session& session, ClaimCreation::Mode mode, std::int64_t claim)
{
    // A claim not on file shows the not-found message and gives nullopt.
    ClaimEdit e(session, mode, claim);
    if (!e.reload()) {
        session.boxes().error(notFoundText(claim));
        return std::nullopt;
    }
    for (int p = 1; p <= 3; ++p) {
        Payer& payer = e.m_payers[p - 1];
        // Payer fields are trimmed as read; the comment is kept exactly as stored.
        payer.carrier = e.m_record.text(carrierColumn(p)).trimmed();
        payer.receiver = e.m_record.text(receiverColumn(p)).trimmed();
        payer.status = e.m_record.text(ClaimStatuses::column(p)).trimmed();
        payer.method = e.m_record.text(ClaimBillingColumns::method(p)).trimmed();
        payer.billingDate = e.m_record.date(ClaimBillingColumns::billingDate(p));
    }
    e.m_frequency = e.m_record.text(QStringLiteral("Frequency_Type")).trimmed();
    e.m_comment = e.m_record.value(QStringLiteral("Comment")).toString();
    return e;
}

QString ClaimEdit::caption() const
{
    // For example, claim 42 in estimate mode is captioned "Estimate Claim: 42".
    return (m_mode == ClaimCreation::Mode::Estimates ? QStringLiteral("Estimate Claim: ") : QStringLiteral("Claim: "))
           + QString::number(m_number);
}

QString ClaimEdit::claimTable() const { return m_mode == ClaimCreation::Mode::Estimates ? QStringLiteral("KVCLAE") : QStringLiteral("KVCLA"); }
QString ClaimEdit::transactionTable() const
{
    return m_mode == ClaimCreation::Mode::Estimates ? QStringLiteral("KVTRNE") : QStringLiteral("KVTRN");
}

bool ClaimEdit::reload()
{
    Connection& c = m_session->connection();
    // A missing row becomes an empty record, which gives the false return. Only the record and the
    // patient name are refreshed; the payer fields, frequency and comment held in memory are not
    // re-read.
    m_record = RowQueries::selectOne(c, QStringLiteral("SELECT * FROM %1 WHERE [Claim Number] = ?").arg(claimTable()), {m_number})
                   .value_or(RowData());
    if (m_record.isEmpty())
        return false;
    m_patient = ClaimNote::patientName(c, chart());
    return true;
}

QList<RowData> ClaimEdit::carrierChoices() const
{
    return RowQueries::selectRows(m_session->connection(),
                                  QStringLiteral("SELECT [Code], [Name], [Type], [EMC Receiver], [Inactive] FROM KVINS ORDER BY [Code]"));
}

QList<RowData> ClaimEdit::receiverChoices() const
{
    return RowQueries::selectRows(m_session->connection(), QStringLiteral("SELECT [Code], [Name] FROM KVECR ORDER BY [Code]"));
}

bool ClaimEdit::setCarrier(int position, const QString& code)
{
    const QString wanted = code.trimmed();
    Payer& payer = m_payers[position - 1];
    // The inactive check runs only when the code changes (ignoring case) to a non-blank one.
    // Keeping the current carrier or clearing the position is always allowed. The lookup is done
    // in upper case, and a code with no carrier row is accepted.
    if (wanted.compare(payer.carrier, Qt::CaseInsensitive) != 0 && !wanted.isEmpty()) {
        Connection& c = m_session->connection();
        const auto carrier = RowQueries::selectOne(
            c,
            QStringLiteral("SELECT [Inactive] FROM KVINS WHERE %1 = ?").arg(RowQueries::keyColumn(c, QStringLiteral("KVINS"), QStringLiteral("Code"), true)),
            {wanted.toUpper()});
        if (carrier && carrier->flag(QStringLiteral("Inactive"))) {
            m_session->boxes().error(InactiveCarrier);
            return false;
        }
    }
    payer.carrier = wanted;
    return true;
}

// The receiver is taken as typed, trimmed, without a lookup.
void ClaimEdit::setReceiver(int position, const QString& code) { m_payers[position - 1].receiver = code.trimmed(); }

bool ClaimEdit::setStatus(int position, const QString& code)
{
    // A code outside the position's list changes nothing.
    if (!statusCodes(position).contains(code))
        return false;
    m_payers[position - 1].status = code;
    // Choosing Challenge marks the position for a collection challenge at the next save; choosing
    // any other status clears the mark.
    m_challenge[position - 1] = code == ClaimStatuses::code(ClaimStatus::Challenge);
    return true;
}

void ClaimEdit::setMethod(int position, const QString& method) { m_payers[position - 1].method = method; }
void ClaimEdit::setBillingDate(int position, const QDate& date) { m_payers[position - 1].billingDate = date; }

bool ClaimEdit::save()
{
    Connection& c = m_session->connection();
    TcpTable t(c);
    // Set only while the row is in edit state, so a failure after post does not cancel a row that
    // was already written.
    bool editing = false;
    try {
        Transaction tx(c);
        openByNumber(t, claimTable());
        // The claim may have gone since it was read.
        if (!t.findKey({m_number})) {
            m_session->boxes().error(notFoundText(m_number));
            return false;
        }
        t.edit();   // the engine's lock message when another workstation holds the claim
        editing = true;
        for (int p = 1; p <= 3; ++p) {
            const Payer& payer = m_payers[p - 1];
            t.setValue(carrierColumn(p), payer.carrier);
            t.setValue(receiverColumn(p), payer.receiver);
            t.setValue(ClaimStatuses::column(p), payer.status);
            t.setValue(ClaimBillingColumns::method(p), payer.method);
            t.setValue(ClaimBillingColumns::billingDate(p), payer.billingDate);
        }
        t.setValue(QStringLiteral("Frequency_Type"), m_frequency);
        t.setValue(QStringLiteral("Comment"), m_comment);
        // The session's user code is stamped on each save.
        t.setValue(QStringLiteral("User Code"), m_session->userCode());
        t.post();
        editing = false;
        // Estimates are never collected.
        if (m_mode == ClaimCreation::Mode::Claims)
            for (int p = 1; p <= 3; ++p)
                if (m_challenge[p - 1])
                    CollectionChallenge::challengeClaim(*m_session, m_number, p);
        // The event rules get the row as posted, taken from the table.
        EventRules::handOver(c, ClaimArea, RowData::fromTable(t), EventRules::Event::Saved,
                             m_session->options().flag(QStringLiteral("Edit_Task")));
        tx.commit();
    } catch (const DataError& e) {
        if (editing)
            t.cancel();
        m_session->boxes().error(e.text());
        return false;
    }
    // The challenge marks are cleared only after the commit, so a failed save keeps them for the
    // next try. Reload then refreshes the record from what was written.
    m_saved = true;
    m_challenge = {false, false, false};
    reload();
    return true;
}

void ClaimEdit::close()
{
    try {
        // Recomputes the claim's amount and first date of service on leaving; a failure is shown
        // rather than passed on.
        ClaimCreation(*m_session, m_mode).setAmountAndFirstDate(m_number);
    } catch (const DataError& e) {
        m_session->boxes().error(e.text());
    }
}

QList<RowData> ClaimEdit::transactions() const
{
    Connection& c = m_session->connection();
    QList<RowData> rows = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT [Entry Number], [Date From], [Document Number], [Procedure Code], [Amount], "
                       "[Insurance 1 Responsible], [Insurance 2 Responsible], [Insurance 3 Responsible] FROM %1 "
                       "WHERE %2 = ? ORDER BY [Date From], [Entry Number]")
            .arg(transactionTable(), RowQueries::keyColumn(c, transactionTable(), Number)),
        {m_number});
    const auto kase = RowQueries::selectOne(
        c, QStringLiteral("SELECT [Insurance Carrier #1], [Insurance Carrier #2], [Insurance Carrier #3] FROM KVCAS WHERE [Case Number] = ?"),
        {m_record.integer(QStringLiteral("Case Number"))});
    // Each row gets Carrier 1 to 3 from the claim's case, the same for every row; all are blank
    // when the case is not on file.
    for (RowData& r : rows)
        for (int p = 1; p <= 3; ++p)
            r.set(QStringLiteral("Carrier %1").arg(p), kase ? kase->text(QStringLiteral("Insurance Carrier #%1").arg(p)) : QString());
    return rows;
}

QList<int> ClaimEdit::sentPositions() const
{
    // The claims-manager service takes the practice's claims only.
    if (m_mode == ClaimCreation::Mode::Estimates)
        return {};
    return Claims::sentPositions(m_session->connection(), m_number);
}

bool ClaimEdit::sentMayGoOn(const QList<int>& sent)
{
    // With no sent position there is nothing to ask and the edit may go on.
    return sent.isEmpty() || yes(m_session->boxes(), SentQuestion);
}

std::int64_t ClaimEdit::carried(std::int64_t claim) const
{
    Connection& c = m_session->connection();
    // Only rows whose Transaction Type sorts below "H" count, the same bound the candidate queries
    // use. Split and remove use this count to see whether a claim is left empty.
    return TcpQuery::scalar(c,
                            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND [Transaction Type] < ?")
                                .arg(transactionTable(), RowQueries::keyColumn(c, transactionTable(), Number)),
                            {claim, QStringLiteral("H")})
        .toInt();
}

QList<std::int64_t> ClaimEdit::onClaim(const QList<std::int64_t>& entries, std::int64_t* total) const
{
    Connection& c = m_session->connection();
    QSet<std::int64_t> carried;
    for (const RowData& r : RowQueries::selectRows(c,
                                                   QStringLiteral("SELECT [Entry Number] FROM %1 WHERE %2 = ?")
                                                       .arg(transactionTable(), RowQueries::keyColumn(c, transactionTable(), Number)),
                                                   {m_number}))
        carried.insert(r.integer(Entry));
    *total = carried.size();
    // Total is every entry on the claim whatever its type. Mine keeps the caller's order and drops
    // repeats and entries not on this claim. For example, if the claim carries 10, 11 and 12 and
    // the entries are 11, 11, 99, mine is {11} and total is 3.
    QList<std::int64_t> mine;
    for (const std::int64_t e : entries)
        if (carried.contains(e) && !mine.contains(e))
            mine << e;
    return mine;
}

void ClaimEdit::settle(const QList<std::int64_t>& claims, const QList<int>& sent, bool ready)
{
    // Amounts are recomputed for every listed claim first; the claims manager is then told about
    // this window's claim only, with the given positions and ready flag.
    ClaimCreation amounts(*m_session, m_mode);
    for (const std::int64_t claim : claims)
        amounts.setAmountAndFirstDate(claim);
    Claims::tellManager(m_session->connection(), m_number, sent, ready);
}

int ClaimEdit::move(const QList<std::int64_t>& entries, std::int64_t to, const std::function<bool(TcpTable&)>& eligible)
{
    // Not transactional itself: each caller wraps it in its own transaction.
    TcpTable t(m_session->connection());
    t.setTableName(transactionTable());
    t.setIndexName(QStringLiteral("IDXENTRYNUMBER"));
    t.setExactMatch(true);
    t.open();
    int moved = 0;
    for (const std::int64_t e : entries) {
        // An entry no longer on file is skipped.
        if (!t.findKey({e}))
            continue;
        t.edit();   // re-reads the row under its lock
        // An ineligible row is released unchanged and not counted.
        if (!eligible(t)) {
            t.cancel();
            continue;
        }
        t.setValue(Number, to);
        t.post();
        ++moved;
    }
    // The count of rows actually moved, which can be fewer than the entries given.
    return moved;
}

std::optional<QList<RowData>> ClaimEdit::addCandidates()
{
    MessageBoxes& boxes = m_session->boxes();
    if (!sentMayGoOn(sentPositions()))
        return std::nullopt;
    // Every position with a carrier must still be Ready to Send; any other status blocks the add.
    for (const Payer& payer : m_payers)
        if (!payer.carrier.isEmpty() && payer.status != ClaimStatuses::code(ClaimStatus::ReadyToSend)) {
            boxes.error(AddNotReady);
            return std::nullopt;
        }
    Connection& c = m_session->connection();
    // Candidates are the unbilled charges of this claim's chart and case with insurance 1
    // responsible and type below "H". An empty list is reported as information and gives nullopt.
    const QList<RowData> rows = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT [Entry Number], [Date From], [Document Number], [Procedure Code], [Amount], "
                       "[Diagnosis Code 1], [Diagnosis Code 2], [Diagnosis Code 3], [Diagnosis Code 4] FROM %1 "
                       "WHERE [Chart Number] = ? AND [Case Number] = ? AND ([Claim Number] <= 0 OR [Claim Number] IS NULL) "
                       "AND [Transaction Type] < ? AND [Insurance 1 Responsible] = ? ORDER BY [Date From], [Entry Number]")
            .arg(transactionTable()),
        {chart(), m_record.integer(QStringLiteral("Case Number")), QStringLiteral("H"), true});
    if (rows.isEmpty()) {
        boxes.inform(NoCandidates);
        return std::nullopt;
    }
    return rows;
}

bool ClaimEdit::confirmAdd(const QList<std::int64_t>& entries)
{
    // An empty selection is an error, not a question.
    if (entries.isEmpty()) {
        m_session->boxes().error(AddNoneSelected);
        return false;
    }
    return yes(m_session->boxes(), addQuestion(entries.size()));
}

int ClaimEdit::add(const QList<std::int64_t>& entries)
{
    Connection& c = m_session->connection();
    // Read again: what the dialog listed may have been placed on a claim by another workstation.
    const QString candidate =
        QStringLiteral("[Entry Number] = ? AND [Chart Number] = ? AND [Case Number] = ? AND ([Claim Number] <= 0 OR [Claim Number] IS NULL) "
                       "AND [Transaction Type] < ? AND [Insurance 1 Responsible] = ?");
    QList<std::int64_t> matching;
    for (const std::int64_t e : entries) {
        const auto row = RowQueries::selectOne(c,
                                               QStringLiteral("SELECT * FROM %1 WHERE %2").arg(transactionTable(), candidate),
                                               {e, chart(), m_record.integer(QStringLiteral("Case Number")), QStringLiteral("H"), true});
        // An entry that is no longer a candidate, or that is listed twice, is passed over.
        if (!row || matching.contains(e))
            continue;
        bool same = true;
        // Only diagnosis codes 1 to 4 are compared, each trimmed. A mismatching entry gets its own
        // error and the others still go on.
        for (int n = 1; n <= 4; ++n)
            same = same && row->text(diagnosisColumn(n)).trimmed() == m_record.text(diagnosisColumn(n)).trimmed();
        if (same)
            matching << e;
        else
            m_session->boxes().error(DiagnosisMismatch);
    }
    // Nothing is written when no entry qualified.
    if (matching.isEmpty())
        return 0;
    const QList<int> sent = sentPositions();
    int added = 0;
    try {
        Transaction tx(c);
        // Re-checked under the lock: the row must still be unbilled and belong to this chart and
        // case.
        added = move(matching, m_number, [&](TcpTable& t) {
            return t.value(Number).toInt() <= 0 && t.value(QStringLiteral("Chart Number")).toString().trimmed() == chart()
                   && t.value(QStringLiteral("Case Number")).toInt() == m_record.integer(QStringLiteral("Case Number"));
        });
        // The ready flag is false for an add; split and remove pass true.
        settle({m_number}, sent, false);
        tx.commit();
    } catch (const DataError& e) {
        m_session->boxes().error(e.text());
        return 0;
    }
    reload();
    return added;
}

std::int64_t ClaimEdit::split(const QList<std::int64_t>& entries, std::int64_t current)
{
    MessageBoxes& boxes = m_session->boxes();
    const QList<int> sent = sentPositions();
    if (!sentMayGoOn(sent))
        return 0;
    std::int64_t total = 0;
    const QList<std::int64_t> mine = onClaim(entries, &total);
    if (mine.isEmpty()) {
        boxes.error(SplitNoneSelected);
        return 0;
    }
    // Selecting every transaction on the claim is refused because it would leave the claim empty;
    // for example, 3 selected of a total of 3.
    if (mine.size() >= total) {
        boxes.error(SplitAll);
        return 0;
    }
    if (!yes(boxes, splitQuestion(mine.size())))
        return 0;

    Connection& c = m_session->connection();
    // The new claim's diagnoses come from the current transaction when it is selected, otherwise
    // from the first selected one.
    const std::int64_t source = mine.contains(current) ? current : mine.first();
    std::int64_t fresh = 0;
    try {
        Transaction tx(c);
        const auto diagnoses =
            RowQueries::selectOne(c, QStringLiteral("SELECT * FROM %1 WHERE [Entry Number] = ?").arg(transactionTable()), {source});
        TcpTable cla(c);
        cla.setTableName(claimTable());
        cla.open();
        cla.append();
        // What is on file is copied: the window's unsaved changes are not the new claim's.
        QStringList copied{QStringLiteral("Chart Number"), QStringLiteral("Case Number"), QStringLiteral("Billing Code"),
                           QStringLiteral("Indicator 1"),  QStringLiteral("Provider"),    QStringLiteral("Facility"),
                           QStringLiteral("Comment")};
        for (int p = 1; p <= 3; ++p)
            copied << QStringLiteral("Batch Number %1").arg(p) << receiverColumn(p) << carrierColumn(p) << ClaimBillingColumns::method(p)
                   << ClaimBillingColumns::submissions(p);
        for (const QString& column : copied)
            cla.setValue(column, m_record.value(column));
        for (int p = 1; p <= 3; ++p) {
            // A billing date is copied only when one is set.
            if (const QDate billed = m_record.date(ClaimBillingColumns::billingDate(p)); billed.isValid())
                cla.setValue(ClaimBillingColumns::billingDate(p), billed);
            // Position 1 always starts Ready to Send. Positions 2 and 3 start Ready to Send when
            // the claim on file has a carrier there, otherwise Done.
            const bool present = p == 1 || !m_record.text(carrierColumn(p)).trimmed().isEmpty();
            cla.setValue(ClaimStatuses::column(p), ClaimStatuses::code(present ? ClaimStatus::ReadyToSend : ClaimStatus::Done));
        }
        // All eight codes come from the source transaction; none are set if it is no longer on
        // file.
        for (int n = 1; n <= 8 && diagnoses; ++n)
            cla.setValue(diagnosisColumn(n), diagnoses->value(diagnosisColumn(n)));
        cla.setValue(QStringLiteral("Date Created"), m_session->clock().today());
        cla.setValue(QStringLiteral("User Code"), m_session->userCode());
        cla.post();
        // The new claim's number is read back after the post.
        fresh = cla.field(Number).asInteger();
        // Only rows still on this claim move.
        move(mine, fresh, [&](TcpTable& t) { return t.value(Number).toInt() == m_number; });
        // Another workstation may have moved some meanwhile: neither claim may be left empty.
        if (carried(fresh) == 0 || carried(m_number) == 0) {
            tx.rollback();
            boxes.error(SplitAll);
            return 0;
        }
        // Both claims get their amounts recomputed; only the new claim goes to the event rules.
        settle({fresh, m_number}, sent, true);
        EventRules::handOver(c, ClaimArea, RowData::fromTable(cla), EventRules::Event::Saved,
                             m_session->options().flag(QStringLiteral("Edit_Task")));
        tx.commit();
    } catch (const DataError& e) {
        boxes.error(e.text());
        return 0;
    }
    // After the commit the sent positions show Ready to Send in memory; setStatus also clears
    // their challenge marks.
    for (const int p : sent)
        setStatus(p, ClaimStatuses::code(ClaimStatus::ReadyToSend));
    reload();
    // The new claim's number; every refusal or failure above returns 0.
    return fresh;
}

bool ClaimEdit::remove(const QList<std::int64_t>& entries)
{
    MessageBoxes& boxes = m_session->boxes();
    const QList<int> sent = sentPositions();
    if (!sentMayGoOn(sent))
        return false;
    std::int64_t total = 0;
    const QList<std::int64_t> mine = onClaim(entries, &total);
    if (mine.isEmpty()) {
        boxes.error(RemoveNoneSelected);
        return false;
    }
    if (mine.size() >= total) {
        boxes.error(RemoveAll);
        return false;
    }
    if (!yes(boxes, removeQuestion(mine.size())))
        return false;
    // Asked before anything is written, so no question waits inside the unit.
    const QList<int> told = !sent.isEmpty() && yes(boxes, SendChangesQuestion) ? sent : QList<int>();

    Connection& c = m_session->connection();
    try {
        Transaction tx(c);
        // Removed rows get claim number 0 and become unbilled again.
        move(mine, 0, [&](TcpTable& t) { return t.value(Number).toInt() == m_number; });
        if (carried(m_number) == 0) {
            tx.rollback();
            boxes.error(RemoveAll);
            return false;
        }
        // Only the positions the user agreed to send are passed on; without a Yes the list is
        // empty.
        settle({m_number}, told, true);
        tx.commit();
    } catch (const DataError& e) {
        boxes.error(e.text());
        return false;
    }
    // Only the positions passed to the manager are set Ready to Send in memory.
    for (const int p : told)
        setStatus(p, ClaimStatuses::code(ClaimStatus::ReadyToSend));
    reload();
    return true;
}
