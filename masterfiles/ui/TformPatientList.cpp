/*
 * A window with the patient list and the cases of the current patient side by side. Patients come
 * through a paged ListModel over PatientList's cursor, shown in a ListGrid. The search text seeks
 * within it, and the combo box picks the search index as item data. Whenever the grid's current
 * key changes, loadCases() refills the case table from PatientList::cases(), skipping the read
 * when m_casesChart already names that chart unless forced. The buttons open TformPatient,
 * TformCase, PatientDeletion or CaseEditor, and after each one the list is reread or the cases
 * reloaded, and updateButtons() enables the buttons to match the selection.
 */
#include "TformPatientList.h"

#include "CaseEditor.h"
#include "DataError.h"
#include "EnterAsTab.h"
#include "ListGrid.h"
#include "ListModel.h"
#include "MessageBoxes.h"
#include "PatientDeletion.h"
#include "PermissionItems.h"
#include "PracticeOptions.h"
#include "ProgramOptions.h"
#include "Session.h"
#include "Settings.h"
#include "TformCase.h"
#include "TformPatient.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Opens on Enter and double-click; Enter is the list's own, not a move to the next field.
class EnterFilter : public QObject
{
public:
    // The filter takes the action by value and is parented to the window, so it lives as long as
    // the window.
    EnterFilter(QObject* parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Return and Enter are swallowed once the action has run, so the watched widget never sees
        // them; every other event passes on.
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                m_action();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

// ---- TformPatientList

TformPatientList::TformPatientList(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_list(session.connection(), session.boxes(), session.allowed(PermissionItems::EditPatient))
{
    setObjectName(QStringLiteral("TformPatientList"));
    setWindowTitle(QStringLiteral("Patients/Guarantors and Cases"));

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Search &for:"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    auto* byLabel = new QLabel(QStringLiteral("Field:"), this);
    m_searchBy = new QComboBox(this);
    m_searchBy->setObjectName(QStringLiteral("cmbSearchBy"));
    // Each search field shows its caption, and its index name is kept as item data, which
    // searchIndex() and the findData calls read back.
    for (const PatientList::SearchField& f : PatientList::searchFields())
        m_searchBy->addItem(f.caption, f.index);
    byLabel->setBuddy(m_searchBy);
    top->addWidget(searchLabel);
    top->addWidget(m_search, 1);
    top->addWidget(byLabel);
    top->addWidget(m_searchBy);
    outer->addLayout(top);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splPatientCases"));
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("Patients / Guarantors"), left));
    // The model reads through m_list's cursor, so m_list must be built before it, as the
    // initializer list does.
    m_model = new ListModel(m_list.cursor(), session.boxes(), this);
    m_patients = new ListGrid(m_model, session.boxes(), left);
    m_patients->setObjectName(QStringLiteral("grdPatients"));
    leftLayout->addWidget(m_patients);
    auto* patientButtons = new QHBoxLayout;
    for (const auto& [name, caption, slot] :
         std::initializer_list<std::tuple<const char*, const char*, void (TformPatientList::*)()>>{
             {"btnEditPatient", "&Edit Patient", &TformPatientList::editPatient},
             {"btnNewPatient", "&New Patient", &TformPatientList::newPatient},
             {"btnDeletePatient", "&Delete Patient", &TformPatientList::deletePatient}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), left);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        patientButtons->addWidget(b);
        // New Patient stays out of m_patientButtons, so updateButtons() never disables it when no
        // patient is current.
        if (QByteArray(name) != "btnNewPatient")
            m_patientButtons << b;
    }
    patientButtons->addStretch();
    leftLayout->addLayout(patientButtons);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(new QLabel(QStringLiteral("Cases"), right));
    m_cases = new QTableWidget(0, 4, right);
    m_cases->setObjectName(QStringLiteral("grdCases"));
    m_cases->setHorizontalHeaderLabels({QStringLiteral("Case"), QStringLiteral("Description"), QStringLiteral("Guarantor"),
                                        QStringLiteral("Primary Carrier")});
    m_cases->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_cases->setSelectionMode(QAbstractItemView::SingleSelection);
    m_cases->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cases->verticalHeader()->hide();
    m_cases->verticalHeader()->setDefaultSectionSize(22);
    // The short columns as wide as their headings and values; the description takes the rest.
    m_cases->horizontalHeader()->setStretchLastSection(false);
    m_cases->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Only the Description column (section 1) stretches; the others size to their contents.
    m_cases->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    rightLayout->addWidget(m_cases);
    auto* caseButtons = new QHBoxLayout;
    for (const auto& [name, caption, slot] :
         std::initializer_list<std::tuple<const char*, const char*, void (TformPatientList::*)()>>{
             {"btnEditCase", "Edit &Case", &TformPatientList::editCase},
             {"btnNewCase", "Ne&w Case", &TformPatientList::newCase},
             {"btnCopyCase", "C&opy Case", &TformPatientList::copyCase},
             {"btnDeleteCase", "De&lete Case", &TformPatientList::deleteCase}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), right);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        caseButtons->addWidget(b);
        m_caseButtons << b;
    }
    caseButtons->addStretch();
    rightLayout->addLayout(caseButtons);
    splitter->addWidget(left);
    splitter->addWidget(right);
    // The patient side takes three parts of extra width to the cases side's two, starting at 600
    // and 400 pixels.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({600, 400});
    outer->addWidget(splitter, 1);

    // textEdited fires only for user typing, so programmatic text changes do not start a search.
    connect(m_search, &QLineEdit::textEdited, this, &TformPatientList::search);
    connect(m_searchBy, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_patients, &ListGrid::currentKeyChanged, this, [this] { loadCases(); });
    // A click on a column title that orders the list is a search by that field from then on.
    connect(m_patients, &ListGrid::sorted, this, [this] {
        // After a column-title sort, m_list reports the new index; the combo box is synced with
        // its signals blocked so the refresh() bound to it does not run again.
        const int at = m_searchBy->findData(m_list.searchIndex());
        if (at >= 0 && at != m_searchBy->currentIndex()) {
            const QSignalBlocker block(m_searchBy);
            m_searchBy->setCurrentIndex(at);
        }
    });
    // Both the double-click and the Enter filter of the patient grid reach editPatient().
    connect(m_patients, &QTableView::doubleClicked, this, &TformPatientList::editPatient);
    connect(m_cases, &QTableWidget::cellDoubleClicked, this, &TformPatientList::editCase);
    m_patients->installEventFilter(new EnterFilter(this, [this] { editPatient(); }));
    m_cases->installEventFilter(new EnterFilter(this, [this] { editCase(); }));
    // Enter in the search field goes to the list rather than to the next field.
    m_search->installEventFilter(new EnterFilter(this, [this] { m_patients->setFocus(); }));

    resize(980, 520);
    // The grid's columns as this workstation left them; a saved order by column is the search field.
    m_patients->restoreLayout(session.settings());
    const int by = m_searchBy->findData(m_list.searchIndex());
    if (by >= 0) {
        const QSignalBlocker block(m_searchBy);
        m_searchBy->setCurrentIndex(by);
    }
    refresh();
}

