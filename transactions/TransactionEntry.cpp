// Transaction entry: construction, the chart, the case and the document number, and loading the rows.
#include "TransactionEntry.h"

#include "PermissionItems.h"

#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "Dates.h"
#include "EntryRules.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "MultiLink.h"
#include "PayCharges.h"
#include "RowQueries.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionLookup.h"

#include <QRegularExpression>
#include <algorithm>

using namespace TransactionTypes;
using namespace EntryRules;
using RowQueries::keyColumn;
using namespace EntryColumns;

// ---------------------------------------------------------------- construction

TransactionEntry::TransactionEntry(Session& session, bool viewOnly)
    : m_s(session), m_c(session.connection()), m_boxes(session.boxes()), m_viewOnly(viewOnly),
      m_options(EntryOptions::from(session.options())), m_owner{Caption}
{
    m_counter.reset();
    // Each grid's column titles are keyed by the lower-cased column name; both grids title Date To
    // the same, but the payments grid shows Date From as plain "Date".
    m_titles[int(Grid::Charges)] = {{DateFrom.toLower(), QStringLiteral("Date From")}, {DateTo.toLower(), QStringLiteral("Date To")}};
    m_titles[int(Grid::Payments)] = {{DateFrom.toLower(), QStringLiteral("Date")}, {DateTo.toLower(), QStringLiteral("Date To")}};
}

TransactionEntry::~TransactionEntry() = default;

// Builds the KVTRN reader on first use, with the extra working columns the entry window keeps on
// each row, and caches their positions in m_pos. Any code that reads m_pos must call this first,
// as loadRows does before it uses the positions.
const EntryRules::RowReader& TransactionEntry::reader()
{
    if (!m_reader) {
        m_reader = std::make_unique<RowReader>(
            m_c, QStringLiteral("KVTRN"),
            QStringList{EntryColumns::DidEdit, EntryColumns::NewEntryNumber, EntryColumns::OldAmount,
                        EntryColumns::OldProcedureCode, EntryColumns::OldClaimNumber, EntryColumns::OldCheckNumber,
                        EntryColumns::TotalAmount, EntryColumns::UnitAmount, EntryColumns::Remainder,
                        EntryColumns::Modifiers, EntryColumns::InCollections});
        const RowReader& r = *m_reader;
        // The positions are given in the order of Positions' members, so this list and that struct
        // must change together.
        m_pos = {r.position(Amount), r.position(QStringLiteral("Units")), r.position(Type),
                 r.position(QStringLiteral("Entry Number")), r.position(Code), r.position(QStringLiteral("Claim Number")),
                 r.position(QStringLiteral("Check Number")), r.position(EntryColumns::DidEdit),
                 r.position(EntryColumns::NewEntryNumber), r.position(EntryColumns::OldAmount),
                 r.position(EntryColumns::OldProcedureCode), r.position(EntryColumns::OldClaimNumber),
                 r.position(EntryColumns::OldCheckNumber), r.position(EntryColumns::TotalAmount),
                 r.position(EntryColumns::UnitAmount), r.position(EntryColumns::Remainder),
                 r.position(EntryColumns::Modifiers), r.position(EntryColumns::InCollections)};
        // The six amounts of a charge that carry its payments and adjustment, stored by index 0 to
        // 5 in the order listed.
        const char* const paid[] = {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                                    "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount"};
        for (int i = 0; i < 6; ++i)
            m_pos.paid[i] = r.position(QString::fromLatin1(paid[i]));
    }
    return *m_reader;
}

QDate TransactionEntry::programDate() const
{
    return m_s.programDate();
}

// ---------------------------------------------------------------- messages

QString TransactionEntry::inactivePatientMessage(const QString& chart)
{
    return QStringLiteral("The patient ") + chart + QStringLiteral(" is inactive.  Please select another patient.");
}

QString TransactionEntry::copayMessage(Currency amount)
{
    return QStringLiteral("This Case requires a $") + formatNumber(u"#,##0.00", amount) + QStringLiteral(" copay for each visit.");
}

QString TransactionEntry::superbillAssignedMessage(const QString& chart)
{
    return QStringLiteral("This superbill is already assigned to Chart Number: ") + chart;
}

QString TransactionEntry::assignDocumentQuestion(bool superbill, const QString& number, const QString& chart)
{
    return QStringLiteral("Do you wish to assign ") + (superbill ? QStringLiteral("superbill") : QStringLiteral("document"))
           + QStringLiteral(" number ") + number + QStringLiteral(" to chart ") + chart + QStringLiteral("?");
}

