/*
 * Turns unbilled charges into insurance claims, or estimate charges into estimate claims when the
 * mode says so (KVTRNE and KVCLAE in place of KVTRN and KVCLA). ClaimCreation::create checks the
 * permission, asks for ClaimCriteria, hands them to a Run and reports the outcome, and in every
 * case past the permission check it fills claim amounts and first dates still missing. Run reads
 * the matching charges in chart-ordered slices and loads the cases of each slice's charts. It
 * groups adjacent charges that may share a claim and splits a group by the primary receiver's
 * transaction maximum. It writes one claim per part above the minimum and stamps each charge with
 * the claim number, all inside one batch unit.
 */
#include "ClaimCreation.h"

#include "BatchProgress.h"
#include "ClaimService.h"
#include "ClaimStatus.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "EventRules.h"
#include "MessageBoxes.h"
#include "PermissionItems.h"
#include "PracticeOptions.h"
#include "RowData.h"
#include "RowQueries.h"
#include "Session.h"
#include "Settings.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <QHash>
#include <algorithm>
#include <array>

namespace {

// Settings section and value name under which the Attending Provider choice is kept as "1" or "0".
const QString CreateKey = QStringLiteral("Claim Create");
const QString AttendingValue = QStringLiteral("Attending Provider");
// The area the claim windows hand their records to the event rules under.
const QString ClaimArea = QStringLiteral("Claim:");

// Charges read per slice; a slice is widened to take its last chart whole.
constexpr int SliceRows = 2000;

// A comma list as the dialog takes it: empty items skipped, the others kept as typed (a blank
// after a comma belongs to the code).
QStringList listItems(const QString& text)
{
    // Example: "AB,,C " gives "AB" and "C "; the empty item between the commas is dropped and the
    // trailing blank stays on C.
    QStringList items;
    for (const QString& item : text.split(u','))
        if (!item.isEmpty())
            items << item;
    return items;
}

// The first four diagnosis columns use the spaced name ("Diagnosis Code 1".."4"); from i = 4 on
// they use the underscore form ("Diagnosis_Code5".."8"). poaColumn always uses the underscore
// form, e.g. i = 0 gives "Diagnosis_Code1_POA".
QString diagnosisColumn(int i)
{
    return i < 4 ? QStringLiteral("Diagnosis Code %1").arg(i + 1) : QStringLiteral("Diagnosis_Code%1").arg(i + 1);
}
QString poaColumn(int i) { return QStringLiteral("Diagnosis_Code%1_POA").arg(i + 1); }

// One unbilled charge as the run needs it.
struct Charge {
    std::int64_t entry = 0;
    QString chart;
    std::int64_t caseNumber = 0;
    QString attending;
    std::array<QString, 8> diagnosis;
    std::array<QString, 8> poa;
    QString facility;
    // Built from the raw integer ticks that moneyTicksSql selects, not from a formatted value.
    Currency amount;
    QDate dateFrom;
};

// The case data a group needs; an empty carrier slot means the case has no carrier in that
// position.
struct CaseInfo {
    std::array<QString, 3> carriers;
    QString billingCode, indicator, assignedProvider;
    bool hasCarrier() const
    {
        return std::any_of(carriers.begin(), carriers.end(), [](const QString& c) { return !c.isEmpty(); });
    }
};

struct Carrier {
    QString receiver;
    std::array<QString, 3> billingMethod;   // Default Billing Method, ... 2, ... 3
};

// The chart is upper-cased so that a KVCAS chart and a charge's chart that differ only in case
// give the same key; the separator keeps chart and number from running together.
QString caseKey(const QString& chart, std::int64_t caseNumber)
{
    return chart.toUpper() + u'\x1f' + QString::number(caseNumber);
}

// Everything the run reads once and keeps for its length.
class Run
{
public:
    // m_chartExpr must be set before buildChargeQuery, which puts it into the WHERE and ORDER BY;
    // the carriers are read once for the whole run, while cases are reloaded per slice.
    Run(Session& s, ClaimCreation::Mode mode, const ClaimCriteria& criteria, const QString& onlyChart,
        BatchProgress& progress)
        : m_s(s), m_c(s.connection()), m_mode(mode), m_criteria(criteria), m_batch(m_c, progress)
    {
        const bool estimate = mode == ClaimCreation::Mode::Estimates;
        m_trn = estimate ? QStringLiteral("KVTRNE") : QStringLiteral("KVTRN");
        m_cla = estimate ? QStringLiteral("KVCLAE") : QStringLiteral("KVCLA");
        // Clamped to 4..8 with 4 as the default, so 10 gives 8 and 2 gives 4; all eight diagnoses
        // are read, but only this many group charges and go onto the claim.
        m_diagnoses = std::clamp(s.options().number(QStringLiteral("Number_of_Diagnosis"), 4), 4, 8);
        // Unreadable minimum text becomes zero here; check() is where such text is refused.
        m_minimum = criteria.minimumAmount().value_or(Currency());
        m_editTask = s.options().flag(QStringLiteral("Edit_Task"));
        m_today = s.clock().today();
        m_user = s.userCode();
        m_chartExpr = RowQueries::keyColumn(m_c, m_trn, QStringLiteral("Chart Number"));
        buildChargeQuery(onlyChart);
        loadCarriers();
    }

