/*
 * A transaction entry window for one patient chart at a time: a head with chart, case and document
 * number, a charges grid and a payments grid over one TransactionEntry, a totals panel, and a row
 * of commands, plus a small modal dialog for a charge's drug details. Every widget signal goes to
 * a TransactionEntry call, and the window then redraws from the entry through refreshRows,
 * refreshLabels and calculateTotals, so the entry alone holds the lines and their state. m_busy is
 * set around calls that would echo back through signals (current-cell moves, chart and case
 * changes), so that handlers like currentRowChanged and openChart ignore those echoes. m_editGrid
 * and m_editRow name the line being typed; moving to another row or grid posts it. Sort order,
 * column layout, splitter height and the estimates and legend toggles are kept in the user's
 * settings and read back when the window is built.
 */
#include "TFormTransactionEntry.h"

#include "PracticeOptions.h"
#include "PermissionItems.h"
#include "Session.h"
#include "Balances.h"
#include "Clock.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "MultiLink.h"
#include "PayCharges.h"
#include "Settings.h"
#include "TformChartLookup.h"
#include "TformDocumentSearch.h"
#include "TformFindCase.h"
#include "TformMultiLinkSelect.h"
#include "TformPayCharges.h"
#include "WindowPlacement.h"

#include <QFontMetrics>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using Grid = TransactionEntry::Grid;
using Kind = EntryColumn::Kind;
using Lookup = EntryColumn::Lookup;

namespace {

// Settings key, under DefaultsKey, that holds the column a grid is sorted by; headerClicked writes
// it and restoreSort reads it back.
QString sortKey(Grid grid)
{
    return grid == Grid::Charges ? QStringLiteral("TransEntryChargeOrderBy") : QStringLiteral("TransEntryPaymentOrderBy");
}

// Companion key holding "TRUE" or "FALSE" for that grid; restoreSort treats any other stored text,
// including none, as ascending.
QString reverseKey(Grid grid)
{
    return grid == Grid::Charges ? QStringLiteral("TransEntryChargeReverseOrderby")
                                 : QStringLiteral("TransEntryPaymentReverseOrderby");
}

// "Date From:D;Entry Number" -> ("Date From", true)
QPair<QString, bool> parseSortIndex(const QString& index)
{
    // Only the part before the first ';' counts; later columns are ignored. "Amount" gives
    // ("Amount", false), and an empty index gives an empty column name, which columnOf does not
    // find.
    QString first = index.section(u';', 0, 0);
    // The suffix test is case-sensitive: "Date From:d" keeps the ":d" and is read as ascending on
    // a column of that name.
    const bool descending = first.endsWith(QStringLiteral(":D"));
    if (descending)
        first.chop(2);
    return {first, descending};
}

} // namespace

// ---------------------------------------------------------------- details