QString TransactionEntry::viewOnlyMessage(const QString& chart)
{
    return QStringLiteral("You currently have patient with chart number ") + chart
           + QStringLiteral(" open.  Opened for viewing only.");
}

QString TransactionEntry::notAChargeMessage(const QString& code)
{
    return QStringLiteral("Procedure ") + code + QStringLiteral(" does not exist as a charge.\n")
           + QStringLiteral("No transaction will be created.");
}

// ---------------------------------------------------------------- chart

TransactionEntry::ChartResult TransactionEntry::chooseChart(const QString& typed)
{
    // When leave() refuses to give up the open chart, nothing changes and the caller is told
    // Stayed. Otherwise the old chart is released before the lookup, so a blank, unknown, inactive
    // or locked chart leaves no chart open.
    if (hasChart() && !leave())
        return ChartResult::Stayed;
    releaseChart();
    // Keys are matched trimmed and upper-cased; " ab12 " looks up "AB12".
    const QString key = typed.trimmed().toUpper();
    if (key.isEmpty())
        return ChartResult::NotFound;

    TcpTable t(m_c);
    t.setTableName(QStringLiteral("KVPAT"));
    t.setIndexName(QStringLiteral("PRIMARY"));
    // Exact match on the primary index, so a partial chart number never opens a neighbouring
    // patient.
    t.setExactMatch(true);
    t.setLockOwner(&m_owner);
    t.open();
    if (!t.findKey({key}))
        return ChartResult::NotFound;
    const RowData patient = RowData::fromTable(t);
    const QString chart = patient.text(QStringLiteral("Chart Number"));
    // An inactive patient is only warned about; no lock is taken and no case is loaded.
    if (patient.flag(QStringLiteral("Inactive"))) {
        m_boxes.warning(inactivePatientMessage(chart));
        return ChartResult::Inactive;
    }
    // A view-only window takes no lock, so it can open a chart that another window is editing.
    if (!m_viewOnly) {
        // The patient row goes into edit state: a workstation or window that has the chart open
        // already refuses it with the table layer's own message.
        try {
            // Only a record-lock failure is turned into a message and the Locked result; every
            // other data error propagates.
            t.edit();
        } catch (const DataError& e) {
            if (e.code() != DataError::RecordLocked)
                throw;
            m_boxes.error(e.text());
            return ChartResult::Locked;
        }
        // The lock is kept in m_lock for as long as the chart stays open and is dropped by
        // releaseChart; cancelling the edit afterwards leaves the patient row unchanged.
        m_lock = std::make_unique<RecordLock>(m_c, t.def().name, t.recNo(), &m_owner);
        t.cancel();
    }
    m_patientRowid = t.recNo();
    m_chart = chart;
    m_patient = patient;
    m_cases = RowQueries::selectRows(
        m_c,
        QStringLiteral("SELECT * FROM KVCAS WHERE %1 = ? ORDER BY [Case Number]")
            .arg(keyColumn(m_c, QStringLiteral("KVCAS"), QStringLiteral("Chart Number"), true)),
        {key});
    if (!m_cases.isEmpty()) {
        // Cases come back in Case Number order, so with cases 3, 7 and 12 the Oldest option opens
        // case 3 and any other setting opens case 12.
        const RowData& pick =
            m_options.caseDefault == EntryOptions::CaseDefault::Oldest ? m_cases.first() : m_cases.last();
        chooseCase(pick.integer(QStringLiteral("Case Number")));
    }
    return ChartResult::Opened;
}

bool TransactionEntry::closeChart()
{
    if (hasChart() && !leave())
        return false;
    releaseChart();
    return true;
}

// Clears every piece of per-chart state, including the record lock and the pending edit, so the
// window returns to having no chart; it neither asks nor saves, and callers run leave() first.
void TransactionEntry::releaseChart()
{
    m_edit.reset();
    m_lock.reset();
    m_patientRowid = 0;
    m_chart.clear();
    m_patient = RowData();
    m_cases.clear();
    m_caseNumber = 0;
    m_case = RowData();
    m_alert.clear();
    m_visit = VisitCounter();
    m_global = Posting::GlobalPeriod();
    m_typedDocument.clear();
    m_superbillMissing = false;
    m_copayShown = false;
    m_sets = RowSets();
    m_loaded.clear();
    m_loadedApplications.clear();
    m_focus = Focus();
    m_paymentToApply = -1;
    m_taxable = Currency();
}

// ---------------------------------------------------------------- case

