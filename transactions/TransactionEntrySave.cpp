// Transaction entry: validation at save and the save itself.
#include "TransactionEntry.h"

#include "Balances.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "Dates.h"
#include "EntryRules.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "PatientDue.h"
#include "RowQueries.h"
#include "StatementCompletion.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionLookup.h"

#include <QSet>
#include <algorithm>

using namespace TransactionTypes;
using namespace EntryRules;
using RowQueries::keyColumn;
using namespace EntryColumns;

namespace {

const QString NotSaved = QStringLiteral("  Transactions will not be saved ") + QStringLiteral("until this is corrected.");

// A line counted by the visit series: a procedure or inside lab charge.
bool isVisitType(const QString& type) { return type == u"A" || type == u"C"; }

void openTable(TcpTable& t, const char* table, const char* index)
{
    t.setTableName(QString::fromLatin1(table));
    t.setIndexName(QString::fromLatin1(index));
    t.setExactMatch(true);
    t.open();
}

// Runs `sql`, whose WHERE holds "IN (%1)", once per block of entry numbers. Blocks have a fixed
// size (the last one repeats its final number) so that one prepared statement serves every save.
constexpr int Block = 200;
template <typename RowFn>
void forEachBlock(Connection& c, const QString& sql, const QList<std::int64_t>& entries, RowFn&& row)
{
    if (entries.isEmpty())
        return;
    QStringList marks(Block, QStringLiteral("?"));
    Statement& st = c.cached(sql.arg(marks.join(QStringLiteral(", "))));
    for (qsizetype start = 0; start < entries.size(); start += Block) {
        st.reset();
        for (int i = 0; i < Block; ++i)
            st.bind(i, entries[std::min(start + i, entries.size() - 1)]);
        while (st.next())
            row(st);
    }
    st.reset();
}

bool differs(const Currency& stored, const Value& raw, const Currency& wanted)
{
    return raw.isNull() || stored != wanted;
}

} // namespace

// ---------------------------------------------------------------- validation

bool TransactionEntry::validate(bool updateAll, Validated& out)
{
    bool futureAnswered = false, futureAnswer = false;
    for (Grid g : {Grid::Charges, Grid::Payments})
        for (int i = 0; i < list(g).size(); ++i) {
            if (!updateAll && !list(g)[i].flag(EntryColumns::DidEdit))
                continue;
            if (!validateRow(g, i, futureAnswered, futureAnswer, out)) {
                m_focus = {g, i};
                return false;
            }
        }
    return true;
}