TformTransactionDetails::TformTransactionDetails(const TransactionEntry::DrugDetails& d, bool readOnly, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TformTransactionDetails"));
    setWindowTitle(QStringLiteral("Transaction Details"));
    auto* top = new QVBoxLayout(this);
    auto* tabs = new QTabWidget;
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    m_code = new QLineEdit(d.code);
    // The price is shown with two decimals, e.g. 3.5 shows as "3.50".
    m_price = new QLineEdit(formatNumber(u"%.2f", d.unitPrice));
    m_price->setAlignment(Qt::AlignRight);
    m_count = new QLineEdit(QString::number(d.unitCount));
    m_unit = new QComboBox;
    // A blank first item, with empty data, lets no measurement be chosen and is what an unknown
    // stored code falls back to.
    m_unit->addItem(QString(), QString());
    for (const QString& choice : TransactionEntry::drugUnitChoices())
        m_unit->addItem(choice, choice.left(2));
    // findData gives -1 when the stored code is not among the choices; qMax turns that into 0, the
    // blank item.
    m_unit->setCurrentIndex(qMax(0, m_unit->findData(d.unitMeasurement)));
    m_prescription = new QLineEdit(d.prescriptionNumber);
    form->addRow(QStringLiteral("NDC Code:"), m_code);
    form->addRow(QStringLiteral("Unit Price:"), m_price);
    form->addRow(QStringLiteral("Unit Count:"), m_count);
    form->addRow(QStringLiteral("Unit of Measurement:"), m_unit);
    form->addRow(QStringLiteral("Prescription Number:"), m_prescription);
    tabs->addTab(page, QStringLiteral("National Drug Code"));
    top->addWidget(tabs);
    // Read-only shows only Close, which emits rejected, so exec never returns Accepted; otherwise
    // Ok accepts and Cancel rejects.
    auto* box = new QDialogButtonBox(readOnly ? QDialogButtonBox::Close : QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    top->addWidget(box);
    // Every field is disabled when read-only; details() would still read them, and callers only
    // use it after an accepted edit.
    for (QWidget* w : {static_cast<QWidget*>(m_code), static_cast<QWidget*>(m_price), static_cast<QWidget*>(m_count),
                       static_cast<QWidget*>(m_unit), static_cast<QWidget*>(m_prescription)})
        w->setEnabled(!readOnly);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(380, 240);
}

TransactionEntry::DrugDetails TformTransactionDetails::details() const
{
    TransactionEntry::DrugDetails d;
    d.code = m_code->text().trimmed();
    // Price text that Currency cannot parse becomes an empty Currency instead of an error: "abc"
    // is stored as the default value.
    d.unitPrice = Currency::parse(m_price->text().trimmed()).value_or(Currency());
    d.unitCount = m_count->text().trimmed().toDouble();
    // The stored measurement is the item's two-letter data, or an empty string for the blank item.
    d.unitMeasurement = m_unit->currentData().toString();
    d.prescriptionNumber = m_prescription->text().trimmed();
    return d;
}

// ---------------------------------------------------------------- window

TFormTransactionEntry::TFormTransactionEntry(const EntryWindowEnv& env, bool viewOnly, QWidget* parent)
    : QWidget(parent), m_env(env), m_entry(std::make_unique<TransactionEntry>(env.session, viewOnly))
{
    setObjectName(QStringLiteral("TFormTransactionEntry"));
    setWindowTitle(TransactionEntry::Caption);
    // Lookups and colours are loaded before the grids are built, since the models, the delegates
    // and the legend take them by reference.
    m_lookups.load(env.session.connection());
    m_colours.load(env.session.options());
    // Every dialog is shown through one of these run* hooks, which answers whether it was
    // accepted; the commands call the hook and not exec, so assigning another callable changes how
    // the dialog runs.
    runPayCharges = [](TformPayCharges& w) { return w.exec() == QDialog::Accepted; };
    runMultiLinkSelect = [](TformMultiLinkSelect& w) { return w.exec() == QDialog::Accepted; };
    runDetails = [](TformTransactionDetails& w) { return w.exec() == QDialog::Accepted; };
    runDocumentSearch = [](TformDocumentSearch& w) { return w.exec() == QDialog::Accepted; };
    runFindCase = [](TformFindCase& w) { return w.exec() == QDialog::Accepted; };
    // Cancelling gives an empty string; fieldMenu then finds no caption to match and adds nothing.
    runChooseField = [this](const QStringList& captions) {
        bool ok = false;
        const QString chosen =
            QInputDialog::getItem(this, QStringLiteral("Add Field"), QStringLiteral("&Field:"), captions, 0, false, &ok);
        return ok ? chosen : QString();
    };

    auto* top = new QVBoxLayout(this);

    // Chart, case and document.
    auto* head = new QGridLayout;
    m_chart = new QLineEdit;
    m_chart->setObjectName(QStringLiteral("chart"));
    m_chart->setMaxLength(8);
    // Room for eight of the widest letters: a chart number is never cut off.
    const int chartWidth = m_chart->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWW")) + 20;
    m_chart->setMinimumWidth(chartWidth);
    // Up to 40 pixels of growth beyond the minimum; the layout gives the rest of the row to the
    // patient name.
    m_chart->setMaximumWidth(chartWidth + 40);
    m_chart->setToolTip(QStringLiteral("Chart number (F8 new patient, F9 edit patient)"));
    auto* find = new QToolButton;
    find->setText(QStringLiteral("..."));
    find->setToolTip(QStringLiteral("Find a patient by name"));
    m_patientName = new QLabel;
    m_patientName->setMinimumWidth(180);
    m_case = new QComboBox;
    m_case->setObjectName(QStringLiteral("case"));
    m_case->setMinimumWidth(260);
    m_case->setToolTip(QStringLiteral("Case (F8 new case, F9 edit case, Alt+B find by transaction)"));
    m_document = new QLineEdit;
    // Document numbers are at most ten characters; the entry decides whether a typed number is
    // accepted.
    m_document->setMaxLength(10);
    m_document->setToolTip(QStringLiteral("Document number (F6 search)"));
    m_document->setMaximumWidth(110);
    m_showAll = new QCheckBox(QStringLiteral("Show All"));
    // The visit counter is a flat button: refreshLabels sets its text and hides it while no case
    // is open, and clicking it asks for a new counter.
    m_visit = new QPushButton;
    m_visit->setFlat(true);
    m_visit->setToolTip(QStringLiteral("Adjust Visit Counter"));
    m_global = new QLabel;
    // Hidden until refreshLabels or calculateTotals finds the patient in collections.
    m_collections = new QLabel(QStringLiteral("In Collections"));
    m_collections->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    m_collections->hide();
    auto* chartRow = new QHBoxLayout;
    chartRow->addWidget(m_chart);
    chartRow->addWidget(find);
    chartRow->addWidget(m_patientName, 1);
    head->addWidget(new QLabel(QStringLiteral("Chart:")), 0, 0);
    head->addLayout(chartRow, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("Case:")), 1, 0);
    head->addWidget(m_case, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("Document:")), 0, 2);
    auto* docRow = new QHBoxLayout;
    docRow->addWidget(m_document);
    docRow->addWidget(m_showAll);
    docRow->addStretch();
    head->addLayout(docRow, 0, 3);
    auto* infoRow = new QHBoxLayout;
    infoRow->addWidget(m_visit);
    infoRow->addWidget(m_global);
    infoRow->addWidget(m_collections);
    infoRow->addStretch();
    head->addLayout(infoRow, 1, 2, 1, 2);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);
    top->addLayout(head);

    // The grids beside the totals panel.
    m_chargeModel = new EntryGridModel(*m_entry, Grid::Charges, chargeColumns(), m_lookups, m_colours, env.session.boxes(), this);
    m_paymentModel = new EntryGridModel(*m_entry, Grid::Payments, paymentColumns(), m_lookups, m_colours, env.session.boxes(), this);
    m_chargeGrid = makeGrid(m_chargeModel, ChargeGridName);
    m_paymentGrid = makeGrid(m_paymentModel, PaymentGridName);
    // The entry is given each payment column's caption, keyed by the column's name.
    for (const EntryColumn& c : m_paymentModel->columns())
        m_entry->setColumnTitle(Grid::Payments, c.name, c.title);
    // The totals follow every cell typed and every line added or deleted, once per burst of changes.
    for (EntryGridModel* model : {m_chargeModel, m_paymentModel}) {
        // All three change signals go through totalsLater, which merges a burst of them into one
        // calculateTotals.
        connect(model, &QAbstractItemModel::dataChanged, this, &TFormTransactionEntry::totalsLater);
        connect(model, &QAbstractItemModel::rowsInserted, this, &TFormTransactionEntry::totalsLater);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &TFormTransactionEntry::totalsLater);
    }

    // Every button made here is kept in m_buttons, which refreshLabels and button() search by
    // caption; a null slot means the caller wires the click itself.
    auto makeButton = [this](const QString& text, void (TFormTransactionEntry::*slot)()) {
        auto* b = new QPushButton(text);
        b->setAutoDefault(false);
        if (slot)
            connect(b, &QPushButton::clicked, this, slot);
        m_buttons.append(b);
        return b;
    };
    auto* chargeBox = new QGroupBox(QStringLiteral("Charges"));
    auto* chargeLayout = new QHBoxLayout(chargeBox);
    chargeLayout->addWidget(m_chargeGrid, 1);
    auto* chargeButtons = new QVBoxLayout;
    // The charge and payment "Delete" buttons share a caption; button("Delete") finds the charges'
    // one because it was made first.
    QPushButton* newChargeButton = makeButton(QStringLiteral("&New"), &TFormTransactionEntry::newCharge);
    QPushButton* deleteChargeButton = makeButton(QStringLiteral("Delete"), &TFormTransactionEntry::deleteCharge);
    QPushButton* multiLinkButton = makeButton(QStringLiteral("MultiLink"), &TFormTransactionEntry::multiLink);
    QPushButton* taxButton = makeButton(QStringLiteral("&Tax"), &TFormTransactionEntry::tax);
    QPushButton* detailsButton = makeButton(QStringLiteral("Details"), &TFormTransactionEntry::details);
    newChargeButton->setObjectName(QStringLiteral("newCharge"));
    deleteChargeButton->setObjectName(QStringLiteral("deleteCharge"));
    for (auto* b : {newChargeButton, deleteChargeButton, multiLinkButton, taxButton, detailsButton})
        chargeButtons->addWidget(b);
    chargeButtons->addStretch();
    chargeLayout->addLayout(chargeButtons);

    auto* paymentBox = new QGroupBox(QStringLiteral("Payments, Adjustments and Comments"));
    auto* paymentLayout = new QHBoxLayout(paymentBox);
    paymentLayout->addWidget(m_paymentGrid, 1);
    auto* paymentButtons = new QVBoxLayout;
    QPushButton* newPaymentButton = makeButton(QStringLiteral("Ne&w"), &TFormTransactionEntry::newPayment);
    newPaymentButton->setObjectName(QStringLiteral("newPayment"));
    QPushButton* deletePaymentButton = makeButton(QStringLiteral("Delete"), &TFormTransactionEntry::deletePayment);
    deletePaymentButton->setObjectName(QStringLiteral("deletePayment"));
    QPushButton* applyButton = makeButton(QStringLiteral("&Apply"), &TFormTransactionEntry::applyPayment);
    QPushButton* noteButton = makeButton(QStringLiteral("Not&e"), &TFormTransactionEntry::note);
    QPushButton* recalcButton = makeButton(QStringLiteral("Recalculate Unapplied"), &TFormTransactionEntry::recalculateUnapplied);
    for (auto* b : {newPaymentButton, deletePaymentButton, applyButton, noteButton, recalcButton})
        paymentButtons->addWidget(b);
    // Both button columns as wide as the widest, so the grids line up.
    const int buttonWidth = recalcButton->sizeHint().width();
    for (auto* b : {newChargeButton, deleteChargeButton, multiLinkButton, taxButton, detailsButton, newPaymentButton,
                    deletePaymentButton, applyButton, noteButton, recalcButton})
        b->setFixedWidth(buttonWidth);
    paymentButtons->addStretch();
    paymentLayout->addLayout(paymentButtons);

    // Neither grid can be dragged down to nothing, because children are not collapsible.
    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->addWidget(chargeBox);
    m_splitter->addWidget(paymentBox);
    m_splitter->setChildrenCollapsible(false);

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_splitter, 1);
    auto* panel = new QWidget;
    // buildTotals creates m_totals, m_estimates and m_showEstimates, which the settings code below
    // uses, so it must run first.
    buildTotals(panel);
    middle->addWidget(panel);
    top->addLayout(middle, 1);

    // Legend and the window's commands.
    m_legend = buildLegend();
    top->addWidget(m_legend);
    auto* bottom = new QHBoxLayout;
    m_showLegend = new QCheckBox(QStringLiteral("Show Color Legend"));
    bottom->addWidget(m_showLegend);
    bottom->addStretch();
    // Save and Update All both call saveTransactions, with updateAll false and true; the slot is a
    // lambda, so makeButton gets no slot.
    QPushButton* saveButton = makeButton(QStringLiteral("Save Transactions"), nullptr);
    saveButton->setToolTip(QStringLiteral("F3"));
    connect(saveButton, &QPushButton::clicked, this, [this] { saveTransactions(false); });
    QPushButton* updateAllButton = makeButton(QStringLiteral("Update All"), nullptr);
    connect(updateAllButton, &QPushButton::clicked, this, [this] { saveTransactions(true); });
    QPushButton* totalsButton = makeButton(QStringLiteral("&Calculate Totals"), &TFormTransactionEntry::calculateTotals);
    QPushButton* printClaimButton = makeButton(QStringLiteral("Pri&nt Claim"), &TFormTransactionEntry::printClaim);
    printClaimButton->setObjectName(QStringLiteral("btnPrintClaim"));
    // Its caption marks the n, which the charges' "&New" already answers to: Alt+N stays New's.
    printClaimButton->setShortcut(QKeySequence());
    if (!m_env.printClaims) {
        printClaimButton->setEnabled(false);
        // The tooltip gives the reason next to the disabled button.
        printClaimButton->setToolTip(QStringLiteral("Claims are not part of this program."));
    }
    QPushButton* closeButton = makeButton(QStringLiteral("Cl&ose"), nullptr);
    connect(closeButton, &QPushButton::clicked, this, [this] {
        // Inside the workspace the frame closes with the window.
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            close();
    });
    for (auto* b : {saveButton, updateAllButton, totalsButton})
        bottom->addWidget(b);
    // The receipts and the estimate window belong to the reports; without them the buttons say so.
    const struct {
        const char* text;
        const char* id;
    } extras[] = {{"&Print Receipt", "PrintReceipt"}, {"&Quick Receipt", "QuickReceipt"}, {"Est&imated Balances", "EstimatedBalances"}};
    for (const auto& extra : extras) {
        QPushButton* b = makeButton(QString::fromLatin1(extra.text), nullptr);
        const QString id = QString::fromLatin1(extra.id);
        b->setObjectName(QStringLiteral("btn") + id);
        // A report window is wired only if the workspace gave both callbacks and canOpen accepts
        // the id.
        if (m_env.canOpen && m_env.open && m_env.canOpen(id)) {
            connect(b, &QPushButton::clicked, this, [this, id] {
                // The report reads the chart from this window, so nothing opens while no chart is
                // chosen.
                if (m_entry->hasChart())
                    m_env.open(id);
            });
        } else {
            b->setEnabled(false);
            b->setToolTip(QStringLiteral("Receipts and balances are not part of this program."));
        }
        bottom->addWidget(b);
    }
    for (auto* b : {printClaimButton, closeButton})
        bottom->addWidget(b);
    top->addLayout(bottom);

    // View-only: nothing that adds, deletes, applies or changes lines.
    if (viewOnly)
        for (auto* b : {newChargeButton, deleteChargeButton, multiLinkButton, taxButton, newPaymentButton,
                        deletePaymentButton, applyButton, recalcButton, saveButton, updateAllButton, printClaimButton})
            b->setEnabled(false);

    // WidgetWithChildrenShortcut: F3 works while focus is anywhere inside this window, including
    // in a cell editor, but not in other windows.
    auto* save = new QShortcut(QKeySequence(Qt::Key_F3), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] { saveTransactions(false); });
    // Alt+B opens the case search for the open chart.
    auto* findCaseKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_B), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(findCaseKey, &QShortcut::activated, this, &TFormTransactionEntry::findCase);

    // Wiring.
    connect(m_chart, &QLineEdit::editingFinished, this, [this] {
        // Typed charts are trimmed and upper-cased; editingFinished fires on every focus loss, so
        // the same chart as now does nothing.
        const QString typed = m_chart->text().trimmed().toUpper();
        if (typed != m_entry->chart())
            openChart(typed);
    });
    connect(find, &QToolButton::clicked, this, [this] {
        TformChartLookup lookup(m_env.session, this);
        // A cancelled lookup, or one that returns no chart, leaves the current chart as it is.
        if (lookup.exec() == QDialog::Accepted && !lookup.chart().isEmpty())
            openChart(lookup.chart());
    });
    // activated fires only for the user's choice, not for setCurrentIndex, so caseLoaded can set
    // the combo without reloading; each item's data is the case number.
    connect(m_case, &QComboBox::activated, this, [this](int index) { chooseCaseNumber(m_case->itemData(index).toLongLong()); });
    connect(m_document, &QLineEdit::editingFinished, this, [this] {
        // Also skipped when the text matches what the entry holds, since this fires on each focus
        // loss.
        if (m_busy || m_document->text().trimmed() == m_entry->typedDocumentNumber())
            return;
        // m_busy drops any second editingFinished that comes while the entry checks the number,
        // for instance when a message takes focus from the field.
        m_busy = true;
        if (!m_entry->setDocumentNumber(m_document->text().trimmed()))
            m_document->setText(m_entry->typedDocumentNumber());
        m_busy = false;
        refreshRows();
    });
    connect(m_showAll, &QCheckBox::toggled, this, [this](bool on) {
        // toggled also fires for programmatic changes; equal to the entry's state means nothing to
        // do.
        if (m_busy || on == m_entry->showAll())
            return;
        if (!m_entry->setShowAll(on)) {
            // The refused toggle is undone with signals blocked, so that undoing it does not call
            // back into this handler.
            QSignalBlocker block(m_showAll);
            m_showAll->setChecked(m_entry->showAll());
        }
        refreshRows();
    });
    connect(m_visit, &QPushButton::clicked, this, [this] {
        if (!m_entry->hasCase() || m_entry->viewOnly())
            return;
        bool ok = false;
        // The counter starts at its current value and may be set from 0 to 9999.
        const int n = QInputDialog::getInt(this, QStringLiteral("Adjust Visit Counter"), QStringLiteral("Visit counter:"),
                                           m_entry->visitCounter().counter, 0, 9999, 1, &ok);
        if (ok) {
            m_entry->adjustVisitCounter(n);
            refreshLabels();
        }
    });
    // The model reports a typed cell; remembering its grid and row lets currentRowChanged and the
    // focus filter tell when the user leaves that line.
    connect(m_chargeModel, &EntryGridModel::edited, this, [this](int row) {
        m_editGrid = Grid::Charges;
        m_editRow = row;
        refreshLabels();
    });
    connect(m_paymentModel, &EntryGridModel::edited, this, [this](int row) {
        m_editGrid = Grid::Payments;
        m_editRow = row;
        refreshLabels();
    });
    connect(m_chargeGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { currentRowChanged(Grid::Charges, current.row()); });
    connect(m_paymentGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { currentRowChanged(Grid::Payments, current.row()); });
    connect(m_chargeGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { headerClicked(Grid::Charges, section); });
    connect(m_paymentGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { headerClicked(Grid::Payments, section); });
    // The filter gives F8/F9 on chart and case, F6 on the document, Escape in the grids, and
    // posting when focus enters the other grid.
    m_chart->installEventFilter(this);
    m_case->installEventFilter(this);
    m_document->installEventFilter(this);
    m_chargeGrid->installEventFilter(this);
    m_paymentGrid->installEventFilter(this);

    // What this user left last time.
    Settings& s = m_env.session.settings();
    // The two toggles default differently: estimates show unless "0" is stored, the legend shows
    // only when "1" is stored.
    const bool estimates = s.readString(DefaultsKey, QStringLiteral("Show Estimates"), QStringLiteral("1")) != QStringLiteral("0");
    m_showEstimates->setChecked(estimates);
    m_estimates->setVisible(estimates);
    connect(m_showEstimates, &QCheckBox::toggled, this, [this](bool on) {
        m_estimates->setVisible(on);
        m_env.session.settings().writeString(DefaultsKey, QStringLiteral("Show Estimates"), on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    const bool legend = s.readString(DefaultsKey, QStringLiteral("Show Color Legend"), QStringLiteral("0")) == QStringLiteral("1");
    m_showLegend->setChecked(legend);
    m_legend->setVisible(legend);
    connect(m_showLegend, &QCheckBox::toggled, this, [this](bool on) {
        m_legend->setVisible(on);
        m_env.session.settings().writeString(DefaultsKey, QStringLiteral("Show Color Legend"), on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    // A saved height sizes the charges pane with 250 below for payments; with none saved the panes
    // start at 300 and 200.
    const int split = s.readInt(DefaultsKey, QStringLiteral("SplitterHeight"), 0);
    m_splitter->setSizes(split > 0 ? QList<int>{split, 250} : QList<int>{300, 200});
    // Sort order is restored before the first refreshRows, so the first load already comes sorted.
    restoreSort(Grid::Charges);
    restoreSort(Grid::Payments);

    resize(1180, 720);
    // With no chart yet, the grids load empty and refreshLabels disables every button that needs a
    // case.
    refreshRows();
}

TFormTransactionEntry::~TFormTransactionEntry()
{
    // saveLayout runs once: if closeEvent already saved, m_layoutSaved makes this call do nothing.
    saveLayout();
}

QList<EntryColumn> TFormTransactionEntry::chargeColumns() const
{
    QList<EntryColumn> c = {
        {QStringLiteral("Date From"), QStringLiteral("Date From"), Kind::Date, true, Lookup::None, 82},
        {QStringLiteral("Date To"), QStringLiteral("Date To"), Kind::Date, true, Lookup::None, 82},
        {QStringLiteral("Procedure Code"), QStringLiteral("Procedure"), Kind::Text, true, Lookup::ChargeCode, 80},
        {QStringLiteral("Modifiers"), QStringLiteral("Modifiers"), Kind::Text, true, Lookup::None, 70},
        {QStringLiteral("Units"), QStringLiteral("Units"), Kind::Number, true, Lookup::None, 44},
        {QStringLiteral("Unit Amount"), QStringLiteral("Unit Amount"), Kind::Money, true, Lookup::None, 76},
        {QStringLiteral("Amount"), QStringLiteral("Amount"), Kind::Money, true, Lookup::None, 76},
    };
    // The number of diagnosis columns follows the practice option, held between 4 and 8: 0 gives
    // 4, 6 gives 6, 12 gives 8.
    const int diagnoses = qBound(4, m_entry->options().numberOfDiagnosis, 8);
    for (int i = 1; i <= diagnoses; ++i) {
        // Field names differ past four: "Diagnosis Code 3" but "Diagnosis_Code5"; each column's
        // name must match the line's field.
        const QString name = i <= 4 ? QStringLiteral("Diagnosis Code %1").arg(i) : QStringLiteral("Diagnosis_Code%1").arg(i);
        c.append({name, QStringLiteral("Diag %1").arg(i), Kind::Text, true, Lookup::Diagnosis, 64});
    }
    // One flag column per diagnosis code column, headed by its number alone.
    for (int i = 1; i <= diagnoses; ++i) {
        const QString name = i <= 4 ? QStringLiteral("Diagnosis %1").arg(i) : QStringLiteral("Diagnosis_%1").arg(i);
        c.append({name, QStringLiteral("%1").arg(i), Kind::Flag, true, Lookup::None, 30});
    }
    c += {
        {QStringLiteral("Attending Provider"), QStringLiteral("Provider"), Kind::Text, true, Lookup::Provider, 70},
        {QStringLiteral("Facility"), QStringLiteral("Facility"), Kind::Text, true, Lookup::None, 60},
        {QStringLiteral("Copayment_Required"), QStringLiteral("Copay Req"), Kind::Flag, true, Lookup::None, 40},
        {QStringLiteral("Copayment_Paid"), QStringLiteral("Copay Paid"), Kind::Flag, true, Lookup::None, 40},
        {QStringLiteral("Remainder"), QStringLiteral("Remainder"), Kind::Money, false, Lookup::None, 76},
        {QStringLiteral("Document Number"), QStringLiteral("Document"), Kind::Text, false, Lookup::None, 80},
        {QStringLiteral("Claim Number"), QStringLiteral("Claim"), Kind::Number, false, Lookup::None, 56},
        {QStringLiteral("Principal_Procedure"), QStringLiteral("Principal"), Kind::Flag, true, Lookup::None, 40},
        {QStringLiteral("Primary_UB_Not_Covered"), QStringLiteral("UB NC 1"), Kind::Flag, true, Lookup::None, 40},
        {QStringLiteral("Secondary_UB_Not_Covered"), QStringLiteral("UB NC 2"), Kind::Flag, true, Lookup::None, 40},
        {QStringLiteral("Tertiary_UB_Not_Covered"), QStringLiteral("UB NC 3"), Kind::Flag, true, Lookup::None, 40},
    };
    return c;
}

QList<EntryColumn> TFormTransactionEntry::paymentColumns() const
{
    // Documentation has no heading; fieldMenu offers it by its field name when it is hidden.
    return {
        {QStringLiteral("Documentation"), QStringLiteral(""), Kind::Memo, false, Lookup::None, 22},
        {QStringLiteral("Date From"), QStringLiteral("Date"), Kind::Date, true, Lookup::None, 82},
        {QStringLiteral("Procedure Code"), QStringLiteral("Pay/Adj Code"), Kind::Text, true, Lookup::PaymentCode, 84},
        {QStringLiteral("Who Paid"), QStringLiteral("Who Paid"), Kind::Text, true, Lookup::WhoPaid, 140},
        // The amount beside the payer, so that it stays in view in a narrow window.
        {QStringLiteral("Amount"), QStringLiteral("Amount"), Kind::Money, true, Lookup::None, 80},
        {QStringLiteral("Description"), QStringLiteral("Description"), Kind::Text, false, Lookup::None, 120},
        {QStringLiteral("Check Number"), QStringLiteral("Check Number"), Kind::Text, true, Lookup::None, 90},
        {QStringLiteral("Unapplied Amount"), QStringLiteral("Unapplied"), Kind::Money, false, Lookup::None, 80},
        {QStringLiteral("Attending Provider"), QStringLiteral("Provider"), Kind::Text, true, Lookup::Provider, 70},
        {QStringLiteral("Facility"), QStringLiteral("Facility"), Kind::Text, true, Lookup::None, 60},
    };
}

QTableView* TFormTransactionEntry::makeGrid(EntryGridModel* model, const QString& gridName)
{
    auto* grid = new QTableView;
    grid->setObjectName(gridName);
    grid->setModel(model);
    grid->setItemDelegate(new EntryGridDelegate(m_lookups, grid));
    // One cell at a time is current and selected; the current row is what the row commands act on.
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing into a cell start editing it at once, without double-clicking.
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                          | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->setAlternatingRowColors(false);
    // Rows are six pixels taller than the cell font, whatever font the user has.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->hide();
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    // Wide enough for the heading and for the widest value of the column's kind in this font, so
    // that no figure is cut ("68.2") and no heading is shortened.
    const QFontMetrics cell = grid->fontMetrics();
    const QFontMetrics heading = header->fontMetrics();
    for (int i = 0; i < model->columnCount(); ++i) {
        const EntryColumn& c = model->column(i);
        // The width is the largest of the column's default, its heading plus 24, and, for money
        // and dates, a sample value plus 14; e.g. a Money column with default 76 is widened when
        // "-99,999.99" needs more.
        int width = std::max(c.width, heading.horizontalAdvance(c.title) + 24);
        switch (c.kind) {
        case EntryColumn::Kind::Money: width = std::max(width, cell.horizontalAdvance(QStringLiteral("-99,999.99")) + 14); break;
        case EntryColumn::Kind::Date: width = std::max(width, cell.horizontalAdvance(QStringLiteral("12/31/2026")) + 14); break;
        default: break;
        }
        grid->setColumnWidth(i, width);
    }
    // Saved widths, order and hidden columns are applied after the defaults so that they override
    // them.
    WindowPlacement::restoreGrid(header, m_env.session.settings(), WindowClass, gridName);
    // A saved layout cannot hide the always-shown columns: they are unhidden again here.
    for (int i = 0; i < model->columnCount(); ++i)
        if (alwaysShown(model->column(i).name))
            header->setSectionHidden(i, false);
    // Charges when this is m_chargeModel, anything else is payments; this relies on both models
    // having been assigned before makeGrid runs.
    const Grid which = model == m_chargeModel ? Grid::Charges : Grid::Payments;
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, which](const QPoint& at) {
        // A click right of the last column gives section -1, so the menu offers Add only.
        fieldMenu(which, grid->columnAt(at.x()), grid->viewport()->mapToGlobal(at));
    });
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header, which](const QPoint& at) {
        // logicalIndexAt gives the model column even after the user has moved sections.
        fieldMenu(which, header->logicalIndexAt(at), header->mapToGlobal(at));
    });
    return grid;
}

// These columns cannot be removed from the menu and are unhidden after a layout is restored; Who
// Paid is only in the payments grid.
bool TFormTransactionEntry::alwaysShown(const QString& column)
{
    static const QStringList kept = {QStringLiteral("Date From"), QStringLiteral("Procedure Code"), QStringLiteral("Amount"),
                                     QStringLiteral("Who Paid")};
    return kept.contains(column);
}

// Names of the hidden columns, in model order.
QStringList TFormTransactionEntry::hiddenFields(Grid grid) const
{
    const QTableView* view = grid == Grid::Charges ? m_chargeGrid : m_paymentGrid;
    const EntryGridModel* model = grid == Grid::Charges ? m_chargeModel : m_paymentModel;
    QStringList names;
    for (int i = 0; i < model->columnCount(); ++i)
        if (view->isColumnHidden(i))
            names << model->column(i).name;
    return names;
}

// False for an unknown name (columnOf gives -1) or a column already shown. A restored width of 0
// would leave an unhidden column invisible, so it is sized to its contents.
bool TFormTransactionEntry::addField(Grid grid, const QString& column)
{
    QTableView* view = grid == Grid::Charges ? m_chargeGrid : m_paymentGrid;
    const int i = (grid == Grid::Charges ? m_chargeModel : m_paymentModel)->columnOf(column);
    if (i < 0 || !view->isColumnHidden(i))
        return false;
    view->setColumnHidden(i, false);
    if (view->columnWidth(i) <= 0)
        view->resizeColumnToContents(i);
    return true;
}

// False for an unknown name, an always-shown column or one already hidden.
bool TFormTransactionEntry::removeField(Grid grid, const QString& column)
{
    QTableView* view = grid == Grid::Charges ? m_chargeGrid : m_paymentGrid;
    const int i = (grid == Grid::Charges ? m_chargeModel : m_paymentModel)->columnOf(column);
    if (i < 0 || alwaysShown(column) || view->isColumnHidden(i))
        return false;
    view->setColumnHidden(i, true);
    return true;
}

void TFormTransactionEntry::fieldMenu(Grid grid, int section, const QPoint& globalPos)
{
    EntryGridModel* model = grid == Grid::Charges ? m_chargeModel : m_paymentModel;
    // Section -1 gives an empty column name, which disables Remove.
    const QString column = section >= 0 ? model->column(section).name : QString();
    QMenu menu(this);
    QAction* add = menu.addAction(QStringLiteral("&Add Field..."));
    // Add is only offered while the grid has a hidden column.
    add->setEnabled(!hiddenFields(grid).isEmpty());
    QAction* remove = menu.addAction(QStringLiteral("&Remove Field"));
    remove->setEnabled(!column.isEmpty() && !alwaysShown(column));
    QAction* chosen = menu.exec(globalPos);
    if (chosen == remove) {
        removeField(grid, column);
    } else if (chosen == add) {
        const QStringList names = hiddenFields(grid);
        QStringList captions;
        for (const QString& name : names) {
            const QString title = model->column(model->columnOf(name)).title;
            // The list shows headings, falling back to the field name for a column without one, so
            // no caption is empty.
            captions << (title.isEmpty() ? name : title);
        }
        const QString caption = runChooseField(captions);
        // The chosen caption's position maps back to the field name; a cancel returns an empty
        // string, which matches no caption.
        if (const int at = captions.indexOf(caption); at >= 0)
            addField(grid, names[at]);
    }
}

void TFormTransactionEntry::buildTotals(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // Each figure's label is kept in m_totals under its caption, colon included; calculateTotals
    // finds it by the same text.
    auto addFigures = [this](QGroupBox* box, const QStringList& captions) {
        auto* form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignRight);
        for (const QString& caption : captions) {
            // Every figure starts at "$0.00" until calculateTotals runs.
            auto* value = new QLabel(QStringLiteral("$0.00"));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(80);
            m_totals.insert(caption, value);
            form->addRow(caption, value);
        }
    };
    auto* totals = new QGroupBox(QStringLiteral("Totals"));
    addFigures(totals, {QStringLiteral("Charges:"), QStringLiteral("Adjustments:"), QStringLiteral("Subtotal:"),
                        QStringLiteral("Payment:"), QStringLiteral("Balance:"), QStringLiteral("Account Total:"),
                        QStringLiteral("YTD:"), QStringLiteral("Annual Deductible:"), QStringLiteral("Policy Copay:")});
    // The same label as the "Account Total:" entry, kept for direct access.
    m_accountTotal = m_totals.value(QStringLiteral("Account Total:"));
    layout->addWidget(totals);
    m_estimates = new QGroupBox(QStringLiteral("Estimates"));
    addFigures(m_estimates, {QStringLiteral("Policy 1:"), QStringLiteral("Policy 2:"), QStringLiteral("Policy 3:"),
                             QStringLiteral("Guarantor:"), QStringLiteral("Adjustment:")});
    layout->addWidget(m_estimates);
    m_showEstimates = new QCheckBox(QStringLiteral("Show Estimates"));
    layout->addWidget(m_showEstimates);
    layout->addStretch();
    // The panel keeps a fixed width; the grids take the rest of the row.
    panel->setFixedWidth(250);
}