bool TransactionEntry::chooseCase(std::int64_t caseNumber)
{
    // A case is taken only when the open chart can be left and the case's Chart Number matches the
    // open chart, ignoring case; on a false return the current case stays as it was.
    if (!hasChart())
        return false;
    if (hasCase() && !leave())
        return false;
    const auto cas = TransactionLookup::findCase(m_c, caseNumber);
    if (!cas || cas->text(QStringLiteral("Chart Number")).compare(m_chart, Qt::CaseInsensitive) != 0)
        return false;
    m_caseNumber = caseNumber;
    m_case = *cas;
    // The global period and visit series are seeded from the case row before the rows load,
    // because posting reads them from here on.
    m_global = Posting::GlobalPeriod::ofCase(m_case);
    m_visit = VisitCounter();
    m_visit.counter = int(m_case.number(QStringLiteral("Visit Series Counter")));
    m_visit.authorized = int(m_case.number(QStringLiteral("Authorized No of Visits")));
    m_visit.seriesId = m_case.text(QStringLiteral("Visit Series ID")).trimmed();
    m_visit.lastVisit = m_case.date(QStringLiteral("Last Visit Date"));
    m_copayShown = false;
    m_taxable = Currency();
    m_paymentToApply = -1;
    // Loading needs m_caseNumber and m_case already set; the alert and notes are shown only after
    // the rows are in place.
    loadRows();

    m_alert = buildCaseAlert();
    if (!m_alert.isEmpty())
        m_boxes.warning(m_alert);
    showCaseNotes();
    return true;
}

QString TransactionEntry::buildCaseAlert()
{
    // Each applicable warning is appended followed by two carriage returns; when none applies the
    // text stays empty and chooseCase shows no box.
    QString alert;
    auto add = [&](const QString& part) { alert += part + QStringLiteral("\r\r"); };
    const QDate today = m_s.clock().today();

    if (m_case.flag(QStringLiteral("Case Closed")))
        add(QStringLiteral("This case has been closed."));
    if (m_case.isBlank(QStringLiteral("Insurance Carrier #1")) && !m_case.flag(QStringLiteral("Cash Case")))
        add(QStringLiteral("This case has no primary insurance carrier.\r") + QStringLiteral("If a carrier is to be assigned to this case,\r")
            + QStringLiteral("do it before creating transactions for it."));
    static const char* const positions[] = {"primary", "secondary", "tertiary"};
    // Carriers are checked only where KVINS exists; each non-blank carrier of the three is looked
    // up upper-cased, and one that is not found adds no warning.
    if (m_c.hasTable(QStringLiteral("KVINS"))) {
        const QString sql = QStringLiteral("SELECT [Inactive] FROM KVINS WHERE %1 = ?")
                                .arg(keyColumn(m_c, QStringLiteral("KVINS"), QStringLiteral("Code"), true));
        for (int n = 1; n <= 3; ++n) {
            const QString carrier = m_case.text(QStringLiteral("Insurance Carrier #%1").arg(n)).trimmed();
            if (carrier.isEmpty())
                continue;
            const auto row = RowQueries::selectOne(m_c, sql, {carrier.toUpper()});
            if (row && row->flag(QStringLiteral("Inactive")))
                add(QStringLiteral("The %1 insurance carrier for this case (").arg(QLatin1String(positions[n - 1])) + carrier
                    + QStringLiteral(") is inactive."));
        }
    }
    const QDate policyEnd = m_case.date(QStringLiteral("Policy #1 End Date"));
    // The policy warning appears only when the end date lies strictly before today, so a policy
    // ending today raises none.
    if (policyEnd.isValid() && policyEnd < today)
        add(QStringLiteral("Transactions entered for today's date will be beyond the ") + QStringLiteral("\r")
            + QStringLiteral("insurance policy expiration date."));
    const QDate authThrough = m_case.date(QStringLiteral("Treatment Auth Through"));
    if (authThrough.isValid() && authThrough < today)
        add(QStringLiteral("The authorized treatment through date for this case is ") + formatMmDdYyyy(authThrough));
    if (m_visit.nextIsLast())
        add(VisitCounter::LastVisitAlert);
    return alert;
}

void TransactionEntry::showCaseNotes()
{
    const QString notes = m_case.text(QStringLiteral("Notes")).trimmed();
    if (!notes.isEmpty())
        m_boxes.inform(notes, QStringLiteral("Allergies/Notes for case ") + QString::number(m_caseNumber));
}