TformPatientList::~TformPatientList()
{
    // The grid's column layout is saved for this workstation when the window goes.
    m_patients->saveLayout(m_session.settings());
}

// The item data of the current search field, empty when the combo box has no current item.
QString TformPatientList::searchIndex() const { return m_searchBy->currentData().toString(); }

// The chart shown before is remembered first because seek() moves the grid. The Hide_Inactive
// option is read again on each refresh, so a changed option takes effect here.
void TformPatientList::refresh()
{
    const QString keep = currentChart();
    m_list.setSearchIndex(searchIndex());
    m_list.setHideInactive(m_session.options().flag(QStringLiteral("Hide_Inactive")));
    m_patients->seek(m_search->text());
    // With nothing typed the list stays on the patient it showed.
    if (!keep.isEmpty() && m_search->text().isEmpty())
        m_patients->goToKey(keep);
    loadCases();
}

// Typing only seeks; it does not reapply the search index or the Hide_Inactive option as refresh()
// does.
void TformPatientList::search(const QString& text)
{
    m_patients->seek(text);
    loadCases();
}

QString TformPatientList::currentChart() const
{
    return m_patients->currentKey();
}

// No current row or an empty first cell gives 0, and text that is not a number also converts to 0,
// so any value of 0 or below means no case.
qint64 TformPatientList::currentCase() const
{
    const int row = m_cases->currentRow();
    if (row < 0 || !m_cases->item(row, 0))
        return 0;
    return m_cases->item(row, 0)->text().toLongLong();
}