QWidget* TFormTransactionEntry::buildLegend()
{
    auto* legend = new QWidget;
    auto* row = new QHBoxLayout(legend);
    row->setContentsMargins(0, 0, 0, 0);
    using RC = TransactionEntry::RowColour;
    // One swatch per row colour, in this order, each showing its title on the colour m_colours
    // holds for it.
    for (RC c : {RC::NoPayment, RC::PartiallyPaid, RC::OverpaidCharge, RC::UnappliedPayment, RC::PartiallyApplied,
                 RC::OverappliedPayment}) {
        auto* swatch = new QLabel(EntryColours::title(c));
        const QColor colour = m_colours.byColour.value(int(c));
        swatch->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray; padding: 2px 6px;").arg(colour.name()));
        row->addWidget(swatch);
    }
    row->addStretch();
    return legend;
}

bool TFormTransactionEntry::transactionsUnsaved() const { return m_entry->hasPendingChanges(); }

// An empty string for a caption that is not in the panel.
QString TFormTransactionEntry::totalText(const QString& caption) const
{
    const QLabel* l = m_totals.value(caption);
    return l ? l->text() : QString();
}

QString TFormTransactionEntry::visitText() const { return m_visit->text(); }

QPushButton* TFormTransactionEntry::button(const QString& text) const
{
    // By the caption as read, without its accelerator mark.
    for (QPushButton* b : m_buttons)
        if (QString(b->text()).remove(u'&') == QString(text).remove(u'&'))
            return b;
    return nullptr;
}

