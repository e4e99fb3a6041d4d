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

namespace {


bool sameColumn(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

// ---------------------------------------------------------------- construction

TransactionEntry::TransactionEntry(Session& session, bool viewOnly)
    : m_s(session), m_c(session.connection()), m_boxes(session.boxes()), m_viewOnly(viewOnly),
      m_options(EntryOptions::from(session.options())), m_owner{Caption}
{
    m_counter.reset();
    m_titles[int(Grid::Charges)] = {{DateFrom.toLower(), QStringLiteral("Date From")}, {DateTo.toLower(), QStringLiteral("Date To")}};
    m_titles[int(Grid::Payments)] = {{DateFrom.toLower(), QStringLiteral("Date")}, {DateTo.toLower(), QStringLiteral("Date To")}};
}

TransactionEntry::~TransactionEntry() = default;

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
        m_pos = {r.position(Amount), r.position(QStringLiteral("Units")), r.position(Type),
                 r.position(QStringLiteral("Entry Number")), r.position(Code), r.position(QStringLiteral("Claim Number")),
                 r.position(QStringLiteral("Check Number")), r.position(EntryColumns::DidEdit),
                 r.position(EntryColumns::NewEntryNumber), r.position(EntryColumns::OldAmount),
                 r.position(EntryColumns::OldProcedureCode), r.position(EntryColumns::OldClaimNumber),
                 r.position(EntryColumns::OldCheckNumber), r.position(EntryColumns::TotalAmount),
                 r.position(EntryColumns::UnitAmount), r.position(EntryColumns::Remainder),
                 r.position(EntryColumns::Modifiers), r.position(EntryColumns::InCollections)};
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
    if (hasChart() && !leave())
        return ChartResult::Stayed;
    releaseChart();
    const QString key = typed.trimmed().toUpper();
    if (key.isEmpty())
        return ChartResult::NotFound;

    TcpTable t(m_c);
    t.setTableName(QStringLiteral("KVPAT"));
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.setLockOwner(&m_owner);
    t.open();
    if (!t.findKey({key}))
        return ChartResult::NotFound;
    const RowData patient = RowData::fromTable(t);
    const QString chart = patient.text(QStringLiteral("Chart Number"));
    if (patient.flag(QStringLiteral("Inactive"))) {
        m_boxes.warning(inactivePatientMessage(chart));
        return ChartResult::Inactive;
    }
    if (!m_viewOnly) {
        // The patient row goes into edit state: a workstation or window that has the chart open
        // already refuses it with the table layer's own message.
        try {
            t.edit();
        } catch (const DataError& e) {
            if (e.code() != DataError::RecordLocked)
                throw;
            m_boxes.error(e.text());
            return ChartResult::Locked;
        }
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
    if (!hasChart())
        return false;
    if (hasCase() && !leave())
        return false;
    const auto cas = TransactionLookup::findCase(m_c, caseNumber);
    if (!cas || cas->text(QStringLiteral("Chart Number")).compare(m_chart, Qt::CaseInsensitive) != 0)
        return false;
    m_caseNumber = caseNumber;
    m_case = *cas;
    m_global = Posting::GlobalPeriod::ofCase(m_case);
    m_visit = VisitCounter();
    m_visit.counter = int(m_case.number(QStringLiteral("Visit Series Counter")));
    m_visit.authorized = int(m_case.number(QStringLiteral("Authorized No of Visits")));
    m_visit.seriesId = m_case.text(QStringLiteral("Visit Series ID")).trimmed();
    m_visit.lastVisit = m_case.date(QStringLiteral("Last Visit Date"));
    m_copayShown = false;
    m_taxable = Currency();
    m_paymentToApply = -1;
    loadRows();

    m_alert = buildCaseAlert();
    if (!m_alert.isEmpty())
        m_boxes.warning(m_alert);
    showCaseNotes();
    return true;
}

QString TransactionEntry::buildCaseAlert()
{
    QString alert;
    auto add = [&](const QString& part) { alert += part + QStringLiteral("\r\r"); };
    const QDate today = m_s.clock().today();

    if (m_case.flag(QStringLiteral("Case Closed")))
        add(QStringLiteral("This case has been closed."));
    if (m_case.isBlank(QStringLiteral("Insurance Carrier #1")) && !m_case.flag(QStringLiteral("Cash Case")))
        add(QStringLiteral("This case has no primary insurance carrier.\r") + QStringLiteral("If a carrier is to be assigned to this case,\r")
            + QStringLiteral("do it before creating transactions for it."));
    static const char* const positions[] = {"primary", "secondary", "tertiary"};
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
    if (m_viewOnly || !hasCase())
        return;
    m_visit.counter = std::max(0, counter);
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
    return m_global.isHeld() ? QStringLiteral("Global Coverage Until: ") + formatMdy(m_global.end) : QString();
}

// ---------------------------------------------------------------- document number

QString TransactionEntry::documentNumber() const
{
    return m_typedDocument.isEmpty() ? defaultDocumentNumber(programDate()) : m_typedDocument;
}

bool TransactionEntry::checkSuperbill(const QString& number)
{
    if (!hasChart() || number.isEmpty() || !m_c.hasTable(QStringLiteral("KVSTR")))
        return true;
    bool numeric = false;
    const int n = number.toInt(&numeric);   // superbill numbers are 32-bit
    const bool serialized = m_options.posting.useSerializedSuperbills;
    if (!numeric) {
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
        if (m_boxes.askYesNo(assignDocumentQuestion(serialized, number, m_chart)) == MessageBoxes::Yes)
            TcpQuery::exec(m_c, QStringLiteral("UPDATE KVSTR SET [Chart Number] = ? WHERE [Document Number] = ?"),
                           {m_chart, std::int64_t(n)});
        return true;
    }
    if (serialized && owner.compare(m_chart, Qt::CaseInsensitive) != 0) {
        m_boxes.inform(superbillAssignedMessage(owner));
        return m_boxes.askYesNo(ContinueSuperbillQuestion) == MessageBoxes::Yes;
    }
    return true;
}

bool TransactionEntry::setDocumentNumber(const QString& typed)
{
    const QString number = typed.trimmed();
    if (number == m_typedDocument)
        return true;
    post();
    if (hasCase() && !m_showAll && hasPendingChanges() && !leave())
        return false;
    m_superbillMissing = false;
    if (!checkSuperbill(number))
        return false;
    m_typedDocument = number;
    if (hasCase() && !m_showAll)
        loadRows();
    return true;
}

bool TransactionEntry::setShowAll(bool on)
{
    if (on == m_showAll)
        return true;
    post();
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
    QList<Value> params{m_chart, m_caseNumber};
    if (!m_showAll) {
        where += QStringLiteral(" AND %1 = ?").arg(keyColumn(m_c, table, QStringLiteral("Document Number")));
        params << documentNumber();
    }

    const bool inCollections = m_patient.flag(QStringLiteral("In Collections"));
    Statement& st = m_c.cached(QStringLiteral("SELECT %1 FROM KVTRN WHERE %2 ORDER BY [Entry Number]").arg(rows.selectList(), where));
    st.reset();
    for (int i = 0; i < params.size(); ++i)
        st.bind(i, params[i]);
    const Positions& p = m_pos;
    while (st.next()) {
        RowData r = rows.read(st);
        r.setAt(p.didEdit, false);
        r.setAt(p.newEntry, std::int64_t(0));
        r.setAt(p.oldAmount, r.valueAt(p.amount));
        r.setAt(p.oldCode, r.valueAt(p.code));
        r.setAt(p.oldClaim, r.valueAt(p.claim));
        r.setAt(p.oldCheck, r.valueAt(p.check));
        r.setAt(p.inCollections, inCollections);
        const bool charge = isCharge(r.valueAt(p.type).toString());
        refreshComputed(r, charge ? Grid::Charges : Grid::Payments);
        m_loaded.insert(r.valueAt(p.entry).toInt(), r);
        (charge ? m_sets.charges : m_sets.payments).append(std::move(r));
    }
    st.reset();

    // The applications of the rows shown: by charge and by payment.
    const QString pax = QStringLiteral("KVPAX");
    const QString entries = QStringLiteral("SELECT [Entry Number] FROM KVTRN WHERE ") + where;
    const QString columns = QStringLiteral("[Payment Reference], [Charge Reference], [Payment Amount], [Who Paid], [Deposit ID]");
    Statement& ap = m_c.cached(QStringLiteral("SELECT %1 FROM KVPAX WHERE %2 IN (%3) UNION SELECT %1 FROM KVPAX WHERE %4 IN (%3) "
                                              "ORDER BY 1, 2")
                                   .arg(columns, keyColumn(m_c, pax, QStringLiteral("Charge Reference")), entries,
                                        keyColumn(m_c, pax, QStringLiteral("Payment Reference"))));
    ap.reset();
    int at = 0;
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
    m_loadedApplications = m_sets.applications;

    for (Grid g : {Grid::Charges, Grid::Payments})
        sortRows(list(g), m_sortColumn[int(g)], m_sortDescending[int(g)]);
}

// ---------------------------------------------------------------- rows

const RowData& TransactionEntry::row(Grid grid, int r) const
{
    static const RowData none;
    return validRow(grid, r) ? list(grid)[r] : none;
}

bool TransactionEntry::hasPendingChanges() const
{
    if (m_edit || !m_sets.deletedCharges.isEmpty() || !m_sets.deletedPayments.isEmpty())
        return true;
    for (Grid g : {Grid::Charges, Grid::Payments})
        for (const RowData& r : list(g))
            if (r.flag(EntryColumns::DidEdit))
                return true;
    return false;
}

void TransactionEntry::setColumnTitle(Grid grid, const QString& column, const QString& title)
{
    m_titles[int(grid)].insert(column.toLower(), title);
}

QString TransactionEntry::columnTitle(Grid grid, const QString& column) const
{
    return m_titles[int(grid)].value(column.toLower(), column);
}

void TransactionEntry::refreshComputed(RowData& r, Grid grid) const
{
    const Positions& p = m_pos;
    r.setAt(p.totalAmount, r.valueAt(p.amount));
    if (grid == Grid::Charges) {
        r.setAt(p.unitAmount, Posting::unitAmount(r.valueAt(p.amount).toCurrency(), r.valueAt(p.units).toDouble(),
                                                  m_options.posting));
        // Posting::remainder read by position: the amount plus what was paid and adjusted.
        Currency remainder = r.valueAt(p.amount).toCurrency();
        for (int paid : p.paid)
            remainder += r.valueAt(paid).toCurrency();
        r.setAt(p.remainder, remainder);
        r.setAt(p.modifiers, joinedModifiers(r));
    }
}

TransactionEntry::RowColour TransactionEntry::colour(Grid grid, int i) const
{
    if (!validRow(grid, i))
        return RowColour::Normal;
    const RowData& r = list(grid)[i];
    const QString type = r.text(Type);
    if (grid == Grid::Charges) {
        if (type.isEmpty() || !isCharge(type) || type == u"F" || type == u"G")
            return RowColour::Normal;
        const Currency remainder = Posting::remainder(r);
        if ((remainder - r.money(Amount)).isZero())
            return RowColour::NoPayment;
        if (remainder > Currency())
            return RowColour::PartiallyPaid;
        if (remainder < Currency())
            return RowColour::OverpaidCharge;
        return RowColour::Normal;
    }
    if (type.isEmpty() || type.front() < u'I' || type.front() > u'P')
        return RowColour::Normal;
    const Currency amount = r.money(Amount), unapplied = r.money(Unapplied);
    if (unapplied.isZero())
        return RowColour::Normal;
    if (unapplied == amount)
        return RowColour::UnappliedPayment;
    if ((amount < Currency()) != (unapplied < Currency()))
        return RowColour::OverappliedPayment;
    return RowColour::PartiallyApplied;
}

RowData* TransactionEntry::chargeByEntry(std::int64_t entry)
{
    for (RowData& r : m_sets.charges)
        if (entryOf(r) == entry)
            return &r;
    return nullptr;
}

RowData* TransactionEntry::paymentByEntry(std::int64_t entry)
{
    for (RowData& r : m_sets.payments)
        if (entryOf(r) == entry)
            return &r;
    return nullptr;
}

void TransactionEntry::touched(RowData& r)
{
    r.set(EntryColumns::DidEdit, true);
    r.set(QStringLiteral("User Code"), m_s.userCode());
}

RowData TransactionEntry::newLine(Grid grid)
{
    RowData r = reader().blank();
    const std::int64_t temporary = m_counter.next();
    r.set(QStringLiteral("Entry Number"), temporary);
    r.set(EntryColumns::NewEntryNumber, temporary);
    r.set(QStringLiteral("Chart Number"), m_chart);
    r.set(QStringLiteral("Case Number"), m_caseNumber);
    r.set(DateFrom, m_lastDateFrom.isValid() ? m_lastDateFrom : programDate());
    r.set(DateTo, m_lastDateTo.isValid() ? m_lastDateTo : programDate());
    for (int n = 1; n <= 3; ++n)
        r.set(QStringLiteral("Accept Assignment %1").arg(n), m_case.flag(QStringLiteral("Accept Assignment #%1").arg(n)));
    r.set(QStringLiteral("Date Created"), m_s.clock().today());
    r.set(QStringLiteral("Documentation Type"), QStringLiteral("T"));
    r.set(QStringLiteral("User Code"), m_s.userCode());
    r.set(QStringLiteral("Facility"), m_case.value(QStringLiteral("Facility")));
    r.set(QStringLiteral("Document Number"), documentNumber());
    r.set(QStringLiteral("CC Entry Number"), std::int64_t(0));
    r.set(QStringLiteral("Deposit ID"), std::int64_t(0));
    r.set(QStringLiteral("Claim Number"), std::int64_t(0));
    r.set(QStringLiteral("Statement Number"), std::int64_t(0));
    r.set(EntryColumns::DidEdit, true);
    r.set(EntryColumns::InCollections, m_patient.flag(QStringLiteral("In Collections")));

    if (grid == Grid::Payments) {
        r.set(Unapplied, Currency());
        // No real check number looks like this, so any check number typed counts as a change.
        r.set(EntryColumns::OldCheckNumber, QStringLiteral("\x01"));
        return r;
    }

    r.set(QStringLiteral("Units"), 1.0);
    for (int n = 1; n <= m_options.numberOfDiagnosis; ++n) {
        const QString code = n <= m_lastDiagnoses.size() ? m_lastDiagnoses[n - 1] : QString();
        r.set(diagnosisCodeColumn(n), code);
        r.set(diagnosisDescriptionColumn(n), code.isEmpty() ? QString() : diagnosisDescription(m_c, code));
        r.set(diagnosisPointerColumn(n), !code.isEmpty());
    }
    r.set(QStringLiteral("Attending Provider"), m_case.value(QStringLiteral("Assigned Provider")));
    for (const char* c : {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                          "Guarantor Amount Paid", "Attorney Amount Paid", "Adjustment Amount",
                          "Copayment_Expected_Amount", "Copayment_Amount_Paid"})
        r.set(QString::fromLatin1(c), Currency());
    r.set(QStringLiteral("Minutes"), 0.0);
    for (const char* c : {"Copayment_Required", "Copayment_Paid", "Claim Item Rejected", "Billed to Insured 1",
                          "Billed to Insured 2", "Billed to Insured 3", "Insurance 1 Paid", "Insurance 2 Paid",
                          "Insurance 3 Paid", "Guarantor Paid", "Attorney Paid"})
        r.set(QString::fromLatin1(c), false);
    r.set(WhoPaid, QString());
    r.set(QStringLiteral("Price Indicator"), QStringLiteral("A"));
    r.set(QStringLiteral("Visit Number"), double(m_visit.counter));
    r.set(QStringLiteral("Visit Total in Series"), double(m_visit.authorized));
    r.set(QStringLiteral("Visit Series ID"), m_visit.seriesId);
    r.set(Type, QString());
    refreshComputed(r, Grid::Charges);
    return r;
}

int TransactionEntry::appendLine(Grid grid, RowData line)
{
    QList<RowData>& rows = list(grid);
    rows.append(std::move(line));
    const int at = int(rows.size()) - 1;
    m_edit = Editing{grid, at, true, RowData(), m_global};
    m_focus = {grid, at};
    return at;
}

int TransactionEntry::newCharge()
{
    if (m_viewOnly || !hasCase())
        return -1;
    post();
    return appendLine(Grid::Charges, newLine(Grid::Charges));
}

int TransactionEntry::newPayment()
{
    if (m_viewOnly || !hasCase())
        return -1;
    post();
    return appendLine(Grid::Payments, newLine(Grid::Payments));
}

void TransactionEntry::beginEdit(Grid grid, int r)
{
    if (m_edit && (m_edit->grid != grid || m_edit->row != r))
        post();
    if (!m_edit)
        m_edit = Editing{grid, r, false, list(grid)[r], m_global};
    m_focus = {grid, r};
}

void TransactionEntry::setValue(Grid grid, int r, const QString& column, const Value& value)
{
    if (m_viewOnly || !validRow(grid, r))
        return;
    beginEdit(grid, r);
    const bool inserting = m_edit && m_edit->inserting;
    if (grid == Grid::Charges)
        setChargeColumn(m_sets.charges[r], column, value, inserting);
    else
        setPaymentColumn(m_sets.payments[r], column, value, inserting);
}

void TransactionEntry::setChargeColumn(RowData& r, const QString& column, const Value& value, bool inserting)
{
    auto globalNotice = [&](Currency amount) {
        if (!amount.isZero() && m_global.covers(r.date(DateFrom)))
            m_boxes.inform(GlobalCoverageMessage, GlobalCoverageTitle);
    };
    if (sameColumn(column, Code)) {
        const QString code = value.toString().trimmed();
        r.set(Code, code);
        Posting::ChargeContext ctx{m_case, m_options.posting, m_global, inserting};
        Posting::applyChargeCode(m_c, r, code, ctx);
    } else if (sameColumn(column, Amount) || sameColumn(column, EntryColumns::TotalAmount)) {
        const Currency amount = roundMoney(value.toCurrency());
        r.set(Amount, value.isEmpty() ? Value() : Value(amount));
        globalNotice(amount);
    } else if (sameColumn(column, EntryColumns::UnitAmount)) {
        const Currency unit = value.toCurrency();
        r.set(Amount, Posting::lineAmount(unit, r.number(QStringLiteral("Units")), r.text(Type), false,
                                          Posting::Grid::Charge, m_options.posting));
        globalNotice(unit);
    } else if (sameColumn(column, QStringLiteral("Units"))) {
        const Currency unit = Posting::unitAmount(r.money(Amount), r.number(QStringLiteral("Units")), m_options.posting);
        r.set(QStringLiteral("Units"), value.isEmpty() ? Value() : Value(value.toDouble()));
        if (m_options.posting.multiplyUnitsTimesAmount && isCharge(r.text(Type)) && !value.isEmpty())
            r.set(Amount, Posting::lineAmount(unit, value.toDouble(), r.text(Type), false, Posting::Grid::Charge,
                                              m_options.posting));
    } else if (sameColumn(column, EntryColumns::Modifiers)) {
        const QStringList parts = value.toString().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (int i = 1; i <= 4; ++i)
            r.set(QStringLiteral("Modifier %1").arg(i), i <= parts.size() ? parts[i - 1] : QString());
    } else if (const int n = diagnosisNumber(column)) {
        const QString code = value.toString().trimmed();
        r.set(diagnosisCodeColumn(n), code);
        r.set(diagnosisDescriptionColumn(n), code.isEmpty() ? QString() : diagnosisDescription(m_c, code));
    } else {
        r.set(column, value);
    }
    touched(r);
    refreshComputed(r, Grid::Charges);
}

void TransactionEntry::setPaymentColumn(RowData& r, const QString& column, const Value& value, bool inserting)
{
    if (sameColumn(column, Code) || sameColumn(column, WhoPaid)) {
        RowData candidate = r;
        if (sameColumn(column, Code)) {
            const QString code = value.toString().trimmed();
            candidate.set(Code, code);
            Posting::PaymentContext ctx{m_case, m_options.posting, inserting};
            Posting::applyPaymentCode(m_c, candidate, code, ctx);
        } else {
            candidate.set(WhoPaid, value.toString().trimmed());
        }
        if (!confirmPayerChange(r, candidate))
            return;
        r = candidate;
    } else if (sameColumn(column, Amount) || sameColumn(column, EntryColumns::TotalAmount)) {
        const QString type = r.text(Type);
        const auto code = TransactionLookup::findCode(m_c, r.text(Code));
        const bool negative = code && code->flag(QStringLiteral("Adjustment Amount Negativ"));
        const Currency before = r.money(Amount);
        const Currency amount = Posting::typedPaymentAmount(value.toCurrency(), type, negative);
        r.set(Amount, amount);
        r.set(Unapplied, isDeductible(type) ? Currency()
                                             : Posting::unappliedAfterAmountChange(r.money(Unapplied), before, amount));
    } else {
        r.set(column, value);
    }
    touched(r);
    refreshComputed(r, Grid::Payments);
}

bool TransactionEntry::confirmPayerChange(RowData& payment, const RowData& candidate)
{
    const QString oldType = payment.text(Type), newType = candidate.text(Type);
    const QString oldWho = payment.text(WhoPaid).trimmed(), newWho = candidate.text(WhoPaid).trimmed();
    if (oldType == newType && oldWho == newWho)
        return true;
    const std::int64_t entry = entryOf(payment);
    const bool applied = std::any_of(m_sets.applications.cbegin(), m_sets.applications.cend(), [&](const ApplicationRow& a) {
        return !a.deleted && a.paymentReference == entry;
    });
    if (!applied)
        return true;
    if (m_boxes.askYesNo(PayerChangeQuestion) != MessageBoxes::Yes)
        return false;
    const QString oldPayer = applicationPayer(oldType, oldWho), newPayer = applicationPayer(newType, newWho);
    const QString from = paidColumnOf(oldPayer), to = paidColumnOf(newPayer);
    for (ApplicationRow& a : m_sets.applications) {
        if (a.deleted || a.paymentReference != entry)
            continue;
        if (RowData* charge = chargeByEntry(a.chargeReference)) {
            charge->set(from, roundMoney(charge->money(from) - a.paymentAmount));
            charge->set(to, roundMoney(charge->money(to) + a.paymentAmount));
            touched(*charge);
            refreshComputed(*charge, Grid::Charges);
        }
        a.whoPaid = newPayer;
    }
    return true;
}

void TransactionEntry::post()
{
    if (!m_edit)
        return;
    const Editing edit = *m_edit;
    m_edit.reset();
    if (!validRow(edit.grid, edit.row))
        return;
    if (edit.grid == Grid::Charges)
        postCharge(edit.row, edit);
    else
        refreshComputed(m_sets.payments[edit.row], Grid::Payments);
}

void TransactionEntry::cancel()
{
    if (!m_edit)
        return;
    const Editing edit = *m_edit;
    m_edit.reset();
    if (!validRow(edit.grid, edit.row))
        return;
    m_global = edit.period;
    if (edit.inserting)
        list(edit.grid).removeAt(edit.row);
    else
        list(edit.grid)[edit.row] = edit.before;
}

void TransactionEntry::postCharge(int i, const Editing& edit)
{
    RowData& r = m_sets.charges[i];
    const QDate from = r.date(DateFrom), to = r.date(DateTo);
    if (from.isValid() && to.isValid() && from > to)
        r.set(DateTo, from);
    if (from.isValid())
        m_lastDateFrom = from;
    if (r.date(DateTo).isValid())
        m_lastDateTo = r.date(DateTo);
    m_lastDiagnoses.clear();
    for (int n = 1; n <= m_options.numberOfDiagnosis; ++n)
        m_lastDiagnoses << r.text(diagnosisCodeColumn(n)).trimmed();

    const auto code = TransactionLookup::findCode(m_c, r.text(Code));
    if (!r.isBlank(Code)) {
        Posting::ResponsibilityContext ctx{m_case, code ? &*code : nullptr, edit.inserting,
                                           windowApplications(m_sets.applications), &m_global};
        Posting::applyResponsibility(m_c, r, ctx);
    }
    refreshComputed(r, Grid::Charges);

    const RowData posted = r;   // the tax line below may move the list
    Posting::TaxContext tax{m_options.posting, m_taxable};
    const auto taxLine = Posting::afterChargePosted(m_c, m_boxes, posted, code ? &*code : nullptr, edit.inserting,
                                                    edit.inserting ? Currency() : edit.before.money(Amount), tax);
    if (taxLine)
        appendTaxLine(*taxLine);
    const Currency copay = m_case.money(QStringLiteral("Copayment Amount"));
    if (!m_copayShown && !copay.isZero() && !m_options.posting.suppressCopaymentMessage) {
        m_copayShown = true;
        m_boxes.inform(copayMessage(copay));
    }
    if (m_superbillMissing) {
        m_superbillMissing = false;
        m_boxes.inform(MissingSuperbillMessage);
    }
}

void TransactionEntry::appendTaxLine(const RowData& tax)
{
    const int at = appendLine(Grid::Charges, newLine(Grid::Charges));
    RowData& r = m_sets.charges[at];
    for (const QString& column : tax.columns())
        r.set(column, tax.value(column));
    touched(r);
    post();
}

// ---------------------------------------------------------------- deleting

bool TransactionEntry::deleteCharge(int i)
{
    if (m_viewOnly || !validRow(Grid::Charges, i))
        return false;
    if (m_edit && m_edit->grid == Grid::Charges && m_edit->row == i && m_edit->inserting) {
        cancel();
        return true;
    }
    post();
    if (m_boxes.askYesNo(DeleteChargeQuestion) != MessageBoxes::Yes)
        return false;
    const RowData charge = m_sets.charges[i];
    const std::int64_t entry = entryOf(charge);
    const std::int64_t saved = charge.integer(QStringLiteral("Entry Number"));

    // Stored applications of the charge come into the window so that the save deletes them too.
    if (saved > 0 && !EntryNumbers::isTemporary(saved))
        for (const ApplicationRow& s : Applications::ofCharge(m_c, saved)) {
            const bool held = std::any_of(m_sets.applications.cbegin(), m_sets.applications.cend(), [&](const ApplicationRow& a) {
                return a.paymentReference == s.paymentReference && a.chargeReference == s.chargeReference;
            });
            if (!held)
                m_sets.applications.append(s);
        }
    // Each application is given back to its payment: the payment's unapplied amount is what it was
    // before the application (the applied amount carries the payment's sign, so it is added back).
    for (ApplicationRow& a : m_sets.applications) {
        if (a.deleted || (a.chargeReference != entry && a.chargeReference != charge.integer(EntryColumns::NewEntryNumber)))
            continue;
        a.deleted = true;
        if (RowData* payment = paymentByEntry(a.paymentReference)) {
            payment->set(Unapplied, roundMoney(payment->money(Unapplied) + a.paymentAmount));
            touched(*payment);
            refreshComputed(*payment, Grid::Payments);
        }
    }
    if (saved > 0 && !EntryNumbers::isTemporary(saved))
        m_sets.deletedCharges.append(charge);

    const auto code = TransactionLookup::findCode(m_c, charge.text(Code));
    const QString type = charge.text(Type);
    if (code && code->flag(QStringLiteral("Taxable")) && isCharge(type) && type != u"G") {
        m_boxes.inform(Posting::TaxAmountChangedMessage);
        m_taxable -= charge.money(Amount);
    }
    m_sets.charges.removeAt(i);
    m_focus = {Grid::Charges, std::min(i, int(m_sets.charges.size()) - 1)};
    return true;
}

bool TransactionEntry::deletePayment(int i)
{
    if (m_viewOnly || !validRow(Grid::Payments, i))
        return false;
    if (m_edit && m_edit->grid == Grid::Payments && m_edit->row == i && m_edit->inserting) {
        cancel();
        return true;
    }
    post();
    const RowData payment = m_sets.payments[i];
    const QString type = payment.text(Type);
    if (m_boxes.askYesNo(isComment(type) ? DeleteCommentQuestion : DeletePaymentQuestion) != MessageBoxes::Yes)
        return false;
    const std::int64_t entry = entryOf(payment);
    const std::int64_t saved = payment.integer(QStringLiteral("Entry Number"));
    const bool isSaved = saved > 0 && !EntryNumbers::isTemporary(saved);
    for (ApplicationRow& a : m_sets.applications) {
        if (a.deleted || a.paymentReference != entry)
            continue;
        a.deleted = true;
        // A saved payment's applications come off its charges when the save removes them; an
        // unsaved one never reaches the database, so its charges are put back here.
        if (!isSaved)
            if (RowData* charge = chargeByEntry(a.chargeReference)) {
                Applications::takeBack(*charge, a, type, false);
                touched(*charge);
                refreshComputed(*charge, Grid::Charges);
            }
    }
    if (isSaved)
        m_sets.deletedPayments.append(payment);
    m_sets.payments.removeAt(i);
    m_focus = {Grid::Payments, std::min(i, int(m_sets.payments.size()) - 1)};
    return true;
}

void TransactionEntry::recalculateUnapplied(int i)
{
    if (m_viewOnly || !validRow(Grid::Payments, i))
        return;
    post();
    RowData& p = m_sets.payments[i];
    const std::int64_t entry = entryOf(p);
    Currency unapplied;
    if (!isDeductible(p.text(Type))) {
        unapplied = p.money(Amount);
        for (const ApplicationRow& a : m_sets.applications)
            if (!a.deleted && a.paymentReference == entry)
                unapplied -= a.paymentAmount;
    }
    p.set(Unapplied, roundMoney(unapplied));
    touched(p);
    refreshComputed(p, Grid::Payments);
}

bool TransactionEntry::addTaxLine(int chargeRow)
{
    if (m_viewOnly || !hasCase())
        return false;
    post();
    RowData current;
    if (validRow(Grid::Charges, chargeRow)) {
        current = m_sets.charges[chargeRow];
    } else {
        current.set(DateFrom, m_lastDateFrom.isValid() ? m_lastDateFrom : programDate());
        current.set(DateTo, m_lastDateTo.isValid() ? m_lastDateTo : programDate());
        current.set(QStringLiteral("Document Number"), documentNumber());
    }
    const auto tax = Posting::makeTaxLine(m_c, m_boxes, m_options.posting, current, m_taxable);
    if (!tax)
        return false;
    appendTaxLine(*tax);
    m_taxable = Currency();
    return true;
}

// ---------------------------------------------------------------- details and documentation

const QStringList& TransactionEntry::drugUnitChoices()
{
    static const QStringList choices = {QStringLiteral("F2 International Unit"), QStringLiteral("GR Gram"),
                                        QStringLiteral("ML Milliliter"), QStringLiteral("UN Unit")};
    return choices;
}

TransactionEntry::DrugDetails TransactionEntry::drugDetails(int i) const
{
    DrugDetails d;
    if (!validRow(Grid::Charges, i))
        return d;
    const RowData& r = m_sets.charges[i];
    d.code = r.text(QStringLiteral("NDCCode"));
    d.unitPrice = r.money(QStringLiteral("NDCUnitPrice"));
    d.unitCount = r.number(QStringLiteral("NDCUnitCount"));
    d.unitMeasurement = r.text(QStringLiteral("NDCUnitMeasurement"));
    d.prescriptionNumber = r.text(QStringLiteral("NDCPrescriptionNumber"));
    return d;
}

bool TransactionEntry::setDrugDetails(int i, const DrugDetails& d)
{
    if (m_viewOnly || !validRow(Grid::Charges, i))
        return false;
    const QString unit = d.unitMeasurement.trimmed().left(2).toUpper();
    if (!unit.isEmpty()
        && std::none_of(drugUnitChoices().cbegin(), drugUnitChoices().cend(), [&](const QString& c) { return c.left(2) == unit; }))
        return false;
    if (d == drugDetails(i))
        return true;
    beginEdit(Grid::Charges, i);
    RowData& r = m_sets.charges[i];
    r.set(QStringLiteral("NDCCode"), d.code.trimmed());
    r.set(QStringLiteral("NDCUnitPrice"), d.unitPrice);
    r.set(QStringLiteral("NDCUnitCount"), d.unitCount);
    r.set(QStringLiteral("NDCUnitMeasurement"), unit);
    r.set(QStringLiteral("NDCPrescriptionNumber"), d.prescriptionNumber.trimmed());
    touched(r);
    return true;
}

bool TransactionEntry::openDocumentation()
{
    if (!m_viewOnly || !hasChart())
        return !m_viewOnly;
    if (RecordLocks::holder(m_c, QStringLiteral("KVPAT"), m_patientRowid))
        m_boxes.inform(viewOnlyMessage(m_chart));
    return false;
}

// ---------------------------------------------------------------- applying a payment

QString TransactionEntry::payorName(const RowData& payment) const
{
    const QString who = payment.text(WhoPaid).trimmed();
    if (const int n = Payers::carrierNumber(who)) {
        const QString carrier = m_case.text(QStringLiteral("Insurance Carrier #%1").arg(n)).trimmed();
        if (carrier.isEmpty() || !m_c.hasTable(QStringLiteral("KVINS")))
            return carrier;
        const auto row = RowQueries::selectOne(
            m_c, QStringLiteral("SELECT [Name] FROM KVINS WHERE %1 = ?")
                     .arg(keyColumn(m_c, QStringLiteral("KVINS"), QStringLiteral("Code"), true)),
            {carrier.toUpper()});
        return row ? row->text(QStringLiteral("Name")) : carrier;
    }
    if (who == Payers::Guarantor) {
        const QString guarantor = m_case.text(QStringLiteral("Guarantor")).trimmed();
        const auto row = TransactionLookup::findPatient(m_c, guarantor.isEmpty() ? m_chart : guarantor);
        return row ? personName(*row) : guarantor;
    }
    if (who == Payers::Attorney)
        return m_case.text(QStringLiteral("Attorney")).trimmed();
    return QString();
}

std::unique_ptr<PayCharges> TransactionEntry::startApply(int i)
{
    if (m_viewOnly)
        return nullptr;
    post();
    m_paymentToApply = -1;
    const QString type = validRow(Grid::Payments, i) ? m_sets.payments[i].text(Type) : QString();
    if (type.isEmpty() || !(isPayment(type) || isRemovableAdjustment(type))) {
        m_boxes.warning(NoValidPaymentMessage);
        return nullptr;
    }
    if (m_sets.charges.isEmpty()) {
        m_boxes.warning(NoChargesToApplyMessage);
        return nullptr;
    }
    const RowData& p = m_sets.payments[i];
    PayCharges::Input in;
    in.patientName = personName(m_patient);
    in.payorName = payorName(p);
    in.isAdjustment = !isPayment(type);
    in.type = type;
    in.whoPaid = p.text(WhoPaid).trimmed();
    in.amount = p.money(Amount);
    in.paymentEntry = entryOf(p);
    in.depositId = p.integer(QStringLiteral("Deposit ID"));
    const auto code = TransactionLookup::findCode(m_c, p.text(Code));
    in.negateAdjustment = in.isAdjustment && !isTakeBack(type) && code && code->flag(QStringLiteral("Adjustment Amount Negativ"));
    in.charges = m_sets.charges;
    in.applications = m_sets.applications;
    m_focus = {Grid::Payments, i};
    return std::make_unique<PayCharges>(m_boxes, std::move(in));
}

void TransactionEntry::finishApply(int i, PayCharges& dialog)
{
    const PayCharges::Result result = dialog.close();
    if (!validRow(Grid::Payments, i) || entryOf(m_sets.payments[i]) != result.paymentEntry)
        return;
    RowData& payment = m_sets.payments[i];
    const bool wasEdited = payment.flag(EntryColumns::DidEdit);
    PayCharges::writeBack(result, m_sets.charges, payment, m_sets.applications);
    if (payment.flag(EntryColumns::DidEdit) && !wasEdited)
        touched(payment);
    for (RowData& c : m_sets.charges)
        if (c.flag(EntryColumns::DidEdit)) {
            c.set(QStringLiteral("User Code"), m_s.userCode());
            refreshComputed(c, Grid::Charges);
        }
    refreshComputed(payment, Grid::Payments);
}

// ---------------------------------------------------------------- multilink

std::unique_ptr<MultiLinkSelect> TransactionEntry::startMultiLink()
{
    if (m_viewOnly || !hasCase())
        return nullptr;
    post();
    if (!m_s.allowed(PermissionItems::UseMultiLink))
        return nullptr;
    return std::make_unique<MultiLinkSelect>(m_c, m_lastDateFrom.isValid() ? m_lastDateFrom : programDate());
}

int TransactionEntry::createFromMultiLink(const MultiLinkSelect& choice)
{
    if (m_viewOnly || !hasCase() || !choice.canCreate())
        return 0;
    post();
    int added = 0;
    for (const QString& link : choice.linkCodes()) {
        const int at = newCharge();
        RowData& r = m_sets.charges[at];
        r.set(Code, link);
        r.set(DateFrom, choice.date());
        r.set(DateTo, choice.date());
        const auto code = TransactionLookup::findCode(m_c, link);
        const QString codeType = code ? code->text(QStringLiteral("Type")).trimmed() : QString();
        if (!code || !isCharge(codeType.isEmpty() ? QStringLiteral("A") : codeType)) {
            m_boxes.inform(notAChargeMessage(link));
            cancel();
            break;
        }
        Posting::ChargeContext ctx{m_case, m_options.posting, m_global, true};
        Posting::applyChargeDefaults(m_c, r, *code, ctx);
        touched(r);
        refreshComputed(r, Grid::Charges);
        post();
        ++added;
    }
    return added;
}

// ---------------------------------------------------------------- sorting

bool TransactionEntry::sortBy(Grid grid, const QString& column, bool descending)
{
    const TableDef& def = m_c.tableDef(QStringLiteral("KVTRN"));
    const FieldDef* field = def.field(column);
    if (!field || field->type == FieldType::Memo || field->type == FieldType::Binary) {
        m_boxes.inform(CannotSortMessage);
        return false;
    }
    post();
    m_sortColumn[int(grid)] = field->name;
    m_sortDescending[int(grid)] = descending;
    sortRows(list(grid), field->name, descending);
    return true;
}

QString TransactionEntry::sortIndex(Grid grid) const
{
    return m_sortColumn[int(grid)] + (m_sortDescending[int(grid)] ? QStringLiteral(":D") : QString())
           + QStringLiteral(";Entry Number");
}

// ---------------------------------------------------------------- leaving

bool TransactionEntry::leave()
{
    m_paymentToApply = -1;
    if (m_viewOnly || !hasCase())
        return true;
    post();
    for (int i = 0; i < m_sets.payments.size(); ++i) {
        const RowData& p = m_sets.payments[i];
        if (p.money(Unapplied).isZero())
            continue;
        const auto code = TransactionLookup::findCode(m_c, p.text(Code));
        if (code && code->flag(QStringLiteral("PrePayment")))
            continue;
        m_focus = {Grid::Payments, i};
        if (m_options.posting.forcePaymentApplication) {
            m_boxes.warning(MustApplyMessage);
            return false;
        }
        if (m_boxes.askYesNo(ApplyNowQuestion) == MessageBoxes::Yes) {
            m_paymentToApply = i;
            return false;
        }
        break;
    }
    bool edited = false;
    for (Grid g : {Grid::Charges, Grid::Payments})
        for (const RowData& r : list(g))
            edited = edited || r.flag(EntryColumns::DidEdit);
    const bool deleted = !m_sets.deletedCharges.isEmpty() || !m_sets.deletedPayments.isEmpty();
    if (!deleted && !edited)
        return true;
    if (m_boxes.askYesNo(deleted ? DeletedSaveQuestion : NotSavedQuestion) == MessageBoxes::Yes)
        return save();
    loadRows();   // discarded
    return true;
}