bool TransactionEntry::validateRow(Grid grid, int i, bool& futureAnswered, bool& futureAnswer, Validated& out)
{
    const RowData& r = list(grid)[i];
    const bool charge = grid == Grid::Charges;
    auto fail = [&](const QString& text, const QString& title) {
        m_boxes.warning(text, title);
        return false;
    };
    auto yes = [&](const QString& text, const QString& title) {
        return m_boxes.askYesNo(text, title, MessageBoxes::No) == MessageBoxes::Yes;
    };

    // 1. Dates, named by the grid's column titles.
    const QString dateBox = QStringLiteral("Date of Service Validation");
    const QString fromTitle = columnTitle(grid, DateFrom), toTitle = columnTitle(grid, DateTo);
    const QDate from = r.date(DateFrom), to = r.date(DateTo);
    if (!from.isValid())
        return fail(fromTitle + QStringLiteral(" cannot be left blank.") + NotSaved, dateBox);
    if (!to.isValid())
        return fail(toTitle + QStringLiteral(" cannot be left blank.") + NotSaved, dateBox);
    const QDate today = m_s.clock().today();
    for (const auto& [title, date] : {std::pair{fromTitle, from}, std::pair{toTitle, to}}) {
        if (date <= today)
            continue;
        // Asked once per save; the answer holds for the rows that follow.
        if (!futureAnswered) {
            futureAnswer = yes(title + QStringLiteral(" is a future date.  ") + QStringLiteral("Do you want to save this transaction?"), dateBox);
            futureAnswered = true;
        }
        if (!futureAnswer)
            return false;
        break;
    }
    if (from > to)
        return fail(toTitle + QStringLiteral(" must occur after ") + fromTitle + QStringLiteral(".") + NotSaved, dateBox);

    // 2. The code.
    const QString word = charge ? QStringLiteral("Procedure") : QStringLiteral("Payment");
    const QString codeBox = word + QStringLiteral(" Validation");
    const QString codeNotSaved = QStringLiteral("  Transactions will not be saved until this ") + word.toLower()
                                 + QStringLiteral(" code is corrected.");
    const QString code = r.text(Code).trimmed();
    if (code.isEmpty())
        return fail(word + QStringLiteral(" code cannot be left blank.") + codeNotSaved, codeBox);
    auto lookup = [](QHash<QString, std::optional<RowData>>& cache, const QString& key, auto&& find) -> const std::optional<RowData>& {
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.insert(key, find());
        return *it;
    };
    const auto& pro = lookup(out.codes, code.toUpper(), [&] { return TransactionLookup::findCode(m_c, code); });
    if (!pro)
        return fail(word + QStringLiteral(" code ") + code + QStringLiteral(" is invalid.") + codeNotSaved, codeBox);
    if (pro->flag(QStringLiteral("Inactive"))
        && !yes(word + QStringLiteral(" code ") + code + QStringLiteral(" is inactive.  Do you want to use it anyway?"), codeBox))
        return false;
    const QString type = r.text(Type).trimmed();
    if (type.isEmpty())
        return fail(QStringLiteral("Transaction type is blank.  Transactions will not be saved until this is corrected.  "
                                   "Please delete and recreate this transaction."),
                    QStringLiteral("Transaction Validation"));
    if (charge && m_options.warnOnUnapproved && !pro->flag(QStringLiteral("Approved"))
        && !yes(QStringLiteral("Procedure code ") + code + QStringLiteral(" is not a HIPAA approved code.  Do you want to use it anyway?"),
                codeBox))
        return false;

    // 3. Payer, units, amount, provider.
    if (!charge) {
        if (type.front() < u'S' && r.isBlank(QStringLiteral("Who Paid")))
            return fail(QStringLiteral("Who Paid cannot be left blank.  Transactions will not be saved until this is corrected."),
                        QStringLiteral("Who Paid Validation"));
        return true;
    }
    if (r.value(QStringLiteral("Units")).isEmpty())
        return fail(QStringLiteral("Units cannot be left blank.  Transactions will not be saved until this is corrected."),
                    QStringLiteral("Units Validation"));
    if (r.value(Amount).isEmpty())
        return fail(QStringLiteral("Amount cannot be left blank.  Transactions will not be saved until this is corrected."),
                    QStringLiteral("Amount Validation"));
    const QString providerBox = QStringLiteral("Attending Provider Validation");
    const QString provider = r.text(QStringLiteral("Attending Provider")).trimmed();
    if (provider.isEmpty())
        return fail(QStringLiteral("Attending Provider cannot be left blank.  Transactions will not be saved until this is corrected."),
                    providerBox);
    if (m_c.hasTable(QStringLiteral("KVPHY"))) {
        const auto& doctor = lookup(out.providers, provider.toUpper(), [&] {
            return RowQueries::selectOne(m_c, QStringLiteral("SELECT [Inactive] FROM KVPHY WHERE %1 = ?")
                                                         .arg(keyColumn(m_c, QStringLiteral("KVPHY"), QStringLiteral("Code"), true)),
                                                {provider.toUpper()});
        });
        if (!doctor)
            return fail(QStringLiteral("Attending Provider ") + provider + QStringLiteral(" is invalid.") + NotSaved, providerBox);
        if (doctor->flag(QStringLiteral("Inactive")))
            return fail(QStringLiteral("The attending provider ") + provider
                            + QStringLiteral(" is inactive.  Please select another attending provider."),
                        providerBox);
    }

    // 4. Diagnoses, except on tax and billing charges.
    if (type != u"G" && type != u"H") {
        const QString box = QStringLiteral("Diagnosis Validation");
        const int count = m_options.numberOfDiagnosis;
        QStringList codes;
        for (int n = 1; n <= 8; ++n)
            codes << (n <= count ? r.text(diagnosisCodeColumn(n)).trimmed() : QString());
        QSet<QString> pointed;
        for (int n = 1; n <= count; ++n) {
            if (codes[n - 1].isEmpty() || !r.flag(diagnosisPointerColumn(n)))
                continue;
            if (pointed.contains(codes[n - 1].toUpper()))
                return fail(QStringLiteral("You have two diagnosis set for the same diagnosis code.  Transactions will not "
                                           "be saved until this is corrected."),
                            box);
            pointed.insert(codes[n - 1].toUpper());
        }
        static const int gaps[][2] = {{1, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}, {3, 4}};
        for (const auto& gap : gaps)
            if (codes[gap[0] - 1].isEmpty() && !codes[gap[1] - 1].isEmpty())
                return fail(QStringLiteral("Diagnosis %1 must have a value before Diagnosis %2.").arg(gap[0]).arg(gap[1])
                                + QStringLiteral("  Transactions will not be saved until this is corrected."),
                            box);
        if (std::all_of(codes.cbegin(), codes.cend(), [](const QString& c) { return c.isEmpty(); })
            && !yes(QStringLiteral("No diagnosis code has been assigned to this transaction.  Any claim created without a "
                                   "diagnosis code will be rejected by the insurance company.  Do you want to save this "
                                   "transaction?"),
                    box))
            return false;
        QStringList unapproved;
        for (const QString& c : codes) {
            if (c.isEmpty())
                continue;
            const auto& dia = lookup(out.diagnoses, c.toUpper(), [&]() -> std::optional<RowData> {
                if (!m_c.hasTable(QStringLiteral("KVDIA")))
                    return std::nullopt;
                return RowQueries::selectOne(
                    m_c, QStringLiteral("SELECT [Inactive], [Approved] FROM KVDIA WHERE %1 = ?")
                             .arg(keyColumn(m_c, QStringLiteral("KVDIA"), QStringLiteral("Code 1"), true)),
                    {c.toUpper()});
            });
            if (!dia)
                return fail(QStringLiteral("Diagnosis code ") + c + QStringLiteral(" is invalid.  Transactions will not be saved ")
                                + QStringLiteral("until this Diagnosis code is corrected."),
                            box);
            if (dia->flag(QStringLiteral("Inactive"))
                && !yes(QStringLiteral("Diagnosis code ") + c + QStringLiteral(" is inactive.  ")
                            + QStringLiteral("Do you want to use it anyway?"),
                        box))
                return false;
            if (m_options.warnOnUnapproved && !dia->flag(QStringLiteral("Approved")))
                unapproved << c;
        }
        if (unapproved.size() == 1
            && !yes(QStringLiteral("Diagnosis code ") + unapproved.first() + QStringLiteral(" is not a HIPAA approved code.  ")
                        + QStringLiteral("Do you want to use it anyway?"),
                    box))
            return false;
        if (unapproved.size() > 1
            && !yes(QStringLiteral("Diagnosis codes ") + unapproved.join(QStringLiteral(", "))
                        + QStringLiteral(" are not HIPAA approved codes.  ") + QStringLiteral("Do you want to use them anyway?"),
                    box))
            return false;

        // A charge already on a claim whose diagnoses or facility changed leaves its claim.
        const std::int64_t entry = r.integer(EntryNumber);
        if (r.integer(ClaimNumber) != 0 && m_loaded.contains(entry)) {
            const RowData& before = m_loaded[entry];
            bool changed = r.text(QStringLiteral("Facility")).trimmed() != before.text(QStringLiteral("Facility")).trimmed();
            for (int n = 1; n <= 8 && !changed; ++n)
                changed = r.text(diagnosisCodeColumn(n)).trimmed().compare(before.text(diagnosisCodeColumn(n)).trimmed(),
                                                                           Qt::CaseInsensitive) != 0;
            if (changed) {
                if (!yes(QStringLiteral("The diagnosis and/or facility have changed and the transaction will be removed from "
                                        "its current claim.  A new claim must be created for this transaction.  Do you want "
                                        "to save this transaction?"),
                         QStringLiteral("Diagnosis/Facility Validation")))
                    return false;
                out.offClaim << i;
            }
        }
    }

    // 5. The superbill of the line's document.
    if (m_options.posting.useSerializedSuperbills && m_c.hasTable(QStringLiteral("KVSTR"))) {
        const QString document = r.text(QStringLiteral("Document Number")).trimmed();
        bool numeric = false;
        const int number = document.toInt(&numeric);   // superbill numbers are 32-bit
        if (numeric) {
            const auto& superbill = lookup(out.superbills, document, [&] {
                return RowQueries::selectOne(
                    m_c, QStringLiteral("SELECT [Chart Number] FROM KVSTR WHERE [Document Number] = ?"), {std::int64_t(number)});
            });
            const QString owner = superbill ? superbill->text(QStringLiteral("Chart Number")).trimmed() : QString();
            if (!owner.isEmpty() && owner.compare(m_chart, Qt::CaseInsensitive) != 0)
                return fail(QStringLiteral("The chart number selected does not match the chart number on the current superbill # ")
                                + document + QStringLiteral(".  Transactions will not be saved until this is corrected."),
                            QStringLiteral("Superbill Validation"));
        }
    }
    return true;
}