// ---------------------------------------------------------------- chart and case

bool TFormTransactionEntry::openChart(const QString& chart)
{
    // A nested call while another chart or case change is running is refused.
    if (m_busy)
        return false;
    m_busy = true;
    const QString typed = chart.trimmed().toUpper();
    TransactionEntry::ChartResult result = TransactionEntry::ChartResult::NotFound;
    // An empty chart means leaving the current one: if the entry lets it go the outcome is handled
    // as NotFound (leftChart), and if the user chose to stay it is Stayed.
    if (typed.isEmpty()) {
        result = m_entry->closeChart() ? TransactionEntry::ChartResult::NotFound : TransactionEntry::ChartResult::Stayed;
    } else {
        result = m_entry->chooseChart(typed);
        // Only a typed chart that does not exist gets the warning; an empty one closes silently.
        if (result == TransactionEntry::ChartResult::NotFound)
            m_env.session.boxes().warning(QStringLiteral("There is no patient with chart number %1.").arg(typed));
    }
    // m_busy is cleared before redrawing, so the case combo and grids react normally afterwards.
    m_busy = false;
    switch (result) {
    case TransactionEntry::ChartResult::Opened:
        chartOpened();
        // True only when a chart opened; editRecord uses this to decide whether to reopen the
        // case.
        return true;
    case TransactionEntry::ChartResult::Stayed:
        // The user stayed on the old chart: the field shows it again, and a payment the user asked
        // to apply is applied.
        m_chart->setText(m_entry->chart());
        applyWhenAsked();
        return false;
    default:
        // leftChart resets the field to whatever chart the entry still holds.
        leftChart();
        return false;
    }
}