    // The COUNT uses the same WHERE and parameters as the slices, so it gives the progress total.
    ClaimCreation::Result go()
    {
        m_batch.start(QStringLiteral("Creating Claims"),
                      TcpQuery::scalar(m_c, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(m_trn, m_where), m_params)
                          .toInt());
        QString after;
        bool first = true;
        while (m_batch.goOn()) {
            // The first slice has no chart bound; each later one starts past `after`, the last
            // chart already read whole.
            QList<Charge> slice = charges(first ? QString() : QStringLiteral(" AND %1 > ?").arg(m_chartExpr), after, SliceRows);
            first = false;
            if (slice.isEmpty())
                break;
            // A short slice means no more rows: it is placed and then the loop ends.
            const bool full = slice.size() == SliceRows;
            // Example: with 2000 rows whose last 10 belong to chart X, those 10 are dropped and
            // every row of X is read again with no limit, so no group is split across slices. The
            // next slice starts after X. A slice that is all one chart empties here and is
            // refilled whole.
            if (full) {
                // The last chart may go on past the slice: read it whole.
                after = slice.back().chart;
                while (!slice.isEmpty() && slice.back().chart == after)
                    slice.removeLast();
                slice += charges(QStringLiteral(" AND %1 = ?").arg(m_chartExpr), after, 0);
            }
            // Rows come in chart order, so the front and back charts bound the cases that this
            // slice needs.
            loadCases(slice.front().chart, slice.back().chart);
            placeSlice(slice);
            if (!full)
                break;
        }
        m_result.outcome = m_batch.outcome();
        return m_result;
    }

private:
    // Base conditions: charges not yet on a claim (Claim Number 0), at least one insurance marked
    // responsible, and a Transaction Type below "H". Each added condition pushes its parameter in
    // the same order, because charges() binds m_params by position.
    void buildChargeQuery(const QString& onlyChart)
    {
        QStringList conds{QStringLiteral("[Claim Number] = 0"),
                          QStringLiteral("([Insurance 1 Responsible] = ? OR [Insurance 2 Responsible] = ? OR "
                                         "[Insurance 3 Responsible] = ?)"),
                          QStringLiteral("[Transaction Type] < ?")};
        // The three trues go with the three Responsible placeholders, and "H" with the type bound.
        m_params = {true, true, true, QStringLiteral("H")};
        auto add = [&](const QString& cond, const Value& v) {
            conds << cond;
            m_params << v;
        };
        if (!onlyChart.isEmpty())
            add(QStringLiteral("%1 = ?").arg(m_chartExpr), onlyChart);
        if (!m_criteria.fromChart.isEmpty())
            add(QStringLiteral("%1 >= ?").arg(m_chartExpr), m_criteria.fromChart);
        if (!m_criteria.toChart.isEmpty())
            add(QStringLiteral("%1 <= ?").arg(m_chartExpr), m_criteria.toChart);
        if (m_criteria.fromDate.isValid())
            add(QStringLiteral("[Date From] >= ?"), m_criteria.fromDate);
        if (m_criteria.toDate.isValid())
            add(QStringLiteral("[Date From] <= ?"), m_criteria.toDate);
        if (!m_criteria.location.isEmpty())
            add(QStringLiteral("[Place of Service] = ?"), m_criteria.location);
        // With attending unset, the provider criterion filters the case's Assigned Provider in
        // loadCases instead.
        if (m_criteria.attending && !m_criteria.provider.isEmpty())
            add(QStringLiteral("[Attending Provider] = ?"), m_criteria.provider);
        m_where = conds.join(QStringLiteral(" AND "));

        QStringList columns{QStringLiteral("[Entry Number]"), QStringLiteral("[Chart Number]"),
                            QStringLiteral("[Case Number]"), QStringLiteral("[Attending Provider]")};
        for (int i = 0; i < 8; ++i)
            columns << QStringLiteral("[%1]").arg(diagnosisColumn(i)) << QStringLiteral("[%1]").arg(poaColumn(i));
        // Column positions that charges() reads by index: entry 0, chart 1, case 2, attending 3,
        // diagnosis/POA pairs 4..19, facility 20, amount ticks 21, date 22.
        columns << QStringLiteral("[Facility]") << moneyTicksSql(m_c.kind(), QStringLiteral("[Amount]"))
                << QStringLiteral("[Date From]");
        // Ends with WHERE so that charges() can append m_where directly.
        m_select = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(columns.join(QStringLiteral(", ")), m_trn);

        // Every part of the group key is in the order, so that a group is one run of rows.
        QStringList order{m_chartExpr, QStringLiteral("[Case Number]")};
        // The attending provider and the first m_diagnoses diagnoses enter the order exactly as
        // sameGroup compares them; Entry Number last fixes the order inside a group.
        if (m_criteria.attending)
            order << QStringLiteral("[Attending Provider]");
        for (int i = 0; i < m_diagnoses; ++i)
            order << QStringLiteral("[%1]").arg(diagnosisColumn(i));
        for (int i = 0; i < m_diagnoses; ++i)
            order << QStringLiteral("[%1]").arg(poaColumn(i));
        order << QStringLiteral("[Facility]") << QStringLiteral("[Entry Number]");
        m_order = QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }

