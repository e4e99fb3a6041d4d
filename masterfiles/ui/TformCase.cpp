/*
 * A dialog for editing one case of a patient: it builds a tab of field pages bound through
 * RecordFields to the case record held by a CaseEditor, and passes edits, page changes, case
 * switching, copying, saving and closing to that editor. Each value the user enters goes through
 * handOver into the editor, and afterEdit then lets the editor refuse diagnosis and carrier
 * entries, after which the fields are reloaded and focus moves to the page and field the editor
 * names. The m_loading flag is raised around every load and programmatic page change so that the
 * signal handlers do not take them for user actions. The dialog shows a record only after openNew,
 * openCase or copyCase has loaded one, and loadRecord refreshes every part of the window from the
 * editor after each of these and after a save.
 */
#include "TformCase.h"

#include "EnterAsTab.h"
#include "RecordFields.h"
#include "TformPatient.h"
#include "RelationshipCodes.h"
#include "ChartStatement.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "Session.h"
#include "TcpQuery.h"
#include "TformCreateStatements.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The case table; its definition, taken from the connection, decides the kind of widget
// RecordFields makes for each column.
const QString Cases = QStringLiteral("KVCAS");

using Rows = QList<std::pair<QString, QString>>;

// Caption of a column whose name reads well as it is ("Diagnosis_Code5_POA" -> "Diagnosis Code5 POA").
QString captionOf(const QString& column)
{
    QString c = column;
    c.replace(u'_', u' ');
    return c;
}

// Builds label/column pairs for columns whose caption is their own name: "CLIA_Number" gives
// ("CLIA Number", "CLIA_Number").
Rows plain(std::initializer_list<const char*> columns)
{
    Rows rows;
    for (const char* c : columns)
        rows.append({captionOf(QString::fromUtf8(c)), QString::fromUtf8(c)});
    return rows;
}

// Fills a policy number into a column pattern: ("Insured #%1", 2) gives "Insured #2".
QString policyColumn(const char* pattern, int policy) { return QString::fromUtf8(pattern).arg(policy); }

// Providers are shown by last and first name beside each code; the referring provider passes KVRPH
// in place of the default KVPHY.
CodeSource providers(const QString& table = QStringLiteral("KVPHY"))
{
    return CodeSource::of(table, QStringLiteral("Code"), {QStringLiteral("Last Name"), QStringLiteral("First Name")});
}

// Addresses of a single type from KVADD, shown by name: the type is bound to the "?" of the
// condition, so "Attorney" lists only attorney rows. The large flag keeps its default, so the rows
// fill a drop-down.
CodeSource addresses(const QString& type)
{
    return CodeSource{QStringLiteral("KVADD"), QStringLiteral("Code"), {QStringLiteral("Name")}, QStringLiteral("[Type] = ?"),
                      {Value(type)}};
}

// Patients, by chart number. Marked large, so the lookup asks for matches as the user types rather
// than filling a drop-down.
CodeSource people()
{
    return CodeSource::of(QStringLiteral("KVPAT"), QStringLiteral("Chart Number"), {QStringLiteral("Last Name"), QStringLiteral("First Name")}, true);
}

} // namespace

TformCase::TformCase(Session& session, QWidget* parent)
    : QDialog(parent), m_session(session),
      m_editor(session)
{
    setObjectName(QStringLiteral("TformCase"));
    build();
    // Whether Enter moves to the next field follows the practice's option, which is read once when
    // the dialog is made.
    EnterAsTab::install(this, enterMovesToNextField(session));
}

TformCase::~TformCase() = default;