void TFormTransactionEntry::leftChart()
{
    m_chart->setText(m_entry->chart());
    // Name and case list are cleared only when no chart remains open.
    if (!m_entry->hasChart()) {
        m_patientName->clear();
        m_case->clear();
    }
    refreshRows();
    calculateTotals();
}

void TFormTransactionEntry::chartOpened()
{
    const RowData& p = m_entry->patient();
    m_chart->setText(m_entry->chart());
    // Shown as "Last, First M".
    m_patientName->setText(p.text(QStringLiteral("Last Name")) + QStringLiteral(", ") + p.text(QStringLiteral("First Name"))
                           + u' ' + p.text(QStringLiteral("Middle Initial")));
    {
        // The combo is refilled with signals blocked so that filling it does not pick a case;
        // caseLoaded then selects the entry's own case.
        QSignalBlocker block(m_case);
        m_case->clear();
        for (const RowData& c : m_entry->cases())
            m_case->addItem(QStringLiteral("%1  %2").arg(c.integer(QStringLiteral("Case Number"))).arg(c.text(QStringLiteral("Description"))),
                            qlonglong(c.integer(QStringLiteral("Case Number"))));
    }
    caseLoaded();
}

bool TFormTransactionEntry::chooseCaseNumber(qint64 caseNumber)
{
    if (m_busy)
        return false;
    // Choosing the case already open skips chooseCase and just redraws it.
    if (caseNumber != m_entry->caseNumber()) {
        m_busy = true;
        const bool ok = m_entry->chooseCase(caseNumber);
        m_busy = false;
        // A refused change (e.g. the user stayed) still runs caseLoaded so the combo goes back to
        // the entry's case, then applies any payment the user asked to apply.
        if (!ok) {
            caseLoaded();
            applyWhenAsked();
            return false;
        }
    }
    caseLoaded();
    return true;
}