    // With an empty chartCondition no chart parameter is bound; otherwise `chart` takes the
    // placeholder after m_params. A limit of 0 means no LIMIT.
    QList<Charge> charges(const QString& chartCondition, const QString& chart, int limit)
    {
        QString sql = m_select + m_where + chartCondition + m_order;
        if (limit > 0)
            sql += QStringLiteral(" LIMIT %1").arg(limit);
        // The statement is cached by its SQL text, so it is reset before binding and again after
        // reading so the next call with the same text can reuse it.
        Statement& st = m_c.cached(sql);
        st.reset();
        int p = 0;
        for (const Value& v : m_params)
            st.bind(p++, v);
        if (!chartCondition.isEmpty())
            st.bind(p, chart);
        QList<Charge> rows;
        auto text = [&](int column) { return st.value(column, FieldType::Char).toString().trimmed(); };
        while (st.next()) {
            Charge ch;
            ch.entry = st.value(0, FieldType::Integer).toInt();
            ch.chart = text(1);
            ch.caseNumber = st.value(2, FieldType::Integer).toInt();
            ch.attending = text(3);
            for (int i = 0; i < 8; ++i) {
                ch.diagnosis[i] = text(4 + 2 * i);
                ch.poa[i] = text(5 + 2 * i);
            }
            ch.facility = text(20);
            ch.amount = Currency::fromRaw(st.value(21, FieldType::Integer).toInt());
            ch.dateFrom = st.value(22, FieldType::Date).toDate();
            rows.append(std::move(ch));
        }
        st.reset();
        return rows;
    }

    // Receiver maximums and carriers are keyed by upper-cased code, and every lookup upper-cases
    // too, so codes match regardless of case.
    void loadCarriers()
    {
        QHash<QString, int> maximum;
        for (const RowData& r : RowQueries::selectRows(m_c, QStringLiteral("SELECT [Code], [Maximum Transactions] FROM KVECR")))
            maximum.insert(r.text(QStringLiteral("Code")).toUpper(), int(r.integer(QStringLiteral("Maximum Transactions"))));
        m_receiverMaximum = maximum;
        for (const RowData& r : RowQueries::selectRows(
                 m_c, QStringLiteral("SELECT [Code], [EMC Receiver], [Default Billing Method], [Default Billing Method 2], "
                                     "[Default Billing Method 3] FROM KVINS"))) {
            Carrier carrier;
            carrier.receiver = r.text(QStringLiteral("EMC Receiver"));
            carrier.billingMethod = {r.text(QStringLiteral("Default Billing Method")),
                                     r.text(QStringLiteral("Default Billing Method 2")),
                                     r.text(QStringLiteral("Default Billing Method 3"))};
            m_carriers.insert(r.text(QStringLiteral("Code")).toUpper(), carrier);
        }
    }