void TransactionEntry::adjustVisitCounter(int counter)
{
    // Ignored in a view-only window or without a case; a negative counter is stored as 0, so -2
    // becomes 0.
    if (m_viewOnly || !hasCase())
        return;
    m_visit.counter = std::max(0, counter);
    // The KVCAS write runs inside a transaction; the in-memory case row is updated afterwards even
    // when the case is not found in the table.
    Transaction tx(m_c);
    TcpTable t(m_c);
    t.setTableName(QStringLiteral("KVCAS"));
    t.setIndexName(QStringLiteral("IDXCASENUMBER"));
    t.open();
    if (t.findKey({m_caseNumber})) {
        t.edit();
        t.setValue(QStringLiteral("Visit Series Counter"), double(m_visit.counter));
        t.post();
    }
    tx.commit();
    m_case.set(QStringLiteral("Visit Series Counter"), double(m_visit.counter));
}

QString TransactionEntry::globalCoverageLabel() const
{
    // Empty when no period is held, that is when the case has no valid end date.
    return m_global.isHeld() ? QStringLiteral("Global Coverage Until: ") + formatMdy(m_global.end) : QString();
}

// ---------------------------------------------------------------- document number

QString TransactionEntry::documentNumber() const
{
    // A typed number overrides the default derived from the program date; clearing the typed text
    // goes back to that default.
    return m_typedDocument.isEmpty() ? defaultDocumentNumber(programDate()) : m_typedDocument;
}

bool TransactionEntry::checkSuperbill(const QString& number)
{
    // Nothing is checked without a chart, a number or a KVSTR table.
    if (!hasChart() || number.isEmpty() || !m_c.hasTable(QStringLiteral("KVSTR")))
        return true;
    bool numeric = false;
    // A number that does not convert to int, such as one with letters or one beyond 32 bits, is
    // treated as not a superbill.
    const int n = number.toInt(&numeric);   // superbill numbers are 32-bit
    const bool serialized = m_options.posting.useSerializedSuperbills;
    if (!numeric) {
        // A missing superbill is flagged only when serialized superbills are in use; the number is
        // still accepted.
        m_superbillMissing = serialized;
        return true;
    }
    const auto row = RowQueries::selectOne(
        m_c, QStringLiteral("SELECT [Chart Number] FROM KVSTR WHERE [Document Number] = ?"), {std::int64_t(n)});
    if (!row) {
        m_superbillMissing = serialized;
        return true;
    }
    const QString owner = row->text(QStringLiteral("Chart Number")).trimmed();
    if (owner.isEmpty()) {
        // An unassigned superbill is offered to the open chart; either answer accepts the number.
        if (m_boxes.askYesNo(assignDocumentQuestion(serialized, number, m_chart)) == MessageBoxes::Yes)
            TcpQuery::exec(m_c, QStringLiteral("UPDATE KVSTR SET [Chart Number] = ? WHERE [Document Number] = ?"),
                           {m_chart, std::int64_t(n)});
        return true;
    }
    // False only in this case: serialized superbills, owned by another chart, and the user
    // declines to continue.
    if (serialized && owner.compare(m_chart, Qt::CaseInsensitive) != 0) {
        m_boxes.inform(superbillAssignedMessage(owner));
        return m_boxes.askYesNo(ContinueSuperbillQuestion) == MessageBoxes::Yes;
    }
    return true;
}

bool TransactionEntry::setDocumentNumber(const QString& typed)
{
    const QString number = typed.trimmed();
    // Retyping the same number neither posts nor reloads anything.
    if (number == m_typedDocument)
        return true;
    // The grid's pending line is posted first, so hasPendingChanges then covers it before rows are
    // reloaded.
    post();
    if (hasCase() && !m_showAll && hasPendingChanges() && !leave())
        return false;
    m_superbillMissing = false;
    if (!checkSuperbill(number))
        return false;
    m_typedDocument = number;
    // In show-all mode rows are not filtered by document, so a new number needs no reload there.
    if (hasCase() && !m_showAll)
        loadRows();
    return true;
}

bool TransactionEntry::setShowAll(bool on)
{
    if (on == m_showAll)
        return true;
    post();
    // Turning show-all on or off changes which rows load, so unsaved changes must be given up
    // through leave() first.
    if (hasCase() && hasPendingChanges() && !leave())
        return false;
    m_showAll = on;
    if (hasCase())
        loadRows();
    return true;
}

// ---------------------------------------------------------------- loading