// Adds a tab whose scrolling content carries a grid layout, and appends its CasePage to m_pageOf,
// so that tab index i is always m_pageOf[i]. currentPage, showPage and the tab-change guard depend
// on this match. Callers get the grid back from the content widget's layout().
QWidget* TformCase::page(CasePage which, const QString& title)
{
    auto* scroll = new QScrollArea(m_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* grid = new QGridLayout(content);
    grid->setHorizontalSpacing(8);
    scroll->setWidget(content);
    m_pages->addTab(scroll, title);
    m_pageOf << which;
    return content;
}

// On each page, the choice, lookup and read-only widgets are made before the addRows call that
// lays out their columns.
void TformCase::build()
{
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("lblPatient"));
    top->addWidget(m_header, 1);
    auto* caseLabel = new QLabel(QStringLiteral("Ca&se:"), this);
    m_caseList = new QComboBox(this);
    m_caseList->setObjectName(QStringLiteral("cmbCases"));
    m_caseList->setMinimumContentsLength(28);
    caseLabel->setBuddy(m_caseList);
    top->addWidget(caseLabel);
    top->addWidget(m_caseList);
    outer->addLayout(top);
    // Picking a case in the list switches to it, after any readable changes have been handed over.
    // Entry data 0 (the unsaved new case) and the case already being edited are ignored. When the
    // editor refuses the move, the list is rebuilt so that it again points at the current case.
    connect(m_caseList, &QComboBox::activated, this, [this](int index) {
        const qint64 target = m_caseList->itemData(index).toLongLong();
        if (target > 0 && target != m_editor.caseNumber() && !moveToCase(target))
            loadCaseList();   // stayed: the list shows the case still being edited
    });
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pgcCase"));
    m_pages->setUsesScrollButtons(true);
    outer->addWidget(m_pages);

    Connection& c = m_session.connection();
    m_fields = new RecordFields(c, c.tableDef(Cases), m_session.boxes(), this);
    // Every value the fields accept goes to handOver, which decides whether a case-logic command
    // or a plain setValue receives it.
    m_fields->setSink([this](const QString& column, const Value& v) { handOver(column, v); });
    RecordFields& f = *m_fields;
    // gridOf recovers the grid that page() put on each content widget; finish adds a stretching
    // empty row after the last one, so the rows stay at the top of the page.
    auto gridOf = [](QWidget* w) { return static_cast<QGridLayout*>(w->layout()); };
    auto finish = [&](QWidget* w) { gridOf(w)->setRowStretch(gridOf(w)->rowCount(), 1); };

    // Personal.
    QWidget* p = page(CasePage::Personal, QStringLiteral("&Personal"));
    f.readOnly(QStringLiteral("Case Number"), p);
    f.choice(QStringLiteral("Marital Status"),
             {QStringLiteral("Single"), QStringLiteral("Married"), QStringLiteral("Divorced"), QStringLiteral("Widowed"),
              QStringLiteral("Legally separated"), QStringLiteral("Unknown")},
             p);
    f.choice(QStringLiteral("Student Status"), {QStringLiteral("Non-student"), QStringLiteral("Full time"), QStringLiteral("Part time")}, p);
    f.choice(QStringLiteral("Employment Status"),
             {QStringLiteral("Not employed"), QStringLiteral("Full time"), QStringLiteral("Part time"), QStringLiteral("Retired"),
              QStringLiteral("Unknown")},
             p);
    f.lookup(QStringLiteral("Employer"), addresses(QStringLiteral("Employer")), p);
    f.readOnly(QStringLiteral("Date Created"), p);
    f.readOnly(QStringLiteral("User Code"), p);
    // Grid column 0 of the Personal page. A caption may differ from its column name, as "Print
    // Patient Statement" does for "Print Patient Statements".
    f.addRows(gridOf(p), {{QStringLiteral("Case Number"), QStringLiteral("Case Number")},
                          {QStringLiteral("Description"), QStringLiteral("Description")},
                          {QStringLiteral("Cash Case"), QStringLiteral("Cash Case")},
                          {QStringLiteral("Print Patient Statement"), QStringLiteral("Print Patient Statements")},
                          {QStringLiteral("Case Closed"), QStringLiteral("Case Closed")},
                          {QStringLiteral("Date Created"), QStringLiteral("Date Created")},
                          {QStringLiteral("User Code"), QStringLiteral("User Code")}},
              0);
    // Grid column 1 places these pairs beside the first list.
    f.addRows(gridOf(p), {{QStringLiteral("Marital Status"), QStringLiteral("Marital Status")},
                          {QStringLiteral("Student Status"), QStringLiteral("Student Status")},
                          {QStringLiteral("Employment Status"), QStringLiteral("Employment Status")},
                          {QStringLiteral("Employer"), QStringLiteral("Employer")},
                          {QStringLiteral("Location"), QStringLiteral("Employee Location")},
                          {QStringLiteral("Retirement Date"), QStringLiteral("Employee Retirement Date")},
                          {QStringLiteral("Work Phone"), QStringLiteral("Work Phone")},
                          {QStringLiteral("Extension"), QStringLiteral("Work Phone Extension")}},
              1);
    finish(p);

    // Account.
    p = page(CasePage::Account, QStringLiteral("&Account"));
    // The guarantor, like each policy holder, is a patient chart number looked up as the user
    // types.
    f.lookup(QStringLiteral("Guarantor"), people(), p);
    f.lookup(QStringLiteral("Assigned Provider"), providers(), p);
    f.lookup(QStringLiteral("Referring Provider"), providers(QStringLiteral("KVRPH")), p);
    f.lookup(QStringLiteral("Supervising Provider"), providers(), p);
    f.lookup(QStringLiteral("Primary Care Provider"), providers(), p);
    f.lookup(QStringLiteral("Referral Source"), addresses(QStringLiteral("Referral Source")), p);
    f.lookup(QStringLiteral("Attorney"), addresses(QStringLiteral("Attorney")), p);
    f.lookup(QStringLiteral("Facility"), addresses(QStringLiteral("Facility")), p);
    f.lookup(QStringLiteral("Billing Code"), CodeSource::of(QStringLiteral("KVBCO"), QStringLiteral("Code"), {QStringLiteral("Description")}), p);
    f.choice(QStringLiteral("Price Code"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                            QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("G"), QStringLiteral("H")},
             p);
    f.addRows(gridOf(p), {{QStringLiteral("Guarantor"), QStringLiteral("Guarantor")},
                          {QStringLiteral("Assigned Provider"), QStringLiteral("Assigned Provider")},
                          {QStringLiteral("Referring Provider"), QStringLiteral("Referring Provider")},
                          {QStringLiteral("Referral Date"), QStringLiteral("Referral Date")},
                          {QStringLiteral("Supervising Provider"), QStringLiteral("Supervising Provider")},
                          {QStringLiteral("Primary Care Provider"), QStringLiteral("Primary Care Provider")},
                          {QStringLiteral("Date Last Seen PCP"), QStringLiteral("Date Last Seen PCP")},
                          {QStringLiteral("Referral Source"), QStringLiteral("Referral Source")},
                          {QStringLiteral("Attorney"), QStringLiteral("Attorney")},
                          {QStringLiteral("Facility"), QStringLiteral("Facility")},
                          {QStringLiteral("Billing Code"), QStringLiteral("Billing Code")},
                          {QStringLiteral("Price Code"), QStringLiteral("Price Code")},
                          {QStringLiteral("Other Arrangements"), QStringLiteral("Other Arrangements")}},
              0);
    // The last visit date is displayed but never handed back to the record.
    f.readOnly(QStringLiteral("Last Visit Date"), p);
    f.addRows(gridOf(p), {{QStringLiteral("Visit Series ID"), QStringLiteral("Visit Series ID")},
                          {QStringLiteral("Visit Series Counter"), QStringLiteral("Visit Series Counter")},
                          {QStringLiteral("Last Visit Date"), QStringLiteral("Last Visit Date")},
                          {QStringLiteral("Authorized Visits"), QStringLiteral("Authorized No of Visits")},
                          {QStringLiteral("Authorization No"), QStringLiteral("Visit Authorization No")},
                          {QStringLiteral("Authorized Through"), QStringLiteral("Treatment Auth Through")},
                          {QStringLiteral("Indicator"), QStringLiteral("Indicator 1")},
                          {QStringLiteral("Annual Deductible"), QStringLiteral("Annual Deductible")},
                          {QStringLiteral("Deductible Met"), QStringLiteral("Deductible Met")}},
              1);
    finish(p);

    // Diagnosis: as many fields as the practice uses, each with its present-on-admission flag.
    p = page(CasePage::Diagnosis, QStringLiteral("&Diagnosis"));
    // Diagnosis codes are matched on the KVDIA column "Code 1" and looked up as the user types.
    const CodeSource diagnoses = CodeSource::of(QStringLiteral("KVDIA"), QStringLiteral("Code 1"), {QStringLiteral("Description")}, true);
    Rows diagnosisRows, poaRows;
    // The number of diagnosis fields comes from the practice options and is read once, when the
    // dialog is built. With numberOfDiagnosis 4, the page gets Diagnosis 1 to 4 on the left and
    // Present on Admission 1 to 4 on the right.
    for (int n = 1; n <= m_editor.options().numberOfDiagnosis; ++n) {
        f.lookup(CaseEditor::diagnosisColumn(n), diagnoses, p);
        diagnosisRows.append({QStringLiteral("Diagnosis %1").arg(n), CaseEditor::diagnosisColumn(n)});
        // The flag columns follow the pattern "Diagnosis_Code<n>_POA", so diagnosis 5 pairs with
        // "Diagnosis_Code5_POA".
        poaRows.append({QStringLiteral("Present on Admission %1").arg(n), QStringLiteral("Diagnosis_Code%1_POA").arg(n)});
    }
    f.addRows(gridOf(p), diagnosisRows, 0);
    f.addRows(gridOf(p), poaRows, 1);
    f.addRows(gridOf(p), plain({"Last Xray Date", "Level of Subluxation"}), 0);
    f.addRows(gridOf(p), {{QStringLiteral("EMC Notes"), QStringLiteral("EMC Notes")}}, 0);
    finish(p);

    // Condition.
    p = page(CasePage::Condition, QStringLiteral("C&ondition"));
    f.choice(QStringLiteral("Illness Indicator"), {QStringLiteral("Illness"), QStringLiteral("Injury"), QStringLiteral("LMP")}, p);
    f.choice(QStringLiteral("Related to Accident"), {QStringLiteral("No"), QStringLiteral("Yes"), QStringLiteral("Auto")}, p);
    f.choice(QStringLiteral("Nature of Accident"),
             {QStringLiteral("Injured at home"), QStringLiteral("Injured at School"), QStringLiteral("Injured during Recreation"),
              QStringLiteral("Work Injury/Self Employed"), QStringLiteral("Work Injury/Non-collision"),
              QStringLiteral("Work Injury/Collision")},
             p);
    // plain() uses each name as its caption, so a label such as "Date of Injury/Illness" reads
    // exactly as its column.
    f.addRows(gridOf(p), plain({"Illness Indicator", "Date of Injury/Illness", "Date First Consulted", "Same or Similar Symptoms",
                                "Date Similar Symptoms", "Related to Employment", "Emergency", "Related to Accident",
                                "Nature of Accident", "Accident State", "Pregnancy Indicator", "Estimated Date of Birth",
                                "Date of Manifestation", "Nature of Condition", "Complication Ind", "Prescription Date"}),
              0);
    f.addRows(gridOf(p), plain({"Last worked Date", "Date Unable to Work From", "Date Unable to Work To", "Date Tot Disability From",
                                "Date Tot Disability To", "Date Part Disability From", "Date Part Disability To",
                                "Hospital Date From", "Hospital Date To", "Date assumed care", "Date relinquished care",
                                "Return to Work Indicator", "Workers Percent Disabled", "Death Indicator"}),
              1);
    finish(p);

    // Miscellaneous.
    p = page(CasePage::Miscellaneous, QStringLiteral("&Miscellaneous"));
    f.choice(QStringLiteral("Policy Type"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, p);
    f.choice(QStringLiteral("Eligibility Verified"), {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}, p);
    f.addRows(gridOf(p), plain({"Outside Lab Work", "Lab Charges", "Local Use A", "Local Use B", "Prior Authorization No", "Extra 1",
                                "Extra 2", "Extra 3", "Extra 4", "Policy Type", "Eligibility Verified", "Eligibility Verified Date",
                                "Eligibility ID Number", "Eligibility Verifier", "Homebound indicator", "IDE Number",
                                "Attachment Control Number", "Report type code", "Report transmission code",
                                "Service Authorization Exception Code", "Global_Coverage_Start_Date", "Global_Coverage_End_Date"}),
              0);
    f.addRows(gridOf(p), plain({"Care_Plan_Oversight_Number", "Hospice_Number", "CLIA_Number", "Mammography_Certification",
                                "Demonstration_Code", "Assignment_Indicator", "Timely_Filing_Indicator", "Insurance_Type_Code",
                                "Treatment Months/Years", "No Treatments-Month", "Radiographs enclosed", "Prosthesis",
                                "Date of Prior Placement", "Reason for replacement", "Orthodontics", "Date Treatment Start",
                                "Date Appliances Placed", "Length of Treatment", "Medical Plan Coverage"}),
              1);
    f.addRows(gridOf(p), plain({"Code_Category", "Certification_Code_Applies", "Condition_Indicator", "Discipline_Type_Code",
                                "Total_Visits_Rendered", "Total_Visits_Projected", "Number_of_Visits", "Frequency_Period",
                                "Frequency_Count", "Duration", "Number_of_Units", "Pattern_Code", "Time_Code"}),
              0);
    finish(p);

    // The three policies.
    const CodeSource carriers = CodeSource::of(QStringLiteral("KVINS"), QStringLiteral("Code"), {QStringLiteral("Name")});
    // Each of the three policies gets a page with the same layout, built from the same column
    // patterns with the policy number filled in.
    for (int n = 1; n <= 3; ++n) {
        // The digit after "&" in each title is the tab's keyboard mnemonic.
        p = page(CaseEditor::policyPage(n), n == 1 ? QStringLiteral("Policy &1") : n == 2 ? QStringLiteral("Policy &2") : QStringLiteral("Policy &3"));
        QGridLayout* grid = gridOf(p);
        f.lookup(policyColumn("Insurance Carrier #%1", n), carriers, p);
        f.lookup(policyColumn("Insured #%1", n), people(), p);
        Rows left{{QStringLiteral("Insurance Carrier"), policyColumn("Insurance Carrier #%1", n)},
                  {QStringLiteral("Policy Holder"), policyColumn("Insured #%1", n)}};
        f.addRows(grid, left, 0);
        // The relationship list: the code and the short relationship follow the name chosen.
        auto* rel = new QComboBox(p);
        rel->setObjectName(QStringLiteral("Relationship #%1").arg(n));
        // The list holds relationship names in relationshipCodes() order. loadRelationships picks
        // an index into that same list, so the combo items and the code list must stay in step.
        for (const RelationshipCode& r : relationshipCodes())
            rel->addItem(r.name);
        // Shows the code of the chosen relationship as "Code <code>", or nothing when the record
        // has no code.
        auto* code = new QLabel(p);
        code->setObjectName(QStringLiteral("RelationshipCode #%1").arg(n));
        auto* relBox = new QWidget(p);
        auto* relLayout = new QHBoxLayout(relBox);
        relLayout->setContentsMargins(0, 0, 0, 0);
        relLayout->addWidget(rel);
        relLayout->addWidget(code);
        relLayout->addStretch();
        // The relationship row sits directly under the carrier and holder rows, and the remaining
        // policy rows start on the row after it (relRow + 1).
        const int relRow = grid->rowCount();
        auto* relLabel = new QLabel(QStringLiteral("Relationship to Insured:"), p);
        relLabel->setBuddy(rel);
        grid->addWidget(relLabel, relRow, 0, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(relBox, relRow, 1);
        // Kept at index n - 1 so that loadRelationships can reach each policy's list and code
        // label.
        m_relationship << rel;
        m_relationshipCode << code;
        // The relationship is not bound through RecordFields. The editor records the chosen name
        // with setRelationship, and loadRelationships then shows the code and name that the record
        // now holds. The handler does nothing while m_loading is raised.
        connect(rel, &QComboBox::activated, this, [this, n, rel] {
            if (m_loading)
                return;
            m_editor.setRelationship(n, rel->currentText());
            loadRelationships();
        });
        Rows more{{QStringLiteral("Policy Number"), policyColumn("Policy Number #%1", n)},
                  {QStringLiteral("Group Number"), policyColumn("Group Number #%1", n)},
                  {QStringLiteral("Claim Number"), policyColumn("PC Claim Number %1", n)},
                  {QStringLiteral("Policy Start Date"), policyColumn("Policy #%1 Start Date", n)},
                  {QStringLiteral("Policy End Date"), policyColumn("Policy #%1 End Date", n)},
                  {QStringLiteral("Accept Assignment"), policyColumn("Accept Assignment #%1", n)}};
        // Only policy 1 carries the capitation and copayment rows, and only policy 2 carries the
        // crossover claim.
        if (n == 1)
            more << Rows{{QStringLiteral("Capitated Plan"), QStringLiteral("Policy is Capitated")},
                         {QStringLiteral("Copayment Amount"), QStringLiteral("Copayment Amount")}};
        if (n == 2)
            more << Rows{{QStringLiteral("Crossover Claim"), QStringLiteral("Policy #2 Crossover Claim")}};
        f.addRows(grid, more, 0, relRow + 1);
        Rows percents;
        // Eight rows, one for each letter A to H, go in the right-hand column from the top row.
        // For letter C of policy 2, the pair is ("Percent Covered C", "Percent Covered C #2").
        for (QChar letter : QStringLiteral("ABCDEFGH"))
            percents.append({QStringLiteral("Percent Covered %1").arg(letter), QStringLiteral("Percent Covered %1 #%2").arg(letter).arg(n)});
        f.addRows(grid, percents, 1, 0);
        finish(p);
    }

    // Medicaid and Tricare.
    p = page(CasePage::Medicaid, QStringLiteral("Medica&id/Tricare"));
    f.choice(QStringLiteral("Champus Nonavailability"), {QStringLiteral("NA statement not needed"), QStringLiteral("NA statement obtained")}, p);
    f.choice(QStringLiteral("Champus Branch of Service"),
             {QStringLiteral("Army"), QStringLiteral("Air Force"), QStringLiteral("Marines"), QStringLiteral("Navy"),
              QStringLiteral("Coast Guard"), QStringLiteral("Public Health Service"), QStringLiteral("NOAA")},
             p);
    f.addRows(gridOf(p), plain({"EPSDT", "Family Planning", "Medicaid Resubmission No", "Medicaid Original Ref No",
                                "Medicaid_Referral_Access_Number", "EPSDT_Code_1", "EPSDT_Code_2", "EPSDT_Code_3"}),
              0);
    f.addRows(gridOf(p), {{QStringLiteral("Non-availability"), QStringLiteral("Champus Nonavailability")},
                          {QStringLiteral("Branch of Service"), QStringLiteral("Champus Branch of Service")},
                          {QStringLiteral("Sponsor Grade"), QStringLiteral("Champus Sponsor Grade")},
                          {QStringLiteral("Sponsor Status"), QStringLiteral("Champus Sponsor Status")},
                          {QStringLiteral("Special Program"), QStringLiteral("Champus Special Program")},
                          {QStringLiteral("Card Start Date"), QStringLiteral("Champus Card Start Date")},
                          {QStringLiteral("Termination Date"), QStringLiteral("Champus Termination Date")}},
              1);
    finish(p);

    // Comment.
    p = page(CasePage::Comment, QStringLiteral("Comme&nt"));
    f.addRows(gridOf(p), {{QStringLiteral("Comment"), QStringLiteral("Comment")}, {QStringLiteral("Notes"), QStringLiteral("Notes")}}, 0);
    finish(p);

    // Institutional claim data.
    p = page(CasePage::Institutional, QStringLiteral("&UB-04"));
    // The operating and other providers use the same provider lookup; their type columns are plain
    // fields.
    f.lookup(QStringLiteral("Operating_Provider"), providers(), p);
    f.lookup(QStringLiteral("Other_Provider"), providers(), p);
    f.addRows(gridOf(p), plain({"Operating_Provider", "Operating_Provider_Type", "Other_Provider", "Other_Provider_Type",
                                "Supervising_Provider_Type"}),
              0);
    f.addRows(gridOf(p), plain({"Treatment_Authorization_63a", "Treatment_Authorization_63b", "Treatment_Authorization_63c",
                                "Primary_DCN_64a", "Secondary_DCN_64b", "Tertiary_DCN_64c"}),
              1);
    finish(p);

    // The edited signal comes after the sink has the value, so afterEdit sees the new value in the
    // editor's record.
    connect(m_fields, &RecordFields::edited, this, &TformCase::afterEdit);
    // Page changes are checked. Moving to the UB-04 page when the editor does not allow
    // institutional data switches back to the last accepted tab, with m_loading raised so that the
    // switch back is not checked again. While m_loading is set, the handler returns at once and
    // leaves m_lastTab to showPage.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_loading || index < 0 || index >= m_pageOf.size())
            return;
        if (m_pageOf[index] == CasePage::Institutional && !m_editor.mayEnterInstitutionalData()) {
            m_loading = true;
            m_pages->setCurrentIndex(m_lastTab);
            m_loading = false;
            return;
        }
        m_lastTab = index;
    });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* saveButton = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::ActionRole);
    saveButton->setObjectName(QStringLiteral("btnSave"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* copy = buttons->addButton(QStringLiteral("&Copy Case"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("btnCopyCase"));
    // Auto-default is off on every button, so pressing Enter in a field never presses Save, Cancel
    // or Copy.
    for (QPushButton* b : {saveButton, cancel, copy})
        b->setAutoDefault(false);
    // The dialog is accepted only when save() succeeds; otherwise it stays open at the field that
    // was refused.
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    // Cancel goes through done(), which gives the editor a chance to ask about unsaved changes.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(copy, &QPushButton::clicked, this, &TformCase::copyCase);
    outer->addWidget(buttons);
    resize(980, 580);
}

void TformCase::handOver(const QString& column, const Value& value)
{
    // Columns whose change the case logic answers are handed to its commands, and only when they
    // really change: save hands every field over again.
    const bool flag = value.toBool();
    // A real change to Case Closed runs setCaseClosed, except during a load. When the editor
    // answers a state other than the one asked for, the fields are reloaded from the record. The
    // reload is queued so that it runs after the current hand-over has returned to the event loop,
    // not while RecordFields is still passing values along.
    if (column == u"Case Closed") {
        if (flag != m_editor.value(column).toBool() && !m_loading) {
            const bool state = m_editor.setCaseClosed(flag);
            if (state != flag)
                QMetaObject::invokeMethod(this, [this] { loadRecord(); }, Qt::QueuedConnection);
        }
        return;
    }
    // "Accept Assignment #1" to "#3" go to setAcceptAssignment with their policy number, and only
    // when the flag differs from the record's.
    for (int n = 1; n <= 3; ++n)
        if (column == policyColumn("Accept Assignment #%1", n)) {
            if (flag != m_editor.value(column).toBool())
                m_editor.setAcceptAssignment(n, flag);
            return;
        }
    // Any other column is written to the record as it is.
    m_editor.setValue(column, value);
}

// Only the diagnosis and carrier columns are checked here: editing "Insurance Carrier #2" calls
// carrierEntered(2). A returned CaseFocus means the entry was refused. The fields are then
// reloaded under m_loading, so the reload is not taken as new edits, and the page and field named
// by the editor are brought forward.
void TformCase::afterEdit(const QString& column)
{
    std::optional<CaseFocus> refused;
    for (int n = 1; n <= m_editor.options().numberOfDiagnosis; ++n)
        if (column == CaseEditor::diagnosisColumn(n))
            refused = m_editor.diagnosisEntered(n);
    for (int n = 1; n <= 3; ++n)
        if (column == policyColumn("Insurance Carrier #%1", n))
            refused = m_editor.carrierEntered(n);
    if (refused) {
        // A cleared field shows as cleared.
        m_loading = true;
        m_fields->load(m_editor.record());
        m_loading = false;
        applyFocus(*refused);
    }
}

// For each policy, the entry chosen is the first whose code matches and whose short name matches
// the record, an empty short name counting as "Self". Failing that, it is the first entry with the
// code alone. If neither is found, index -1 leaves the list blank. m_loading is raised, so setting
// the index is not taken as the user's choice.
void TformCase::loadRelationships()
{
    m_loading = true;
    for (int n = 1; n <= 3; ++n) {
        const QString code = m_editor.text(policyColumn("Insured Relationship Code #%1", n));
        const QString shortName = m_editor.text(policyColumn("Insured Relationship #%1", n));
        int index = -1;
        const QList<RelationshipCode>& codes = relationshipCodes();
        for (int i = 0; i < codes.size() && index < 0; ++i)
            if (codes[i].code == code && shortRelationship(codes[i].name) == (shortName.isEmpty() ? QStringLiteral("Self") : shortName))
                index = i;
        for (int i = 0; i < codes.size() && index < 0; ++i)
            if (codes[i].code == code)
                index = i;
        m_relationship[n - 1]->setCurrentIndex(index);
        m_relationshipCode[n - 1]->setText(code.isEmpty() ? QString() : QStringLiteral("Code %1").arg(code));
    }
    m_loading = false;
}

// Rebuilds the list of the chart's cases from the database, comparing chart numbers in upper case.
// An unsaved case gets a "(new case)" entry with data 0 first, and case 12 with the description
// "Back pain" appears as "12  Back pain". A database error is shown and keeps only the rows added
// before it.
void TformCase::loadCaseList()
{
    m_caseList->clear();
    if (m_editor.isNew())
        m_caseList->addItem(QStringLiteral("(new case)"), qint64(0));
    try {
        TcpQuery q(m_session.connection());
        q.setSql(QStringLiteral("SELECT [Case Number], [Description] FROM KVCAS WHERE UPPER([Chart Number]) = ? ORDER BY [Case Number]"));
        q.setParams({Value(m_editor.chartNumber().toUpper())});
        for (q.open(); !q.eof(); q.next())
            m_caseList->addItem(QStringLiteral("%1  %2").arg(q.value(0).toInt()).arg(q.value(1).toString().trimmed()), qint64(q.value(0).toInt()));
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    // Item data is stored and searched as qint64 so that findData compares like types. When the
    // case is not found, the first row is selected.
    const int i = m_caseList->findData(m_editor.isNew() ? qint64(0) : qint64(m_editor.caseNumber()));
    m_caseList->setCurrentIndex(qMax(0, i));
}

// The readable fields are handed over first, without messages, so the editor's move sees what is
// on screen. When the editor refuses, nothing is reloaded and the caller puts the list back.
bool TformCase::moveToCase(qint64 caseNumber)
{
    m_fields->storeReadable();
    if (!m_editor.moveToCase(caseNumber))
        return false;
    loadRecord();
    return true;
}

// Refreshes the window from the editor: the fields (under m_loading), the relationships, the case
// list, the header ("Chart X: Last, First") and the title ("Case: 12 Back pain", or "Case:
// (new)").
void TformCase::loadRecord()
{
    m_loading = true;
    m_fields->load(m_editor.record());
    m_loading = false;
    loadRelationships();
    loadCaseList();
    const RowData& patient = m_editor.patient();
    m_header->setText(QStringLiteral("Chart %1: %2, %3").arg(m_editor.chartNumber(), patient.text(QStringLiteral("Last Name")),
                                                           patient.text(QStringLiteral("First Name"))));
    setWindowTitle(m_editor.isNew() ? QStringLiteral("Case: (new)")
                                    : QStringLiteral("Case: %1 %2").arg(m_editor.caseNumber()).arg(m_editor.text(QStringLiteral("Description"))));
}

// Answers false, and leaves the window empty, when the editor cannot start a case for the chart.
// Otherwise the window opens on the Personal page with the cursor in Description.
bool TformCase::openNew(const QString& chart)
{
    if (!m_editor.newCase(chart))
        return false;
    loadRecord();
    showPage(CasePage::Personal);
    m_fields->focus(QStringLiteral("Description"));
    return true;
}

// Answers false when the editor cannot open the case; otherwise it shows the case like a new one.
bool TformCase::openCase(qint64 caseNumber)
{
    if (!m_editor.open(caseNumber))
        return false;
    loadRecord();
    showPage(CasePage::Personal);
    m_fields->focus(QStringLiteral("Description"));
    return true;
}

// Every field must read first, and store() stops at the first that does not. The editor is then
// asked to copy, and the window reloads whatever record the editor now holds.
bool TformCase::copyCase()
{
    if (!m_fields->store() || !m_editor.copyCase())
        return false;
    loadRecord();
    showPage(CasePage::Personal);
    m_fields->focus(QStringLiteral("Description"));
    return true;
}

// Answers Personal when no tab is current.
CasePage TformCase::currentPage() const
{
    const int i = m_pages->currentIndex();
    return i >= 0 && i < m_pageOf.size() ? m_pageOf[i] : CasePage::Personal;
}

// A page that was not built is ignored (index -1). m_lastTab is set here because the tab-change
// handler returns early while m_loading is raised.
void TformCase::showPage(CasePage page)
{
    const int i = m_pageOf.indexOf(page);
    if (i < 0)
        return;
    m_loading = true;   // the logic's own focus may land on the UB-04 page without asking again
    m_pages->setCurrentIndex(i);
    m_lastTab = i;
    m_loading = false;
}

// An empty field name changes only the page.
void TformCase::applyFocus(const CaseFocus& focus)
{
    showPage(focus.page);
    if (!focus.field.isEmpty())
        m_fields->focus(focus.field);
}

// The order matters. Every field must read, or nothing reaches the editor's save. When the editor
// refuses the record, the fields are reloaded from its record and focus goes to what it names.
// Only after success is the case number kept for savedCase().
bool TformCase::save()
{
    if (!m_fields->store())
        return false;
    if (const std::optional<CaseFocus> refused = m_editor.save()) {
        m_loading = true;
        m_fields->load(m_editor.record());
        m_loading = false;
        applyFocus(*refused);
        return false;
    }
    m_savedCase = m_editor.caseNumber();
    // The guarantor-change question promised a new statement with the new guarantor: the
    // statement run for the patient's chart makes it now from the released charges.
    if (m_editor.guarantorChanged()) {
        const QString chart = m_editor.chartNumber();
        withCreationProgress(this, [&](BatchProgress& progress) { ChartStatement::create(m_session, chart, progress); });
    }
    // Reloaded so that the case list and the title show the case as saved, since Copy and the
    // editor's later commands continue from it.
    loadRecord();
    return true;
}

void TformCase::done(int result)
{
    // Closing without saving: unsaved changes are offered for saving first (Cancel stays).
    if (result == QDialog::Rejected && m_editor.isOpen()) {
        m_fields->storeReadable();
        if (!m_editor.leaveCase())
            return;
    }
    QDialog::done(result);
}