    // The cases of the slice's charts that pass the case criteria, by chart and case.
    void loadCases(const QString& fromChart, const QString& toChart)
    {
        // Bounds from the slice are upper-cased to compare with this key expression; cash cases
        // (Cash Case true) are left out.
        const QString chart = RowQueries::keyColumn(m_c, QStringLiteral("KVCAS"), QStringLiteral("Chart Number"), true);
        QStringList conds{QStringLiteral("%1 >= ?").arg(chart), QStringLiteral("%1 <= ?").arg(chart),
                          QStringLiteral("([Cash Case] IS NULL OR [Cash Case] = ?)")};
        QList<Value> params{fromChart.toUpper(), toChart.toUpper(), false};
        // Each non-empty list adds one OR group of case-insensitive matches, e.g. carriers
        // "AET,BCB" binds AET and BCB to two UPPER([Insurance Carrier #1]) = ? tests; an empty
        // list adds nothing.
        auto anyOf = [&](const QString& column, const QStringList& items) {
            if (items.isEmpty())
                return;
            QStringList alternatives;
            for (const QString& item : items) {
                alternatives << QStringLiteral("UPPER([%1]) = ?").arg(column);
                params << item.toUpper();
            }
            conds << QStringLiteral("(%1)").arg(alternatives.join(QStringLiteral(" OR ")));
        };
        anyOf(QStringLiteral("Insurance Carrier #1"), listItems(m_criteria.carriers));
        anyOf(QStringLiteral("Billing Code"), listItems(m_criteria.billingCodes));
        anyOf(QStringLiteral("Indicator 1"), listItems(m_criteria.caseIndicators));
        if (!m_criteria.attending)
            anyOf(QStringLiteral("Assigned Provider"), listItems(m_criteria.provider));

        Statement& st = m_c.cached(
            QStringLiteral("SELECT [Chart Number], [Case Number], [Insurance Carrier #1], [Insurance Carrier #2], "
                           "[Insurance Carrier #3], [Billing Code], [Indicator 1], [Assigned Provider] FROM KVCAS WHERE ")
            + conds.join(QStringLiteral(" AND ")));
        st.reset();
        for (int i = 0; i < params.size(); ++i)
            st.bind(i, params[i]);
        // Only the current slice's cases are kept; a charge whose case is missing here failed the
        // case criteria or is a cash case.
        m_cases.clear();
        auto text = [&](int column) { return st.value(column, FieldType::Char).toString().trimmed(); };
        while (st.next()) {
            CaseInfo info;
            info.carriers = {text(2), text(3), text(4)};
            info.billingCode = text(5);
            info.indicator = text(6);
            info.assignedProvider = text(7);
            m_cases.insert(caseKey(text(0), st.value(1, FieldType::Integer).toInt()), info);
        }
        st.reset();
    }

    // A POA is compared only where its diagnosis is set, matching claimRecord, which blanks the
    // POA of an empty diagnosis.
    bool sameGroup(const Charge& a, const Charge& b) const
    {
        if (a.chart != b.chart || a.caseNumber != b.caseNumber || a.facility != b.facility)
            return false;
        if (m_criteria.attending && a.attending != b.attending)
            return false;
        for (int i = 0; i < m_diagnoses; ++i)
            if (a.diagnosis[i] != b.diagnosis[i] || (!a.diagnosis[i].isEmpty() && a.poa[i] != b.poa[i]))
                return false;
        return true;
    }

    // Each group is the longest run of rows that sameGroup matches to the group's first row.
    void placeSlice(const QList<Charge>& rows)
    {
        for (qsizetype begin = 0; begin < rows.size() && m_batch.goOn();) {
            qsizetype end = begin + 1;
            while (end < rows.size() && sameGroup(rows[begin], rows[end]))
                ++end;
            placeGroup(rows, begin, end);
            begin = end;
        }
    }