bool TformPatientList::selectChart(const QString& chart)
{
    // In the list's own order: the rows around the chart are read when it is not among them.
    if (!m_patients->goToKey(chart))
        return false;
    // Forced, because the chart may equal m_casesChart while its cases have changed.
    loadCases(true);
    return true;
}

void TformPatientList::loadCases(bool force)
{
    const QString chart = currentChart();
    // An unchanged chart only updates the buttons, so moving within the same patient costs no
    // read.
    if (!force && chart == m_casesChart) {
        updateButtons();
        return;
    }
    // m_casesChart is set before reading, so a read that failed is not retried until the chart
    // changes or a caller forces it.
    m_casesChart = chart;
    m_cases->setRowCount(0);
    try {
        for (const PatientList::CaseRow& c : m_list.cases(chart)) {
            const int row = m_cases->rowCount();
            m_cases->insertRow(row);
            const QStringList texts{QString::number(c.caseNumber), c.description, c.guarantor, c.carrier};
            for (int col = 0; col < texts.size(); ++col)
                m_cases->setItem(row, col, new QTableWidgetItem(texts[col]));
        }
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    // Selecting the first case makes currentCase() nonzero whenever the patient has cases, which
    // enables the case buttons.
    if (m_cases->rowCount() > 0)
        m_cases->selectRow(0);
    updateButtons();
}

// For example, with a patient current and no cases, Edit/Delete Patient and New Case are enabled
// while Edit, Copy and Delete Case are not.
void TformPatientList::updateButtons()
{
    const bool patient = !currentChart().isEmpty();
    for (QPushButton* b : m_patientButtons)
        b->setEnabled(patient);
    for (QPushButton* b : m_caseButtons)
        b->setEnabled(patient && (b->objectName() == u"btnNewCase" || currentCase() > 0));
}

void TformPatientList::newPatient()
{
    TformPatient window(m_session, this);
    // A refused new patient opens no window.
    if (!window.openNew())
        return;
    window.exec();
    // A non-empty saved chart means the record was saved; refresh() runs first and selectChart()
    // then makes the new record current even when it was not among the rows read.
    if (!window.savedChart().isEmpty()) {
        refresh();
        selectChart(window.savedChart());
    }
}

void TformPatientList::editPatient()
{
    const QString chart = currentChart();
    if (chart.isEmpty())
        return;
    TformPatient window(m_session, this);
    if (!window.openChart(chart))
        return;
    window.exec();
    if (!window.savedChart().isEmpty()) {
        // The grid rereads in place, and the cases are reloaded, since the same chart would
        // otherwise be skipped.
        m_patients->reread();
        loadCases(true);
    }
}

void TformPatientList::deletePatient()
{
    // The list is reread only when the deletion reports true.
    if (PatientDeletion::deletePatient(m_session, currentChart())) {
        m_patients->reread();
        loadCases(true);
    }
}

void TformPatientList::newCase()
{
    const QString chart = currentChart();
    if (chart.isEmpty())
        return;
    TformCase window(m_session, this);
    if (!window.openNew(chart))
        return;
    window.exec();
    // The cases are reloaded whatever the dialog's outcome, since the window does not report one
    // here.
    loadCases(true);
}

void TformPatientList::editCase()
{
    const qint64 caseNumber = currentCase();
    if (caseNumber <= 0)
        return;
    TformCase window(m_session, this);
    if (!window.openCase(caseNumber))
        return;
    window.exec();
    loadCases(true);
}

void TformPatientList::copyCase()
{
    const qint64 caseNumber = currentCase();
    if (caseNumber <= 0)
        return;
    TformCase window(m_session, this);
    // The existing case is opened and then turned into a copy; if either step answers false, no
    // window is shown.
    if (!window.openCase(caseNumber) || !window.copyCase())
        return;
    window.exec();
    loadCases(true);
}

void TformPatientList::deleteCase()
{
    const qint64 caseNumber = currentCase();
    if (caseNumber <= 0)
        return;
    // Deletion runs through a CaseEditor with no window, and the cases are reloaded only when both
    // open() and deleteCase() succeed.
    CaseEditor editor(m_session);
    if (editor.open(caseNumber) && editor.deleteCase())
        loadCases(true);
}