// ---------------------------------------------------------------- the save

bool TransactionEntry::save(bool updateAll)
{
    if (m_viewOnly || !hasCase())
        return false;
    post();
    bool anything = !m_sets.deletedCharges.isEmpty() || !m_sets.deletedPayments.isEmpty();
    for (Grid g : {Grid::Charges, Grid::Payments})
        for (const RowData& r : list(g))
            anything = anything || updateAll || r.flag(EntryColumns::DidEdit);
    if (!anything) {
        m_boxes.inform(NothingSavedMessage);
        return false;
    }
    Validated validated;
    if (!validate(updateAll, validated))
        return false;

    // The save works on copies: when a write fails, the transaction is rolled back and the window
    // keeps its rows, edit marks and held values as they were.
    RowSets work = m_sets;
    for (int i : validated.offClaim) {
        work.charges[i].set(ClaimNumber, std::int64_t(0));
        work.charges[i].set(EntryColumns::DidEdit, true);
    }
    const VisitCounter visit = m_visit;
    const RowData caseRow = m_case;
    SaveReport report;
    QList<QPair<bool, QString>> messages;   // (warning, text), shown once the save has committed
    try {
        Transaction tx(m_c);
        writeSave(work, updateAll, report, messages);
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
    m_counter.reset();
    loadRows();
    return true;
}

void TransactionEntry::writeSave(RowSets& work, bool updateAll, SaveReport& report, QList<QPair<bool, QString>>& messages)
{
    const QDate today = m_s.clock().today();
    const bool enforce = m_options.posting.enforceAcceptAssignment;
    QSet<std::int64_t> claims, chargesTouched, paymentsTouched;

    TcpTable trn(m_c);
    openTable(trn, "KVTRN", "IDXENTRYNUMBER");
    const RowReader& lineWriter = reader();
    // Application rows made in the window between unsaved lines: their entry numbers are new, so
    // there is no stored row to look for.
    QList<bool> fresh;
    for (const ApplicationRow& a : work.applications)
        fresh << (EntryNumbers::isTemporary(a.paymentReference) || EntryNumbers::isTemporary(a.chargeReference));

    auto addTask = [&](const QString& text, const QString& area, std::int64_t entry) {
        if (!m_options.editTask || !m_c.hasTable(QStringLiteral("KVTSK")))
            return;
        TcpTable task(m_c);
        task.setTableName(QStringLiteral("KVTSK"));
        task.open();
        task.append();
        task.setValue(QStringLiteral("Area"), area);
        task.setValue(QStringLiteral("Record Key"), QString::number(entry));
        task.setValue(QStringLiteral("Chart Number"), m_chart);
        task.setValue(QStringLiteral("Description"), text.left(60));
        task.setValue(QStringLiteral("Notes"), text);
        task.setValue(QStringLiteral("Assigned To"), m_s.userCode());
        task.setValue(QStringLiteral("Status"), QStringLiteral("0"));
        task.setValue(QStringLiteral("Due Date"), today);
        task.setValue(QStringLiteral("User Code"), m_s.userCode());
        task.setValue(QStringLiteral("Date Created"), today);
        task.post();
    };

    // The dates on which the case has a visit line, with how many such lines each has.
    QHash<QDate, int> visitLines;
    {
        const QString sql = QStringLiteral("SELECT [Date From], COUNT(*) FROM KVTRN WHERE %1 = ? AND %2 = ? "
                                           "AND [Transaction Type] IN ('A', 'C') GROUP BY [Date From]")
                                .arg(keyColumn(m_c, QStringLiteral("KVTRN"), QStringLiteral("Chart Number")),
                                     keyColumn(m_c, QStringLiteral("KVTRN"), QStringLiteral("Case Number")));
        Statement& st = m_c.cached(sql);
        st.reset();
        st.bind(0, m_chart);
        st.bind(1, m_caseNumber);
        while (st.next())
            visitLines.insert(st.value(0, FieldType::Date).toDate(), int(st.value(1, FieldType::Integer).toInt()));
        st.reset();
    }
    const VisitCounter visitBefore = m_visit;

    // 1. Charges deleted in the window.
    for (const RowData& deleted : work.deletedCharges) {
        const std::int64_t entry = deleted.integer(EntryNumber);
        if (!trn.findKey({entry}))
            continue;
        const RowData stored = RowData::fromTable(trn);
        const QString text = QStringLiteral("Entry: ") + QString::number(entry) + QStringLiteral(" Procedure: ")
                             + stored.text(Code) + QStringLiteral(" Amount: ") + formatNumber(u"#,##0.00", stored.money(Amount));
        report.deletedCharges << text;
        addTask(text, QStringLiteral("Delete Transaction"), entry);
        trn.remove();
        const QDate date = stored.date(DateFrom);
        if (isVisitType(stored.text(Type)) && date.isValid()) {
            int& lines = visitLines[date];
            lines = std::max(0, lines - 1);
            if (lines == 0)
                m_visit.removeVisit();
        }
        const std::int64_t claim = stored.integer(ClaimNumber);
        if (claim == 0)
            continue;
        const std::int64_t left = RowQueries::cachedScalar(
                                      m_c, QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE %1 = ?")
                                               .arg(keyColumn(m_c, QStringLiteral("KVTRN"), ClaimNumber)),
                                      {claim})
                                      .toInt();
        if (left > 0) {
            claims.insert(claim);
            continue;
        }
        TcpTable cla(m_c);
        openTable(cla, "KVCLA", "PRIMARY");
        if (cla.findKey({claim})) {
            cla.remove();
            report.claimsDeleted << claim;
        }
        claims.remove(claim);
    }

    // 2. Payments deleted in the window: their applications come off the charges, and a payment
    // drawn from a deposit gives its amount back to it.
    auto depositMessage = [](const RowData& deposit, bool deleted, Currency by, Currency unapplied) {
        return QStringLiteral("The deposit (") + formatMmDdYyyy(deposit.date(QStringLiteral("Deposit Date")))
               + (deleted ? QStringLiteral(") associated with the deleted payment") : QStringLiteral(") associated with this payment"))
               + QStringLiteral("\r") + QStringLiteral("for the amount of $")
               + formatNumber(u"#,###,##0.00", deposit.money(QStringLiteral("Payment Amount"))) + QStringLiteral("\r")
               + QStringLiteral("has had its unapplied amount adjusted by $") + formatNumber(u"#,###,##0.00", by)
               + QStringLiteral(".") + QStringLiteral("\r") + QStringLiteral("The new unapplied amount is: $")
               + formatNumber(u"#,###,##0.00", unapplied);
    };
    auto adjustDeposit = [&](std::int64_t depositId, Currency by, bool deleted) {
        TcpTable dep(m_c);
        openTable(dep, "KVDEP", "IDXENTRYNUMBER");
        if (!dep.findKey({depositId})) {
            messages << qMakePair(false, QStringLiteral("Any item in the Deposit List associated with this payment\rwill not have its "
                                                        "unapplied amount adjusted.\r\rTo make this change, go to the Deposit "
                                                        "List and update \rthe unapplied amount by $")
                                             + formatNumber(u"#,###,##0.00", by));
            return;
        }
        const RowData deposit = RowData::fromTable(dep);
        const Currency unapplied = roundMoney(deposit.money(QStringLiteral("Unapplied Amount")) + by);
        dep.edit();
        dep.setValue(QStringLiteral("Unapplied Amount"), unapplied);
        dep.post();
        messages << qMakePair(false, depositMessage(deposit, deleted, by, unapplied));
    };
    const Applications::WindowCharge window = [&](std::int64_t entry) -> RowData* {
        for (RowData& c : work.charges)
            if (entryOf(c) == entry) {
                c.set(EntryColumns::DidEdit, true);
                return &c;
            }
        return nullptr;
    };
    for (const RowData& deleted : work.deletedPayments) {
        const std::int64_t entry = deleted.integer(EntryNumber);
        if (!trn.findKey({entry}))
            continue;
        const RowData stored = RowData::fromTable(trn);
        for (std::int64_t charge : Applications::removePaymentApplications(m_c, stored, window))
            chargesTouched.insert(charge);
        if (trn.findKey({entry}))
            trn.remove();
        const Currency amount = stored.money(Amount);
        const std::int64_t depositId = stored.integer(QStringLiteral("Deposit ID"));
        if (depositId > 0 && !amount.isZero() && !isAdjustment(stored.text(Type)))
            adjustDeposit(depositId, amount < Currency() ? -amount : amount, true);
    }
    // A saved payment of a deposit whose amount changed moves the deposit's unapplied amount too.
    for (const RowData& p : work.payments) {
        const std::int64_t entry = p.integer(EntryNumber);
        const std::int64_t depositId = p.integer(QStringLiteral("Deposit ID"));
        if (depositId <= 0 || !m_loaded.contains(entry) || isAdjustment(p.text(Type)))
            continue;
        const Currency change = p.money(Amount) - m_loaded[entry].money(Amount);
        if (!change.isZero())
            adjustDeposit(depositId, change, false);
    }

    // 3. A check number changed on a deposit's payment goes to the deposit and its other lines.
    for (qsizetype i = 0; i < work.payments.size(); ++i) {
        RowData& p = work.payments[i];
        const std::int64_t depositId = p.integer(QStringLiteral("Deposit ID"));
        if (depositId <= 0 || (!updateAll && !p.flag(EntryColumns::DidEdit)))
            continue;
        const QString check = p.text(QStringLiteral("Check Number")).trimmed();
        if (check == p.text(EntryColumns::OldCheckNumber).trimmed())
            continue;
        TcpTable dep(m_c);
        openTable(dep, "KVDEP", "IDXENTRYNUMBER");
        if (dep.findKey({depositId}) && dep.field(QStringLiteral("Check Number")).asString().trimmed() != check) {
            dep.edit();
            dep.setValue(QStringLiteral("Check Number"), check);
            dep.post();
        }
        const QList<RowData> others = RowQueries::selectRows(
            m_c, QStringLiteral("SELECT [Entry Number], [Check Number] FROM KVTRN WHERE %1 = ?")
                     .arg(keyColumn(m_c, QStringLiteral("KVTRN"), QStringLiteral("Deposit ID"))),
            {depositId});
        for (const RowData& o : others) {
            const std::int64_t other = o.integer(EntryNumber);
            if (other == p.integer(EntryNumber) || o.text(QStringLiteral("Check Number")).trimmed() == check)
                continue;
            if (trn.findKey({other})) {
                trn.edit();
                trn.setValue(QStringLiteral("Check Number"), check);
                trn.post();
            }
        }
        for (RowData& q : work.payments)
            if (q.integer(QStringLiteral("Deposit ID")) == depositId)
                q.set(QStringLiteral("Check Number"), check);
    }

    // 4 and 5. Charges, then payments: appended when new, else edited in place.
    QHash<QString, std::optional<RowData>> codes;
    auto codeOf = [&](const QString& text) -> const RowData* {
        const QString key = text.trimmed().toUpper();
        auto it = codes.find(key);
        if (it == codes.end())
            it = codes.insert(key, TransactionLookup::findCode(m_c, key));
        return *it ? &**it : nullptr;
    };
    bool chargeWritten = false;
    auto write = [&](RowData& r, bool charge) {
        const std::int64_t entry = r.integer(EntryNumber);
        const bool append = entry <= 0 || EntryNumbers::isTemporary(entry) || !trn.findKey({entry});
        const RowData* code = codeOf(r.text(Code));
        const QString type = r.text(Type);
        const QDate from = r.date(DateFrom);
        if (charge && append) {
            if (isVisitType(type) && from.isValid()) {
                int& lines = visitLines[from];
                if (lines == 0 && m_visit.addVisit(from))
                    messages << qMakePair(true, VisitCounter::LastVisitWarning);
                ++lines;
            }
            r.set(QStringLiteral("Visit Number"), double(m_visit.counter));
            r.set(QStringLiteral("Visit Total in Series"), double(m_visit.authorized));
            r.set(QStringLiteral("Visit Series ID"), m_visit.seriesId);
        } else if (charge && m_loaded.contains(entry)) {
            const RowData& before = m_loaded[entry];
            if (isVisitType(before.text(Type)) && before.date(DateFrom).isValid()) {
                int& lines = visitLines[before.date(DateFrom)];
                lines = std::max(0, lines - 1);
            }
            if (isVisitType(type) && from.isValid())
                ++visitLines[from];
        }
        Posting::ResponsibilityContext ctx{m_case, code, append, windowApplications(work.applications), &m_global};
        Posting::applyResponsibility(m_c, r, ctx);
        if (append)
            trn.append();
        else
            trn.edit();
        lineWriter.write(r, trn);
        trn.post();

        std::int64_t real = entry;
        if (append) {
            real = trn.field(EntryNumber).asInteger();
            const std::int64_t temporary = EntryNumbers::isTemporary(entry) ? entry : r.integer(EntryColumns::NewEntryNumber);
            if (temporary != 0)
                Applications::renumber(work.applications, temporary, real);
            r.set(EntryNumber, real);
            r.set(EntryColumns::NewEntryNumber, std::int64_t(0));
        } else if (m_loaded.contains(entry)) {
            const RowData& before = m_loaded[entry];
            const std::int64_t oldClaim = before.integer(ClaimNumber), newClaim = r.integer(ClaimNumber);
            const bool changed = oldClaim != newClaim || before.text(Code) != r.text(Code)
                                 || before.money(Amount) != r.money(Amount) || before.date(DateFrom) != from;
            if (changed) {
                for (std::int64_t claim : {oldClaim, newClaim})
                    if (claim != 0)
                        claims.insert(claim);
                if (const std::int64_t statement = r.integer(QStringLiteral("Statement Number"))) {
                    const auto result = StatementCompletion::check(m_c, statement, false, m_boxes, today);
                    if (result.changed)
                        messages << qMakePair(false, result.message);
                }
                addTask(QStringLiteral("Entry: ") + QString::number(entry) + QStringLiteral(" Procedure ") + before.text(Code)
                            + QStringLiteral(" was changed to ") + r.text(Code) + QStringLiteral("  Amount ")
                            + formatNumber(u"#,##0.00", r.money(Amount)),
                        QStringLiteral("Edit Transaction"), entry);
            }
        }
        (charge ? chargesTouched : paymentsTouched).insert(real);
        chargeWritten = chargeWritten || charge;
        r.set(EntryColumns::OldAmount, r.value(Amount));
        r.set(EntryColumns::OldProcedureCode, r.value(Code));
        r.set(EntryColumns::OldClaimNumber, r.value(ClaimNumber));
        r.set(EntryColumns::OldCheckNumber, r.value(QStringLiteral("Check Number")));
        r.set(EntryColumns::DidEdit, false);
    };
    for (RowData& r : work.charges)
        if (updateAll || r.flag(EntryColumns::DidEdit))
            write(r, true);
    for (RowData& r : work.payments)
        if (updateAll || r.flag(EntryColumns::DidEdit))
            write(r, false);

    // The case keeps its visit series and, once a line was saved under it, the held global period.
    const bool visitChanged = m_visit.counter != visitBefore.counter || m_visit.seriesId != visitBefore.seriesId
                              || m_visit.lastVisit != visitBefore.lastVisit;
    const bool globalChanged = chargeWritten && m_global.isHeld()
                               && (m_case.date(QStringLiteral("Global_Coverage_Start_Date")) != m_global.start
                                   || m_case.date(QStringLiteral("Global_Coverage_End_Date")) != m_global.end);
    if (visitChanged || globalChanged) {
        TcpTable cas(m_c);
        openTable(cas, "KVCAS", "IDXCASENUMBER");
        if (cas.findKey({m_caseNumber})) {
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
            m_case = RowData::fromTable(cas);
        }
    }

    // 6. Application rows: only those the window added, changed or marked deleted. A row that still
    // refers to a temporary number belongs to a line that was never written.
    QHash<QPair<std::int64_t, std::int64_t>, ApplicationRow> loaded;
    for (const ApplicationRow& a : m_loadedApplications)
        loaded.insert({a.paymentReference, a.chargeReference}, a);
    QList<ApplicationRow> changedApplications;
    TcpTable pax(m_c);
    openTable(pax, "KVPAX", "PRIMARY");
    for (qsizetype i = 0; i < work.applications.size(); ++i) {
        const ApplicationRow& a = work.applications[i];
        if (EntryNumbers::isTemporary(a.paymentReference) || EntryNumbers::isTemporary(a.chargeReference))
            continue;
        const auto it = loaded.constFind({a.paymentReference, a.chargeReference});
        if (it != loaded.constEnd() && *it == a)
            continue;
        chargesTouched.insert(a.chargeReference);
        paymentsTouched.insert(a.paymentReference);
        if (!fresh[i]) {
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

    // 7. Claims whose lines changed get their amount and first date of service again.
    QList<std::int64_t> claimList(claims.cbegin(), claims.cend());
    std::sort(claimList.begin(), claimList.end());
    for (std::int64_t claim : claimList) {
        if (!RowQueries::cachedScalar(m_c, QStringLiteral("SELECT COUNT(*) FROM KVCLA WHERE [Claim Number] = ?"), {claim}).toInt())
            continue;
        TcpQuery::exec(m_c, QStringLiteral("EXECUTE PROCEDURE SP_SETAMOUNTANDFDOS(?, 0)"), {claim});
        report.claimsUpdated << claim;
    }

    // 8. Whether the guarantor now owes on a charge of the window.
    report.patientDue = std::any_of(work.charges.cbegin(), work.charges.cend(),
                                    [&](const RowData& c) { return PatientDue::matches(c, enforce); });

    // 9. Amounts paid and unapplied amounts rebuilt from the application rows.
    QList<std::int64_t> charges(chargesTouched.cbegin(), chargesTouched.cend());
    QList<std::int64_t> payments(paymentsTouched.cbegin(), paymentsTouched.cend());
    std::sort(charges.begin(), charges.end());
    std::sort(payments.begin(), payments.end());
    recomputeTouched(trn, charges, payments);

    // 10. The patient's balance fields, through the window's own lock.
    Balances::updatePatientBalances(m_c, m_chart, enforce, &m_owner);
}

void TransactionEntry::recomputeTouched(TcpTable& trn, const QList<std::int64_t>& charges, const QList<std::int64_t>& payments)
{
    const QString paxCharge = keyColumn(m_c, QStringLiteral("KVPAX"), QStringLiteral("Charge Reference"));
    const QString paxPayment = keyColumn(m_c, QStringLiteral("KVPAX"), QStringLiteral("Payment Reference"));
    const QString trnEntry = keyColumn(m_c, QStringLiteral("KVTRN"), EntryNumber);

    // Charges: the sums of their application rows by payer, written where they differ.
    QHash<std::int64_t, QList<ApplicationRow>> byCharge;
    forEachBlock(m_c,
                 QStringLiteral("SELECT [Payment Reference], [Charge Reference], [Payment Amount], [Who Paid] FROM KVPAX "
                                "WHERE %1 IN (%2)")
                     .arg(paxCharge, QStringLiteral("%1")),
                 charges, [&](Statement& st) {
                     ApplicationRow a;
                     a.paymentReference = st.value(0, FieldType::Integer).toInt();
                     a.chargeReference = st.value(1, FieldType::Integer).toInt();
                     a.paymentAmount = st.value(2, FieldType::Double).toCurrency();
                     a.whoPaid = st.value(3, FieldType::Char).toString().trimmed();
                     byCharge[a.chargeReference].append(a);
                 });
    QList<std::int64_t> stale;
    QHash<std::int64_t, Applications::PaidSums> wanted;
    forEachBlock(m_c,
                 QStringLiteral("SELECT [Entry Number], [Insurance 1 Amount Paid], [Insurance 2 Amount Paid], "
                                "[Insurance 3 Amount Paid], [Guarantor Amount Paid], [Attorney Amount Paid], "
                                "[Adjustment Amount] FROM KVTRN WHERE %1 IN (%2)")
                     .arg(trnEntry, QStringLiteral("%1")),
                 charges, [&](Statement& st) {
                     const std::int64_t entry = st.value(0, FieldType::Integer).toInt();
                     if (wanted.contains(entry))
                         return;
                     const Applications::PaidSums sums = Applications::sumByPayer(byCharge.value(entry));
                     const Currency want[] = {sums.insurance1, sums.insurance2, sums.insurance3,
                                              sums.guarantor,  sums.attorney,   sums.adjustment};
                     bool off = false;
                     for (int i = 0; i < 6 && !off; ++i) {
                         const Value raw = st.value(i + 1, FieldType::Double);
                         off = differs(raw.toCurrency(), raw, want[i]);
                     }
                     wanted.insert(entry, sums);
                     if (off)
                         stale << entry;
                 });
    for (std::int64_t entry : stale) {
        if (!trn.findKey({entry}))
            continue;
        RowData paid;
        Applications::writePaidSums(paid, wanted[entry]);
        trn.edit();
        paid.writeTo(trn);
        trn.post();
    }

    // Payments: Amount minus what their application rows apply (0 for a deductible).
    QHash<std::int64_t, Currency> applied;
    forEachBlock(m_c,
                 QStringLiteral("SELECT [Payment Reference], [Payment Amount] FROM KVPAX WHERE %1 IN (%2)")
                     .arg(paxPayment, QStringLiteral("%1")),
                 payments, [&](Statement& st) {
                     applied[st.value(0, FieldType::Integer).toInt()] += st.value(1, FieldType::Double).toCurrency();
                 });
    QHash<std::int64_t, Currency> unapplied;
    forEachBlock(m_c,
                 QStringLiteral("SELECT [Entry Number], [Amount], [Unapplied Amount], [Transaction Type] FROM KVTRN "
                                "WHERE %1 IN (%2)")
                     .arg(trnEntry, QStringLiteral("%1")),
                 payments, [&](Statement& st) {
                     const std::int64_t entry = st.value(0, FieldType::Integer).toInt();
                     if (unapplied.contains(entry))
                         return;
                     const QString type = st.value(3, FieldType::Char).toString().trimmed();
                     const Currency want =
                         isDeductible(type) ? Currency() : st.value(1, FieldType::Double).toCurrency() - applied.value(entry);
                     const Value raw = st.value(2, FieldType::CurDouble);
                     if (differs(raw.toCurrency(), raw, want))
                         unapplied.insert(entry, want);
                 });
    QList<std::int64_t> fix = unapplied.keys();
    std::sort(fix.begin(), fix.end());
    for (std::int64_t entry : fix) {
        if (!trn.findKey({entry}))
            continue;
        trn.edit();
        trn.setValue(QStringLiteral("Unapplied Amount"), unapplied[entry]);
        trn.post();
    }
}
