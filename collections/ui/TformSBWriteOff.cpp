/*
 * Runs the small-balance write-off from a preview list. Apply checks the criteria, offers to
 * recalculate remainders when balances may be stale for the cutoff, and loads the preview rows
 * into m_rows. fill then rebuilds the grid so that grid row i is always m_rows[i], which the
 * selection and the write-off rely on. A header click changes m_sort and reloads the preview.
 * Write off sends the chosen charts, the saved options and the note flag to writeOff, may open the
 * report through openWindow, and clears the list after a started run.
 */
#include "TformSBWriteOff.h"

#include "BatchProgressWindow.h"
#include "Clock.h"
#include "DataError.h"
#include "Dates.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "PracticeOptions.h"
#include "Session.h"
#include "SmallBalanceWriteOffReport.h"
#include "TformReportPreview.h"
#include "TformSBWOpt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace SmallBalanceWriteOff;

// openWindow receives the windows this one opens; when it is empty, no report preview is made.
TformSBWriteOff::TformSBWriteOff(Session& session, QString practice, std::function<void(QWidget*)> openWindow, QWidget* parent)
    : QWidget(parent), m_session(session), m_practice(std::move(practice)), m_openWindow(std::move(openWindow))
{
    setObjectName(QStringLiteral("TformSBWriteOff"));
    setWindowTitle(QStringLiteral("Small Balance Write-off"));
    resize(720, 520);
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* form = new QFormLayout;
    lucWriteoffCode = new QLineEdit(this);
    lucWriteoffCode->setObjectName(QStringLiteral("lucWriteoffCode"));
    lucWriteoffCode->setMaxLength(10);
    form->addRow(QStringLiteral("Write-off Code: "), lucWriteoffCode);
    edAmount = new QLineEdit(this);
    edAmount->setAlignment(Qt::AlignRight);
    edAmount->setObjectName(QStringLiteral("edAmount"));
    form->addRow(QStringLiteral("Maximum Amount: "), edAmount);
    edCutoff = new QLineEdit(this);
    edCutoff->setObjectName(QStringLiteral("edCutoff"));
    edCutoff->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    form->addRow(QStringLiteral("Cutoff Date: "), edCutoff);
    edSubmissionCount = new QLineEdit(this);
    edSubmissionCount->setObjectName(QStringLiteral("edSubmissionCount"));
    form->addRow(QStringLiteral("Stmt Submission Count +:"), edSubmissionCount);
    top->addLayout(form);

    auto* patients = new QGroupBox(QStringLiteral(" Patient Selection  "), this);
    patients->setObjectName(QStringLiteral("rgPatients"));
    auto* patientsLayout = new QVBoxLayout(patients);
    rbAll = new QRadioButton(QStringLiteral("All"), patients);
    rbDelinquent = new QRadioButton(QStringLiteral("Delinquent Patients"), patients);
    rbAll->setChecked(true);
    patientsLayout->addWidget(rbAll);
    patientsLayout->addWidget(rbDelinquent);
    top->addWidget(patients);
    auto* topButtons = new QVBoxLayout;
    btnApply = new QPushButton(QStringLiteral("&Apply"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnClear = new QPushButton(QStringLiteral("&Clear"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    topButtons->addWidget(btnApply);
    topButtons->addWidget(btnClear);
    topButtons->addStretch();
    top->addLayout(topButtons);
    outer->addLayout(top);

    outer->addWidget(new QLabel(QStringLiteral("Write-off Preview List "), this));
    // fill and columnAt both follow the order of these seven columns. Editing is off, so the cells
    // only show m_rows.
    gridWOList = new QTableWidget(0, 7, this);
    gridWOList->setObjectName(QStringLiteral("gridWOList"));
    gridWOList->setHorizontalHeaderLabels({QStringLiteral("Chart"), QStringLiteral("Last Name"), QStringLiteral("First Name"),
                                           QStringLiteral("Write-off"), QStringLiteral("Followed Plan"),
                                           QStringLiteral("Last Payment"), QStringLiteral("Submission Count")});
    gridWOList->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridWOList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gridWOList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridWOList->verticalHeader()->hide();
    gridWOList->horizontalHeader()->setStretchLastSection(true);
    // Followed Plan starts hidden and is shown only while Delinquent Patients is chosen.
    gridWOList->setColumnHidden(4, true);
    outer->addWidget(gridWOList, 1);
    lblSelected = new QLabel(QStringLiteral("Selected Count: 0"), this);
    lblSelected->setObjectName(QStringLiteral("lblSelected"));
    outer->addWidget(lblSelected);

    auto* bottom = new QHBoxLayout;
    auto* writeBox = new QGroupBox(QStringLiteral(" Write off "), this);
    writeBox->setObjectName(QStringLiteral("rgWriteoff"));
    auto* writeLayout = new QHBoxLayout(writeBox);
    rbWriteAll = new QRadioButton(QStringLiteral("A&ll"), writeBox);
    rbWriteSelected = new QRadioButton(QStringLiteral("&Selected Items"), writeBox);
    // Selected Items is the starting write mode, so no row is written off until rows are picked or
    // All is chosen.
    rbWriteSelected->setChecked(true);
    writeLayout->addWidget(rbWriteAll);
    writeLayout->addWidget(rbWriteSelected);
    bottom->addWidget(writeBox);
    auto* checks = new QVBoxLayout;
    ckCreateNote = new QCheckBox(QStringLiteral("Create a statement note"), this);
    ckCreateNote->setObjectName(QStringLiteral("ckCreateNote"));
    ckPrintReport = new QCheckBox(QStringLiteral("Print Write-off &Report"), this);
    ckPrintReport->setObjectName(QStringLiteral("ckPrintReport"));
    checks->addWidget(ckCreateNote);
    checks->addWidget(ckPrintReport);
    bottom->addLayout(checks);
    bottom->addStretch();
    btnOptions = new QPushButton(QStringLiteral("&Options..."), this);
    btnOptions->setObjectName(QStringLiteral("btnOptions"));
    btnWriteOff = new QPushButton(QStringLiteral("&Write off"), this);
    btnWriteOff->setObjectName(QStringLiteral("btnWriteOff"));
    bottom->addWidget(btnOptions);
    bottom->addWidget(btnWriteOff);
    outer->addLayout(bottom);

    // Presets from the practice's options.
    const PracticeOptions& o = session.options();
    // The code is trimmed. The amount is preset only when the option exists and is not empty, and
    // it is shown with two decimals, so 5 becomes "5.00".
    lucWriteoffCode->setText(o.text(QStringLiteral("Patient_Small_Balance_Write-off_Code")).trimmed());
    if (o.has(QStringLiteral("Patient_Small_Balance_Amount")) && !o.value(QStringLiteral("Patient_Small_Balance_Amount")).isEmpty())
        edAmount->setText(formatNumber(u"##########0.00", o.money(QStringLiteral("Patient_Small_Balance_Amount"))));

    // btnApplyClick returns false only when the stale-balance question is declined, and that
    // closes the whole window.
    connect(btnApply, &QPushButton::clicked, this, [this] {
        if (!btnApplyClick())
            close();
    });
    connect(btnClear, &QPushButton::clicked, this, &TformSBWriteOff::btnClearClick);
    connect(btnOptions, &QPushButton::clicked, this, &TformSBWriteOff::btnOptionsClick);
    connect(btnWriteOff, &QPushButton::clicked, this, &TformSBWriteOff::btnWriteOffClick);
    // This runs on both check and uncheck. delinquentChosen may switch back to All, so the
    // column's visibility reads the radio's final state rather than `on`.
    connect(rbDelinquent, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            delinquentChosen();
        gridWOList->setColumnHidden(4, !rbDelinquent->isChecked());
    });
    // Choosing All selects every grid row. Going back to Selected Items keeps that selection until
    // the user changes it.
    connect(rbWriteAll, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            gridWOList->selectAll();
    });
    connect(gridWOList->horizontalHeader(), &QHeaderView::sectionClicked, this, &TformSBWriteOff::headerClick);
    connect(gridWOList->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TformSBWriteOff::selectionChanged);
}

// Copies the fields as typed. Only the cutoff is parsed, and unreadable text becomes an invalid
// date.
Criteria TformSBWriteOff::criteria() const
{
    Criteria k;
    k.code = lucWriteoffCode->text();
    k.maximum = edAmount->text();
    k.cutoff = parseMdy(edCutoff->text()).value_or(QDate());
    k.submissionCount = edSubmissionCount->text();
    k.delinquentOnly = rbDelinquent->isChecked();
    return k;
}

// Returns false only when recalculation is declined. Bad criteria and data errors return true and
// keep the window open.
bool TformSBWriteOff::btnApplyClick()
{
    const Criteria k = criteria();
    if (const QString bad = checkCriteria(k); !bad.isEmpty()) {
        m_session.boxes().error(bad);
        return true;
    }
    try {
        // The recalculation runs before the preview, and only after OK; any other answer returns
        // false.
        if (balancesMayBeStale(m_session, m_practice, k.cutoff)) {
            if (m_session.boxes().ask(StaleQuestion, {}, MessageBoxes::Buttons(MessageBoxes::Ok) | MessageBoxes::Cancel,
                                      MessageBoxes::Ok)
                != MessageBoxes::Ok)
                return false;
            BatchProgressWindow progress(QStringLiteral("Small Balance Write-off"), this);
            progress.show();
            recalculateRemainders(m_session, m_practice, k.cutoff, progress);
            progress.hide();
        }
        // m_rows changes only when preview returns; after a DataError, fill shows the old rows
        // again.
        m_rows = preview(m_session.connection(), k, m_sort);
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    fill();
    return true;
}

void TformSBWriteOff::btnClearClick()
{
    m_rows.clear();
    fill();
}

// Cancel keeps the earlier options. Options whose filter text for the current cutoff is empty are
// stored as none, so the Request then carries no options.
void TformSBWriteOff::btnOptionsClick()
{
    TformSBWOpt dialog(m_session, criteria().cutoff, this);
    if (const auto o = dialog.ask())
        m_options = o->filterText(criteria().cutoff).isEmpty() ? std::nullopt : o;
}

void TformSBWriteOff::fill()
{
    // The row count is set first and every cell is then refilled, so the grid holds exactly as
    // many rows as m_rows.
    gridWOList->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row& r = m_rows[i];
        const QStringList cells = {r.chart, r.lastName, r.firstName, formatNumber(u"#,##0.00", r.writeOff),
                                   r.followedPlan ? QStringLiteral("Yes") : QStringLiteral("No"), formatMdy(r.lastPatientPayment),
                                   QString::number(r.submissionCount)};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // The write-off and submission count columns are right-aligned.
            if (c == 3 || c == 6)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            gridWOList->setItem(i, c, item);
        }
    }
    // In All mode the fresh rows are selected again. selectionChanged is called directly so the
    // count is right even when no selection signal fires.
    if (rbWriteAll->isChecked())
        gridWOList->selectAll();
    selectionChanged();
}

void TformSBWriteOff::selectionChanged()
{
    // Counts the rows that are fully selected, which are the rows the write-off reads in Selected
    // mode.
    const int n = int(gridWOList->selectionModel()->selectedRows().size());
    lblSelected->setText(QStringLiteral("Selected Count: %1").arg(n));
}

Column TformSBWriteOff::columnAt(int section) const
{
    static const Column columns[] = {Column::Chart,        Column::LastName,    Column::FirstName,      Column::WriteOff,
                                     Column::FollowedPlan, Column::LastPayment, Column::SubmissionCount};
    // The clamp keeps an out-of-range section on the first or last column, so columns[] is never
    // overrun.
    return columns[std::clamp(section, 0, 6)];
}

void TformSBWriteOff::headerClick(int section)
{
    const Column column = columnAt(section);
    // An unsortable column leaves m_sort unchanged and only shows a message.
    if (!sortable(column)) {
        m_session.boxes().inform(NoSortMessage);
        return;
    }
    // clicked derives the new sort from the old one and the column. With an empty list the sort is
    // only remembered for the next Apply.
    m_sort = clicked(m_sort, column);
    if (m_rows.isEmpty())
        return;
    try {
        // Reloads with the fields as they stand now, which may differ from those of the last
        // Apply.
        m_rows = preview(m_session.connection(), criteria(), m_sort);
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    fill();
}

void TformSBWriteOff::delinquentChosen()
{
    // When no payment plans are assigned, Delinquent Patients is refused and All is checked again.
    // That fires the toggle handler once more and hides Followed Plan.
    if (paymentPlansAssigned(m_session.connection()))
        return;
    m_session.boxes().inform(NoPlansMessage);
    rbAll->setChecked(true);
}

void TformSBWriteOff::btnWriteOffClick()
{
    Request r;
    r.criteria = criteria();
    r.options = m_options;
    r.createNote = ckCreateNote->isChecked();
    QList<int> picked;
    // With All, every row is taken in list order. With Selected Items, the selected row numbers
    // are sorted, so the charts reach the write-off in grid order rather than in the order they
    // were selected.
    if (rbWriteAll->isChecked()) {
        for (int i = 0; i < m_rows.size(); ++i)
            picked << i;
    } else {
        for (const QModelIndex& index : gridWOList->selectionModel()->selectedRows())
            picked << index.row();
        std::sort(picked.begin(), picked.end());
    }
    // Grid rows map directly to m_rows indices, so the chart list mirrors the rows shown.
    for (int i : picked)
        r.charts << m_rows[i].chart;
    BatchProgressWindow progress(QStringLiteral("Small Balance Write-off"), this);
    progress.show();
    // o stays default-constructed when writeOff throws.
    Outcome o;
    try {
        o = writeOff(m_session, r, progress);
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    progress.hide();
    // The report opens only when the run started, Print is checked, at least one adjustment was
    // made and a callback exists. It covers today only.
    if (o.started && ckPrintReport->isChecked() && o.adjustments > 0 && m_openWindow) {
        const QDate today = m_session.clock().today();
        auto* preview = new TformReportPreview(SmallBalanceWriteOffReport(m_session, today, today).document(), m_session.boxes(),
                                               m_session.settings());
        preview->setObjectName(QStringLiteral("TformSmallBalWriteOffReport"));
        m_openWindow(preview);
    }
    // Clearing after a started run empties the grid, so rows that were just written off cannot be
    // picked again.
    if (o.started)
        btnClearClick();
}