    void placeGroup(const QList<Charge>& rows, qsizetype begin, qsizetype end)
    {
        const Charge& head = rows[begin];
        const auto found = m_cases.constFind(caseKey(head.chart, head.caseNumber));
        // Charges with no qualifying case, or whose case has no carrier, are only counted as
        // progress and stay unbilled.
        if (found == m_cases.cend() || !found->hasCarrier()) {
            m_batch.advance(end - begin);
            return;
        }
        const CaseInfo& info = *found;
        // The primary carrier's receiver may take only so many transactions per claim; each part
        // of a longer group is a claim of its own and must reach the minimum by itself.
        int maximum = 0;
        if (!info.carriers[0].isEmpty()) {
            const QString receiver = m_carriers.value(info.carriers[0].toUpper()).receiver;
            if (!receiver.isEmpty())
                maximum = std::max(0, m_receiverMaximum.value(receiver.toUpper()));
        }
        // Example: maximum 6 and a 14-charge group give parts of 6, 6 and 2. No primary carrier,
        // no receiver, or a maximum of 0 or below gives one part for the whole group.
        const qsizetype step = maximum > 0 ? maximum : end - begin;
        for (qsizetype part = begin; part < end && m_batch.goOn(); part += step) {
            const qsizetype partEnd = std::min(end, part + step);
            Currency total;
            for (qsizetype i = part; i < partEnd; ++i)
                total = roundMoney(total + rows[i].amount);
            // Strictly greater: with the default zero minimum, a part totalling zero or a credit
            // makes no claim.
            if (total > m_minimum)
                makeClaim(info, rows, part, partEnd);
            else
                m_batch.advance(partEnd - part);
        }
    }

    // Builds the claim row from the group's first charge; the caller sets the amount, the first
    // date of service and, later, the claim number.
    RowData claimRecord(const CaseInfo& info, const Charge& head) const
    {
        const bool estimate = m_mode == ClaimCreation::Mode::Estimates;
        RowData r;
        // New claims start with no batch numbers and no submissions in any position.
        for (const char* zero : {"Batch Number 1", "Batch Number 2", "Batch Number 3", "Primary Submission Count",
                                 "Secondary Submission Cnt", "Tertiary Submission Count"})
            r.set(QLatin1String(zero), 0);
        r.set(QStringLiteral("Date Created"), m_today);
        r.set(QStringLiteral("Chart Number"), head.chart);
        r.set(QStringLiteral("Case Number"), head.caseNumber);
        r.set(QStringLiteral("Billing Code"), info.billingCode);
        r.set(QStringLiteral("Indicator 1"), info.indicator);
        for (int i = 0; i < 3; ++i)
            r.set(QStringLiteral("Insurance Carrier %1").arg(i + 1), info.carriers[i]);
        // With attending grouping, the claim's provider comes from the charges; otherwise it is
        // the case's assigned provider.
        r.set(QStringLiteral("Provider"), m_criteria.attending ? head.attending : info.assignedProvider);
        for (int i = 0; i < m_diagnoses; ++i) {
            r.set(diagnosisColumn(i), head.diagnosis[i]);
            r.set(poaColumn(i), head.diagnosis[i].isEmpty() ? QString() : head.poa[i]);
        }
        r.set(QStringLiteral("Facility"), head.facility);

        static const char* const methodColumns[] = {"Primary Billing Method", "Secondary Billing Method",
                                                    "Tertiary Billing Method"};
        for (int i = 0; i < 3; ++i) {
            const QString status = ClaimStatuses::column(i + 1);
            if (info.carriers[i].isEmpty()) {
                r.set(status, ClaimStatuses::code(ClaimStatus::Done));
                // Without a secondary carrier its method is paper; the tertiary's stays blank.
                r.set(QLatin1String(methodColumns[i]), i == 1 ? QStringLiteral("P") : QString());
                continue;
            }
            // An unknown carrier code yields an empty Carrier: a blank receiver and an electronic
            // method.
            const Carrier carrier = m_carriers.value(info.carriers[i].toUpper());
            r.set(QStringLiteral("EMC Receiver %1").arg(i + 1), carrier.receiver);
            r.set(status, ClaimStatuses::code(ClaimStatus::ReadyToSend));
            // Position i reads the carrier's own default for that position; an estimate's primary
            // is always paper.
            const bool paper = (i == 0 && estimate) || carrier.billingMethod[i] == QLatin1String("Paper");
            r.set(QLatin1String(methodColumns[i]), paper ? QStringLiteral("P") : QStringLiteral("E"));
        }
        if (!m_user.isEmpty())
            r.set(QStringLiteral("User Code"), m_user);
        return r;
    }