void TFormTransactionEntry::caseLoaded()
{
    {
        QSignalBlocker block(m_case);
        // With no case open findData gives -1 and the combo shows no selection; signals are
        // blocked so this does not call chooseCaseNumber.
        m_case->setCurrentIndex(m_case->findData(qlonglong(m_entry->caseNumber())));
    }
    // Who Paid choices depend on the case row, so they are reloaded with every case.
    m_lookups.loadWhoPaid(m_env.session.connection(), m_entry->caseRow());
    {
        QSignalBlocker block(m_showAll);
        m_showAll->setChecked(m_entry->showAll());
    }
    m_document->setText(m_entry->typedDocumentNumber());
    // The placeholder shows the entry's document number while the field is empty; with no case it
    // is blank.
    m_document->setPlaceholderText(m_entry->hasCase() ? m_entry->documentNumber() : QString());
    // A newly loaded case has no line being typed.
    m_editRow = -1;
    refreshRows();
    calculateTotals();
}

// ---------------------------------------------------------------- rows

void TFormTransactionEntry::refreshRows()
{
    // Both grids reload from the entry; totals are not recomputed here, calculateTotals does that.
    m_chargeModel->reload();
    m_paymentModel->reload();
    showSortIndicator(Grid::Charges);
    showSortIndicator(Grid::Payments);
    refreshLabels();
}

void TFormTransactionEntry::refreshLabels()
{
    const bool caseOpen = m_entry->hasCase();
    m_visit->setText(caseOpen ? m_entry->visitLabel() : QString());
    m_visit->setVisible(caseOpen);
    m_global->setText(m_entry->globalCoverageLabel());
    // calculateTotals sets this again from its estimate.
    m_collections->setVisible(m_entry->hasChart() && m_entry->patient().flag(QStringLiteral("In Collections")));
    const bool editable = caseOpen && !m_entry->viewOnly();
    // Buttons are enabled by caption: Calculate Totals and Close are left as they are, Details and
    // Note need an open case, and every other button also needs the window not to be view-only.
    for (QPushButton* b : m_buttons) {
        const QString t = QString(b->text()).remove(u'&');
        if (t == QStringLiteral("Calculate Totals") || t == QStringLiteral("Close"))
            continue;
        if (t == QStringLiteral("Details") || t == QStringLiteral("Note"))
            b->setEnabled(caseOpen);
        else
            b->setEnabled(editable);
    }
}

void TFormTransactionEntry::focusRow()
{
    const TransactionEntry::Focus f = m_entry->focus();
    QTableView* grid = f.grid == Grid::Charges ? m_chargeGrid : m_paymentGrid;
    // A focus row out of range for its grid, including -1, moves nothing.
    if (f.row < 0 || f.row >= grid->model()->rowCount())
        return;
    const QModelIndex current = grid->currentIndex();
    // The current column is kept, or the first one when no cell is current.
    const QModelIndex target = grid->model()->index(f.row, current.isValid() ? current.column() : 0);
    // m_busy keeps currentRowChanged from treating this move as the user leaving a line.
    m_busy = true;
    grid->setCurrentIndex(target);
    m_busy = false;
    grid->scrollTo(target);
    grid->setFocus();
}

int TFormTransactionEntry::currentRow(Grid grid) const
{
    const QTableView* view = grid == Grid::Charges ? m_chargeGrid : m_paymentGrid;
    return view->currentIndex().isValid() ? view->currentIndex().row() : -1;
}

void TFormTransactionEntry::currentRowChanged(Grid grid, int row)
{
    if (m_busy)
        return;
    m_entry->setFocus(grid, row);
    // Nothing to post unless a line is being typed and the new row differs from it.
    if (!m_entry->isEditing() || (grid == m_editGrid && row == m_editRow))
        return;
    // Moving off the row being typed posts it; posting may add a tax line or change other rows.
    QTimer::singleShot(0, this, [this, grid, row] {
        // Something else may have posted or cancelled the line in the meantime.
        if (!m_entry->isEditing())
            return;
        m_entry->post();
        m_editRow = -1;
        refreshRows();
        // After the reload the row the user moved to gets focus again.
        m_entry->setFocus(grid, row);
        focusRow();
    });
}

void TFormTransactionEntry::restoreSort(Grid grid)
{
    const QString column = m_env.session.settings().readString(DefaultsKey, sortKey(grid));
    // With no saved column the entry keeps its own order.
    if (column.isEmpty())
        return;
    const bool descending = m_env.session.settings().readString(DefaultsKey, reverseKey(grid)) == QStringLiteral("TRUE");
    m_entry->sortBy(grid, column, descending);
}