void TransactionEntry::loadRows()
{
    // Every loaded set is cleared first, so with no case the grids end up empty.
    m_edit.reset();
    m_sets = RowSets();
    m_loaded.clear();
    m_loadedApplications.clear();
    m_focus = Focus();
    if (!hasCase())
        return;

    const RowReader& rows = reader();
    const QString table = QStringLiteral("KVTRN");
    QString where = QStringLiteral("%1 = ? AND %2 = ?")
                        .arg(keyColumn(m_c, table, QStringLiteral("Chart Number")),
                             keyColumn(m_c, table, QStringLiteral("Case Number")));
    // The parameters follow the placeholders: chart, case, then the document number when not
    // showing all.
    QList<Value> params{m_chart, m_caseNumber};
    if (!m_showAll) {
        where += QStringLiteral(" AND %1 = ?").arg(keyColumn(m_c, table, QStringLiteral("Document Number")));
        params << documentNumber();
    }

    // The patient's In Collections flag is copied onto every loaded row.
    const bool inCollections = m_patient.flag(QStringLiteral("In Collections"));
    Statement& st = m_c.cached(QStringLiteral("SELECT %1 FROM KVTRN WHERE %2 ORDER BY [Entry Number]").arg(rows.selectList(), where));
    st.reset();
    for (int i = 0; i < params.size(); ++i)
        st.bind(i, params[i]);
    const Positions& p = m_pos;
    while (st.next()) {
        RowData r = rows.read(st);
        // Each row starts unedited with no new entry number, and its Old columns snapshot the
        // stored amount, code, claim and check numbers so later changes can be told apart from
        // what was saved.
        r.setAt(p.didEdit, false);
        r.setAt(p.newEntry, std::int64_t(0));
        r.setAt(p.oldAmount, r.valueAt(p.amount));
        r.setAt(p.oldCode, r.valueAt(p.code));
        r.setAt(p.oldClaim, r.valueAt(p.claim));
        r.setAt(p.oldCheck, r.valueAt(p.check));
        r.setAt(p.inCollections, inCollections);
        const bool charge = isCharge(r.valueAt(p.type).toString());
        refreshComputed(r, charge ? Grid::Charges : Grid::Payments);
        // m_loaded keeps a copy keyed by Entry Number before the row is moved into the charges or
        // payments set by its type.
        m_loaded.insert(r.valueAt(p.entry).toInt(), r);
        (charge ? m_sets.charges : m_sets.payments).append(std::move(r));
    }
    st.reset();

    // The applications of the rows shown: by charge and by payment.
    const QString pax = QStringLiteral("KVPAX");
    // The entry subquery reuses the row filter, so its placeholders appear once in each half of
    // the UNION.
    const QString entries = QStringLiteral("SELECT [Entry Number] FROM KVTRN WHERE ") + where;
    const QString columns = QStringLiteral("[Payment Reference], [Charge Reference], [Payment Amount], [Who Paid], [Deposit ID]");
    // UNION removes duplicates, so an application whose charge and payment are both shown is
    // listed once.
    Statement& ap = m_c.cached(QStringLiteral("SELECT %1 FROM KVPAX WHERE %2 IN (%3) UNION SELECT %1 FROM KVPAX WHERE %4 IN (%3) "
                                              "ORDER BY 1, 2")
                                   .arg(columns, keyColumn(m_c, pax, QStringLiteral("Charge Reference")), entries,
                                        keyColumn(m_c, pax, QStringLiteral("Payment Reference"))));
    ap.reset();
    int at = 0;
    // The filter's parameters are bound twice in sequence, one copy per UNION half; with three
    // parameters that makes six bindings.
    for (int pass = 0; pass < 2; ++pass)
        for (const Value& v : params)
            ap.bind(at++, v);
    while (ap.next()) {
        ApplicationRow a;
        a.paymentReference = ap.value(0, FieldType::Integer).toInt();
        a.chargeReference = ap.value(1, FieldType::Integer).toInt();
        a.paymentAmount = ap.value(2, FieldType::Double).toCurrency();
        a.whoPaid = ap.value(3, FieldType::Char).toString().trimmed();
        a.depositId = ap.value(4, FieldType::Integer).toInt();
        m_sets.applications.append(a);
    }
    ap.reset();
    // A copy of the applications as loaded, kept apart from the working set in m_sets.
    m_loadedApplications = m_sets.applications;

    // Each grid is re-sorted by the column and direction it already had, so a reload keeps the
    // user's sort.
    for (Grid g : {Grid::Charges, Grid::Payments})
        sortRows(list(g), m_sortColumn[int(g)], m_sortDescending[int(g)]);
}