    void makeClaim(const CaseInfo& info, const QList<Charge>& rows, qsizetype begin, qsizetype end)
    {
        std::int64_t claim = 0, placed = 0;
        Currency total;
        // The unit is taken as committed only if the done count rises past this value.
        const std::int64_t doneBefore = m_batch.outcome().done;
        m_batch.unit(
            QStringLiteral("Chart %1, case %2").arg(rows[begin].chart).arg(rows[begin].caseNumber),
            [&] {
                // The captured results are reset at the start of the body so that each pass of the
                // unit starts from zero.
                claim = 0;
                placed = 0;
                total = Currency();
                RowData record = claimRecord(info, rows[begin]);
                // The claim is whole when it commits: its amount and first date of service are
                // those of the charges it gets (a run cut short leaves no claim to fill later).
                auto setSums = [&](qsizetype from, qsizetype to, const std::function<bool(qsizetype)>& placedRow) {
                    Currency sum;
                    QDate first;
                    for (qsizetype i = from; i < to; ++i) {
                        if (!placedRow(i))
                            continue;
                        sum = roundMoney(sum + rows[i].amount);
                        if (rows[i].dateFrom.isValid() && (!first.isValid() || rows[i].dateFrom < first))
                            first = rows[i].dateFrom;
                    }
                    record.set(QStringLiteral("Amount"), sum);
                    record.set(QStringLiteral("First Date of Service"), first.isValid() ? Value(QDateTime(first, QTime(0, 0))) : Value());
                };
                // First written with every charge of the part, as if all of them get stamped.
                setSums(begin, end, [](qsizetype) { return true; });
                TcpTable& table = claimTable();
                table.append();
                record.writeTo(table);
                table.post();
                // The new claim number is the table's auto-increment field after the post.
                claim = table.field(table.def().autoIncField()).asInteger();
                // Only charges still unbilled: another workstation may have placed some meanwhile.
                Statement& stamp = m_c.cached(
                    QStringLiteral("UPDATE %1 SET [Claim Number] = ?, [Date Modified] = ? WHERE %2 = ? AND [Claim Number] = 0")
                        .arg(m_trn, RowQueries::keyColumn(m_c, m_trn, QStringLiteral("Entry Number"))));
                const Value stampTime(m_c.stampNow());
                // Records per row whether this claim got the charge, so that the sums can be
                // recomputed over those alone.
                QList<bool> stamped(end - begin, false);
                for (qsizetype i = begin; i < end; ++i) {
                    stamp.reset();
                    stamp.bind(0, claim);
                    stamp.bind(1, stampTime);
                    stamp.bind(2, rows[i].entry);
                    // Stepping the statement runs the UPDATE; affectedRows then shows whether the
                    // charge was still at claim 0.
                    while (stamp.next()) {
                    }
                    if (stamp.affectedRows() > 0) {
                        stamped[i - begin] = true;
                        ++placed;
                        total = roundMoney(total + rows[i].amount);
                    }
                    stamp.reset();
                }
                // Every charge went elsewhere, so the empty claim row is removed and nothing is
                // counted.
                if (placed == 0) {
                    TcpQuery::exec(m_c, QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                                            .arg(m_cla, RowQueries::keyColumn(m_c, m_cla, QStringLiteral("Claim Number"))),
                                   {claim});
                    return;
                }
                if (placed < end - begin) {
                    // Some went to another workstation's claim: the sums of those that came.
                    setSums(begin, end, [&](qsizetype i) { return stamped[i - begin]; });
                    TcpQuery::exec(m_c, QStringLiteral("UPDATE %1 SET [Amount] = ?, [First Date of Service] = ? WHERE %2 = ?")
                                            .arg(m_cla, RowQueries::keyColumn(m_c, m_cla, QStringLiteral("Claim Number"))),
                                   {record.value(QStringLiteral("Amount")), record.value(QStringLiteral("First Date of Service")), claim});
                }
                // The event rules get the record with the claim number that the post produced.
                record.set(QStringLiteral("Claim Number"), claim);
                EventRules::handOver(m_c, ClaimArea, record, EventRules::Event::Saved, m_editTask);
            },
            end - begin);
        // A failed unit may leave values in claim, placed and total, but they are added to the
        // result only when the unit completed.
        if (m_batch.outcome().done > doneBefore && placed > 0) {
            m_result.claims << claim;
            m_result.transactions += placed;
            m_result.total = m_result.total + total;
        }
    }