void TFormTransactionEntry::showSortIndicator(Grid grid)
{
    EntryGridModel* model = grid == Grid::Charges ? m_chargeModel : m_paymentModel;
    QHeaderView* header = (grid == Grid::Charges ? m_chargeGrid : m_paymentGrid)->horizontalHeader();
    const auto [column, descending] = parseSortIndex(m_entry->sortIndex(grid));
    // columnOf gives -1 when the sort column is not in this grid, which clears the indicator.
    header->setSortIndicator(model->columnOf(column), descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TFormTransactionEntry::headerClicked(Grid grid, int section)
{
    EntryGridModel* model = grid == Grid::Charges ? m_chargeModel : m_paymentModel;
    if (section < 0 || section >= model->columnCount())
        return;
    const QString column = model->column(section).name;
    const auto [current, wasDescending] = parseSortIndex(m_entry->sortIndex(grid));
    // Clicking the column already sorted ascending turns it descending; clicking it again, or any
    // other column, sorts ascending. E.g. at "Date From:D", clicking Date From gives ascending.
    const bool descending = current.compare(column, Qt::CaseInsensitive) == 0 && !wasDescending;
    // The choice is saved only when the entry accepts it, storing the column name as the entry
    // reports it.
    if (m_entry->sortBy(grid, column, descending)) {
        m_env.session.settings().writeString(DefaultsKey, sortKey(grid), parseSortIndex(m_entry->sortIndex(grid)).first);
        m_env.session.settings().writeString(DefaultsKey, reverseKey(grid), descending ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        // Rows move under a new sort, so no row number stays valid for the line being typed.
        m_editRow = -1;
    }
    // Reloaded whatever sortBy answers, so a refused sort shows its old order and indicator again.
    model->reload();
    showSortIndicator(grid);
}

// ---------------------------------------------------------------- commands

bool TFormTransactionEntry::saveTransactions(bool updateAll)
{
    // False in view-only windows and with no case open.
    if (m_entry->viewOnly() || !m_entry->hasCase())
        return false;
    // An open cell editor gives its text to the model first.
    if (QWidget* w = QApplication::focusWidget(); w && (m_chargeGrid->isAncestorOf(w) || m_paymentGrid->isAncestorOf(w)))
        w->clearFocus();
    // The charges grid is checked first; the first refused cell found stops the save and gets the
    // focus.
    for (EntryGridModel* model : {m_chargeModel, m_paymentModel}) {
        const QModelIndex bad = model->firstRefusedCell();
        if (!bad.isValid())
            continue;
        QTableView* grid = model == m_chargeModel ? m_chargeGrid : m_paymentGrid;
        // The message has its two lines joined with a carriage return.
        m_env.session.boxes().warning(model->refusedMessage(bad) + QStringLiteral("\rTransactions will not be saved until this is corrected."),
                            QStringLiteral("Transaction Validation"));
        // m_busy keeps the move to the refused cell from posting the line being typed.
        m_busy = true;
        grid->setCurrentIndex(bad);
        m_busy = false;
        grid->setFocus();
        return false;
    }
    const bool saved = m_entry->save(updateAll);
    m_editRow = -1;
    // The grids are redrawn whether or not the save succeeded; totals and the status line only
    // follow a successful one.
    refreshRows();
    focusRow();
    if (saved) {
        calculateTotals();
        m_env.showStatus(QStringLiteral("Transactions saved."));
    }
    return saved;
}

void TFormTransactionEntry::newCharge()
{
    const int row = m_entry->newCharge();
    // A negative row means the entry refused the new line.
    if (row < 0)
        return;
    // The new line is marked as being typed before focus moves onto it, so currentRowChanged does
    // not post it right away.
    m_editGrid = Grid::Charges;
    m_editRow = row;
    refreshRows();
    m_entry->setFocus(Grid::Charges, row);
    focusRow();
    // The cursor is then put on the code cell of the new line, under m_busy so the move is not
    // taken as leaving the line.
    const QModelIndex code = m_chargeModel->index(row, m_chargeModel->columnOf(EntryColumns::Code));
    m_busy = true;
    m_chargeGrid->setCurrentIndex(code);
    m_busy = false;
}

void TFormTransactionEntry::newPayment()
{
    const int row = m_entry->newPayment();
    if (row < 0)
        return;
    m_editGrid = Grid::Payments;
    m_editRow = row;
    refreshRows();
    m_entry->setFocus(Grid::Payments, row);
    focusRow();
    const QModelIndex code = m_paymentModel->index(row, m_paymentModel->columnOf(EntryColumns::Code));
    m_busy = true;
    m_paymentGrid->setCurrentIndex(code);
    m_busy = false;
}

void TFormTransactionEntry::deleteCharge()
{
    const int row = currentRow(Grid::Charges);
    // Nothing happens without a current row or without the DeleteTransaction permission.
    if (row < 0 || !m_env.session.allowed(PermissionItems::DeleteTransaction))
        return;
    if (m_entry->deleteCharge(row)) {
        m_editRow = -1;
        refreshRows();
        focusRow();
    }
}

void TFormTransactionEntry::deletePayment()
{
    const int row = currentRow(Grid::Payments);
    if (row < 0 || !m_env.session.allowed(PermissionItems::DeleteTransaction))
        return;
    if (m_entry->deletePayment(row)) {
        m_editRow = -1;
        refreshRows();
        focusRow();
    }
}

void TFormTransactionEntry::multiLink()
{
    std::unique_ptr<MultiLinkSelect> select = m_entry->startMultiLink();
    // A null result means the entry does not start a multi-link here.
    if (!select)
        return;
    TformMultiLinkSelect window(*select, this);
    // Nothing is created if the dialog is cancelled or the selection cannot make lines.
    if (!runMultiLinkSelect(window) || !select->canCreate())
        return;
    const int added = m_entry->createFromMultiLink(*select);
    m_editRow = -1;
    refreshRows();
    focusRow();
    // The status line reports the count, e.g. "3 charge lines added."; it stays silent when none
    // were added.
    if (added > 0)
        m_env.showStatus(QStringLiteral("%1 charge lines added.").arg(added));
}

void TFormTransactionEntry::printClaim()
{
    if (!m_env.printClaims || !m_entry->hasChart())
        return;
    // Claims are made from what is on file: lines still in the window would be left out.
    if (m_entry->hasPendingChanges()) {
        m_env.session.boxes().inform(SaveBeforeClaims);
        return;
    }
    m_env.printClaims(this, m_entry->chart());
    // The charges now carry their claim numbers.
    if (m_entry->hasCase() && m_entry->chooseCase(m_entry->caseNumber()))
        caseLoaded();
}

void TFormTransactionEntry::applyPayment() { applyPaymentRow(currentRow(Grid::Payments)); }

void TFormTransactionEntry::applyPaymentRow(int row)
{
    std::unique_ptr<PayCharges> logic = m_entry->startApply(row);
    // A null result means the row cannot be applied.
    if (!logic)
        return;
    {
        // The dialog lives only in this block, so it is destroyed before finishApply; finishApply
        // runs whatever the dialog returned.
        TformPayCharges window(*logic, m_env.session.boxes(), this);
        runPayCharges(window);
    }
    m_entry->finishApply(row, *logic);
    m_editRow = -1;
    refreshRows();
    // Focus returns to the payment that was applied.
    m_entry->setFocus(Grid::Payments, row);
    focusRow();
}

void TFormTransactionEntry::applyWhenAsked()
{
    // The user answered Yes to applying a payment before leaving.
    const int row = m_entry->paymentToApply();
    // -1 means no payment is waiting to be applied.
    if (row >= 0)
        applyPaymentRow(row);
}

void TFormTransactionEntry::note()
{
    const int row = currentRow(Grid::Payments);
    // Needs a current payment and an open case.
    if (row < 0 || !m_entry->hasCase())
        return;
    // The entry says whether the note may be changed; when it may not, the text is read-only and
    // only Close is offered.
    const bool editable = m_entry->openDocumentation();
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Documentation"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QPlainTextEdit(m_entry->payments()[row].text(QStringLiteral("Documentation")));
    text->setReadOnly(!editable);
    layout->addWidget(text);
    auto* box = new QDialogButtonBox(editable ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Close);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.resize(420, 260);
    // The text goes into the row and is posted only when the note was editable and accepted.
    if (dialog.exec() == QDialog::Accepted && editable) {
        m_entry->setValue(Grid::Payments, row, QStringLiteral("Documentation"), text->toPlainText());
        m_entry->post();
        refreshRows();
    }
}

void TFormTransactionEntry::recalculateUnapplied()
{
    const int row = currentRow(Grid::Payments);
    // Needs a current payment and a window that is not view-only.
    if (row < 0 || m_entry->viewOnly())
        return;
    m_entry->recalculateUnapplied(row);
    // Only that payment row is redrawn.
    m_paymentModel->rowChanged(row);
}

void TFormTransactionEntry::tax()
{
    // The current charge row is passed as is, including -1 when none is current; the entry decides
    // whether a tax line is added.
    if (m_entry->addTaxLine(currentRow(Grid::Charges))) {
        m_editRow = -1;
        refreshRows();
        focusRow();
    }
}

void TFormTransactionEntry::details()
{
    const int row = currentRow(Grid::Charges);
    if (row < 0)
        return;
    TformTransactionDetails window(m_entry->drugDetails(row), m_entry->viewOnly(), this);
    // Saved only if accepted and not view-only; the read-only dialog has only Close and cannot be
    // accepted anyway.
    if (runDetails(window) && !m_entry->viewOnly()) {
        m_entry->setDrugDetails(row, window.details());
        m_chargeModel->rowChanged(row);
    }
}

void TFormTransactionEntry::totalsLater()
{
    // Already queued: this burst of changes is covered by the pending call.
    if (m_totalsPending)
        return;
    m_totalsPending = true;
    // Queued, so twenty cells changed in one action give a single calculateTotals once control
    // returns to the event loop.
    QMetaObject::invokeMethod(this, [this] {
        m_totalsPending = false;
        calculateTotals();
    }, Qt::QueuedConnection);
}

void TFormTransactionEntry::calculateTotals()
{
    // The lines as they stand in the window, so the panel follows what is typed before a save.
    const Balances::CaseEstimate e = m_entry->estimate();
    for (const auto& [caption, text] : e.lines()) {
        // Estimate captions are matched with a trailing colon added when missing; a caption with
        // no label in the panel is skipped.
        const QString key = caption.endsWith(u':') ? caption : caption + u':';
        if (QLabel* l = m_totals.value(key))
            l->setText(text);
    }
    const RowData& c = m_entry->caseRow();
    const bool caseOpen = m_entry->hasCase();
    // Deductible and copay come from the case row and show a zero figure when no case is open.
    m_totals.value(QStringLiteral("Annual Deductible:"))
        ->setText(Balances::CaseEstimate::format(caseOpen ? c.money(QStringLiteral("Annual Deductible")) : Currency()));
    m_totals.value(QStringLiteral("Policy Copay:"))
        ->setText(Balances::CaseEstimate::format(caseOpen ? c.money(QStringLiteral("Copayment Amount")) : Currency()));
    // The collections mark follows the estimate whenever a chart is open.
    m_collections->setVisible(m_entry->hasChart() && e.inCollections);
}

// ---------------------------------------------------------------- finding a document or a case

void TFormTransactionEntry::searchDocuments()
{
    // Nothing without a chart, or while another change is running.
    if (!m_entry->hasChart() || m_busy)
        return;
    TformDocumentSearch search(m_env.session.connection(), m_entry->chart(), this);
    if (!runDocumentSearch(search) || search.document().isEmpty())
        return;
    // Through the field's own path, so the number gets every check a typed one does.
    m_document->setText(search.document());
    // Emitting the field's signal runs the document-number handler as if the user had typed the
    // number and left the field.
    emit m_document->editingFinished();
}

void TFormTransactionEntry::findCase()
{
    if (!m_entry->hasChart() || m_busy)
        return;
    TformFindCase find(m_env.session.connection(), m_entry->chart(), this);
    // A case number of 0 means no case was found or chosen.
    if (runFindCase(find) && find.caseNumber() != 0)
        chooseCaseNumber(find.caseNumber());
}

// ---------------------------------------------------------------- keys and closing

bool TFormTransactionEntry::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // F8 and F9 are taken from the chart and case fields: F8 makes a new patient or case, F9
        // edits the current one.
        if ((key == Qt::Key_F8 || key == Qt::Key_F9) && (watched == m_chart || watched == m_case)) {
            editRecord(watched == m_case, key == Qt::Key_F8);
            return true;
        }
        if (key == Qt::Key_F6 && watched == m_document) {
            searchDocuments();
            return true;
        }
        // Escape in a grid cancels the line being typed; with nothing being typed the key goes on
        // as usual.
        if (key == Qt::Key_Escape && (watched == m_chargeGrid || watched == m_paymentGrid) && m_entry->isEditing()) {
            m_entry->cancel();
            m_editRow = -1;
            refreshRows();
            return true;
        }
    }
    // Focus entering the other grid while a line is typed posts that line; a move programmed under
    // m_busy does not.
    if (event->type() == QEvent::FocusIn && (watched == m_chargeGrid || watched == m_paymentGrid) && !m_busy) {
        const Grid grid = watched == m_chargeGrid ? Grid::Charges : Grid::Payments;
        if (m_entry->isEditing() && m_editRow >= 0 && grid != m_editGrid) {
            m_entry->post();
            m_editRow = -1;
            // The grids are redrawn after the focus event has been handled, not inside it.
            QTimer::singleShot(0, this, [this] { refreshRows(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormTransactionEntry::editRecord(bool isCase, bool isNew)
{
    // Without the workspace's patient or case window only the status line says so.
    if (isCase ? !m_env.editCase : !m_env.editPatient) {
        m_env.showStatus(isCase ? QStringLiteral("The case window is not available.")
                                : QStringLiteral("The patient window is not available."));
        return;
    }
    // A new patient needs no open chart; if it is saved, its chart is opened.
    if (!isCase && isNew) {
        const QString saved = m_env.editPatient(this, QString());
        if (!saved.isEmpty())
            openChart(saved);
        return;
    }
    // Editing needs a chart, and editing a case (F9) also needs an open case.
    if (!m_entry->hasChart() || (isCase && !isNew && !m_entry->hasCase()))
        return;
    // This window holds the patient's lock while the chart is open, and the patient and case
    // windows take it to save: leave the chart (with the questions of leaving) and come back.
    const QString chart = m_entry->chart();
    qint64 caseNumber = m_entry->caseNumber();
    // If the user stays on the chart when asked, nothing is edited, and any payment the user asked
    // to apply is applied.
    if (!m_entry->closeChart()) {
        applyWhenAsked();
        return;
    }
    leftChart();
    if (isCase) {
        // A new case is asked for with case number 0; a non-zero returned number becomes the case
        // to reopen, and 0 keeps the old one.
        if (const qint64 saved = m_env.editCase(this, chart, isNew ? 0 : caseNumber))
            caseNumber = saved;
    } else {
        m_env.editPatient(this, chart);
    }
    // The chart is opened again, and then the case, only when the chart opened and there is a case
    // number.
    if (openChart(chart) && caseNumber != 0)
        chooseCaseNumber(caseNumber);
}

void TFormTransactionEntry::saveLayout()
{
    // Runs once, whether closeEvent or the destructor calls it first.
    if (m_layoutSaved)
        return;
    m_layoutSaved = true;
    WindowPlacement::saveGrid(m_chargeGrid->horizontalHeader(), m_env.session.settings(), WindowClass, ChargeGridName);
    WindowPlacement::saveGrid(m_paymentGrid->horizontalHeader(), m_env.session.settings(), WindowClass, PaymentGridName);
    // The height is only written while the window is visible and the charges pane has a positive
    // height.
    if (const int height = m_splitter->sizes().value(0); height > 0 && isVisible())
        m_env.session.settings().writeInt(DefaultsKey, QStringLiteral("SplitterHeight"), height);
}

void TFormTransactionEntry::closeEvent(QCloseEvent* event)
{
    // The entry may refuse to close, for instance when the user stays; the window then stays open,
    // applies any payment the user asked to apply and puts focus back on the row.
    if (!m_entry->close()) {
        event->ignore();
        applyWhenAsked();
        focusRow();
        return;
    }
    // After the entry closes, the head fields and grids are cleared before the layout is saved.
    leftChart();
    saveLayout();
    event->accept();
}