    // Opened on first use and reused for every claim of the run.
    TcpTable& claimTable()
    {
        if (!m_claimTable) {
            m_claimTable = std::make_unique<TcpTable>(m_c);
            m_claimTable->setTableName(m_cla);
            m_claimTable->open();
        }
        return *m_claimTable;
    }

    Session& m_s;
    Connection& m_c;
    ClaimCreation::Mode m_mode;
    const ClaimCriteria& m_criteria;
    BatchRun m_batch;
    QString m_trn, m_cla, m_chartExpr, m_where, m_select, m_order, m_user;
    QList<Value> m_params;
    int m_diagnoses = 4;
    Currency m_minimum;
    bool m_editTask = false;
    QDate m_today;
    QHash<QString, Carrier> m_carriers;
    QHash<QString, int> m_receiverMaximum;
    QHash<QString, CaseInfo> m_cases;
    std::unique_ptr<TcpTable> m_claimTable;
    ClaimCreation::Result m_result;
};

} // namespace

// ---------------------------------------------------------------- criteria

std::optional<ClaimCriteria::Refusal> ClaimCriteria::check() const
{
    // Checks run in order, and the first failure names the field to fix. Chart bounds compare as
    // case-sensitive strings.
    if (fromDate.isValid() && toDate.isValid() && toDate < fromDate)
        return Refusal{Field::ToDate, QStringLiteral("A date entered is not correct.  Enter a valid date\n"
                                                     "and make sure that the TO date is on or after the FROM date.")};
    if (!toChart.isEmpty() && toChart < fromChart)
        return Refusal{Field::ToChart, QStringLiteral("The TO Chart Number is not correct.  Enter a number that\n"
                                                      "is \"alphabetically greater\" than the FROM Chart Number.")};
    // Counts every character of each comma item, blanks included, so " AETNA" with six characters
    // is refused.
    for (const QString& code : carriers.split(u','))
        if (code.size() > 5)
            return Refusal{Field::Carriers, QStringLiteral("Each insurance code must be 5 (or less) characters.")};
    if (!minimumAmount())
        return Refusal{Field::Minimum, QStringLiteral("The minimum claim amount must be a number, such as 25.00.")};
    return std::nullopt;
}

// Blank text means zero; more than 10 characters after trimming is refused; otherwise the result
// is whatever Currency::parse gives.
std::optional<Currency> ClaimCriteria::minimumAmount() const
{
    const QString text = minimum.trimmed();
    if (text.isEmpty())
        return Currency();
    if (text.size() > 10)
        return std::nullopt;
    return Currency::parse(text);
}

// Only a stored "1" turns attending grouping on.
bool ClaimCriteria::attendingDefault(const Settings& settings)
{
    return settings.readString(Settings::dialogKey(CreateKey), AttendingValue) == QLatin1String("1");
}

void ClaimCriteria::saveAttendingDefault(Settings& settings, bool attending)
{
    settings.writeString(Settings::dialogKey(CreateKey), AttendingValue, attending ? QStringLiteral("1") : QStringLiteral("0"));
}

// ---------------------------------------------------------------- the run

const QString ClaimCreation::InformationText = QStringLiteral(
    "No new claims were created. If you expected some to be created, check the following items:\n"
    "1. The patient's case needs at least one insurance carrier.\n"
    "2. The filter used to select transactions for claim creation "
    "may be excluding all transactions that are eligible to be "
    "placed on a claim.\n"
    "3. The transaction needs at least one insurance carrier that"
    "is responsible for payment.");

ClaimCreation::ClaimCreation(Session& session, Mode mode) : m_s(session), m_mode(mode) {}

// The same tables that Run picks for the mode.
QString ClaimCreation::transactionTable() const
{
    return m_mode == Mode::Estimates ? QStringLiteral("KVTRNE") : QStringLiteral("KVTRN");
}

QString ClaimCreation::claimTable() const
{
    return m_mode == Mode::Estimates ? QStringLiteral("KVCLAE") : QStringLiteral("KVCLA");
}

ClaimCreation::Result ClaimCreation::run(const ClaimCriteria& criteria, BatchProgress& progress, const QString& onlyChart)
{
    Run run(m_s, m_mode, criteria, onlyChart, progress);
    return run.go();
}

// Without the permission, nothing is asked and nothing runs. Cancelling the criteria yields no
// result, but missing amounts are still filled. A run that throws leaves the result empty.
std::optional<ClaimCreation::Result> ClaimCreation::create(
    const std::function<std::optional<ClaimCriteria>()>& askCriteria, BatchProgress& progress)
{
    if (!m_s.allowed(PermissionItems::CreateClaims))
        return std::nullopt;
    const std::optional<ClaimCriteria> criteria = askCriteria();
    std::optional<Result> result;
    if (criteria) {
        try {
            result = run(*criteria, progress);
            // A failure message takes precedence; the information text appears only when no charge
            // was placed and the run was not aborted.
            if (!result->outcome.lastFailure.isEmpty())
                m_s.boxes().error(result->outcome.lastFailure);
            else if (result->transactions == 0 && !result->outcome.aborted)
                m_s.boxes().inform(InformationText, QStringLiteral("Information"));
        } catch (const DataError& e) {
            // Reading failed: the claims already made stay, and still get their amounts below.
            m_s.boxes().error(e.text());
        }
    }
    fillMissingAmounts();
    return result;
}

namespace {

// The stored procedure keeps to the practice's claims; estimate claims get the same sums from here.
// `onlyMissing`: Amount and First Date of Service are filled only where empty.
void setEstimateAmounts(Connection& c, const QList<std::int64_t>& claims, bool onlyMissing)
{
    const QString claimKey = RowQueries::keyColumn(c, QStringLiteral("KVTRNE"), QStringLiteral("Claim Number"));
    Transaction tx(c);
    for (const std::int64_t number : claims) {
        const auto sums = RowQueries::selectOne(
            c, QStringLiteral("SELECT SUM(%1) AS [Ticks], MIN([Date From]) AS [First] FROM KVTRNE WHERE %2 = ?")
                   .arg(moneyTicksSql(c.kind(), QStringLiteral("[Amount]")), claimKey),
            {number});
        const bool none = !sums || sums->value(QStringLiteral("Ticks")).isNull();
        if (none && onlyMissing)
            continue;
        const Value amount = none ? Value() : Value(roundMoney(Currency::fromRaw(sums->value(QStringLiteral("Ticks")).toInt())));
        const Value first = none ? Value() : Value(QDateTime(sums->date(QStringLiteral("First")), QTime(0, 0)));
        TcpQuery::exec(c,
                       onlyMissing ? QStringLiteral("UPDATE KVCLAE SET [Amount] = COALESCE([Amount], ?), "
                                                    "[First Date of Service] = COALESCE([First Date of Service], ?) WHERE [Claim Number] = ?")
                                   : QStringLiteral("UPDATE KVCLAE SET [Amount] = ?, [First Date of Service] = ? WHERE [Claim Number] = ?"),
                       {amount, first, number});
    }
    tx.commit();
}

} // namespace

// The regular-claim fill always runs; in estimate mode, KVCLAE rows lacking either value are also
// filled, where COALESCE keeps any value already present.
void ClaimCreation::fillMissingAmounts()
{
    Connection& c = m_s.connection();
    Claims::fillMissingAmountsAndDates(c);
    if (m_mode != Mode::Estimates)
        return;
    QList<std::int64_t> open;
    for (const RowData& claim : RowQueries::selectRows(
             c, QStringLiteral("SELECT [Claim Number] FROM KVCLAE WHERE [Amount] IS NULL OR [First Date of Service] IS NULL")))
        open << claim.integer(QStringLiteral("Claim Number"));
    if (!open.isEmpty())
        setEstimateAmounts(c, open, true);
}

// Unlike fillMissingAmounts, this overwrites both values for the one claim.
void ClaimCreation::setAmountAndFirstDate(std::int64_t claim)
{
    if (m_mode == Mode::Claims)
        Claims::setAmountAndFirstDate(m_s.connection(), claim);
    else
        setEstimateAmounts(m_s.connection(), {claim}, false);
}
