/*
 * Shows one statement for editing. The General page binds its combo boxes and line edits to a
 * StatementEdit::General, and the Transactions page lists the statement's charges in a read-only
 * grid. The constructor builds both pages and fills them from m_edit. Save gathers the fields into
 * a General and hands it to m_edit.save. Add, Split and Remove work on entry numbers read from the
 * grid's first column and call m_edit. They reload the grid only when m_edit reports a change, and
 * they reload the header and General fields each time. Choosing charges to add goes through the
 * pickTransactions hook when it is set, otherwise through a modal grid, and {-1} marks a cancel.
 */
#include "TformStatementEdit.h"

#include "Dates.h"
#include "FormFields.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "Session.h"
#include "StatementList.h"
#include "StatementManagement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// An invalid date gives an empty string, so the date fields and grid cells stay blank instead of
// showing a formatted invalid date.
QString dateText(const QDate& d) { return d.isValid() ? formatMdy(d) : QString(); }
const auto dateOf = FormFields::typedDate;

// A number field accepts only up to 9 digits and has no placeholder. A date field has the
// MM/DD/YYYY placeholder but no validator, so its text is parsed only on Save.
QLineEdit* field(QWidget* parent, const char* name, bool number = false)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (number)
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));
    else
        e->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    return e;
}

// The charges as rows of a grid, keyed by entry number in the first column.
void fill(QTableWidget* grid, const QList<RowData>& rows, const QStringList& extra)
{
    // These five columns are always first and the extra columns follow them, so column 0 is always
    // the entry number and column 4 always the amount.
    QStringList headers{QStringLiteral("Entry"), QStringLiteral("Chart"), QStringLiteral("Date"), QStringLiteral("Code"),
                        QStringLiteral("Amount")};
    headers += extra;
    // clear() drops the items and the headers, so each load rebuilds the grid from scratch.
    grid->clear();
    grid->setColumnCount(headers.size());
    grid->setHorizontalHeaderLabels(headers);
    grid->setRowCount(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const RowData& r = rows[i];
        // The entry number is written as plain integer text because selectedOf parses it back. The
        // amount uses "#,##0.00", so 1234.5 shows as "1,234.50".
        QStringList cells{QString::number(r.integer(QStringLiteral("Entry Number"))), r.text(QStringLiteral("Chart Number")),
                          dateText(r.date(QStringLiteral("Date From"))), r.text(QStringLiteral("Procedure Code")),
                          formatNumber(u"#,##0.00", r.money(QStringLiteral("Amount")))};
        for (const QString& f : extra)
            cells << r.text(f);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Column 4 is Amount, the only right-aligned column.
            if (c == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid->setItem(i, c, item);
        }
    }
    grid->resizeColumnsToContents();
}

// Rows are selected whole, several may be selected at once, and cells cannot be edited, so the
// grid only serves for display and selection.
QTableWidget* makeGrid(QWidget* parent, const char* name)
{
    auto* g = new QTableWidget(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// A row counts as selected when its entry cell is selected, which SelectRows makes the same as the
// whole row. The numbers come out in grid row order, not in the order of clicking, and rows
// without an entry item are skipped.
QList<std::int64_t> selectedOf(const QTableWidget* grid)
{
    QList<std::int64_t> out;
    for (int i = 0; i < grid->rowCount(); ++i)
        if (grid->item(i, 0) && grid->item(i, 0)->isSelected())
            out << grid->item(i, 0)->text().toLongLong();
    return out;
}

} // namespace

TformStatementEdit::TformStatementEdit(Session& session, StatementEdit edit, QWidget* parent)
    : QDialog(parent), m_session(session), m_edit(std::move(edit))
{
    setObjectName(QStringLiteral("TformStatementEdit"));
    setWindowTitle(m_edit.caption());
    auto* outer = new QVBoxLayout(this);
    pages = new QTabWidget(this);

    auto* general = new QWidget(pages);
    auto* form = new QFormLayout(general);
    m_header = new QLabel(general);
    m_header->setObjectName(QStringLiteral("lblHeader"));
    form->addRow(m_header);
    cbStatus = new QComboBox(general);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    // Adds every status from value 0 through Challenge. Each item shows the name and carries the
    // code that loadGeneral matches and Save stores.
    for (int i = 0; i <= int(StatementStatus::Challenge); ++i)
        cbStatus->addItem(StatementStatuses::name(StatementStatus(i)), StatementStatuses::code(StatementStatus(i)));
    cbMethod = new QComboBox(general);
    cbMethod->setObjectName(QStringLiteral("cbMethod"));
    // The blank first entry carries empty data and stands for a method that is not set. An unknown
    // code also lands on it through the clamp in loadGeneral.
    cbMethod->addItem(QString(), QString());
    cbMethod->addItem(QStringLiteral("Paper"), QStringLiteral("P"));
    cbMethod->addItem(QStringLiteral("Electronic"), QStringLiteral("E"));
    // Status and billing method are captioned boxes side by side, as in the change-status dialog.
    auto* boxes = new QHBoxLayout;
    // Each combo is moved into its own captioned group box, and the two boxes share one row of the
    // form.
    for (auto [caption, combo] : {std::pair{" Status ", cbStatus}, std::pair{" Billing Method ", cbMethod}}) {
        auto* group = new QGroupBox(QString::fromLatin1(caption), general);
        auto* inside = new QVBoxLayout(group);
        inside->addWidget(combo);
        boxes->addWidget(group);
    }
    form->addRow(boxes);
    edBillingDate = field(general, "edBillingDate");
    form->addRow(QStringLiteral("Billing Date:"), edBillingDate);
    edBatch = field(general, "edBatch", true);
    form->addRow(QStringLiteral("Batch:"), edBatch);
    edSubmissionCount = field(general, "edSubmissionCount", true);
    form->addRow(QStringLiteral("Submission Count:"), edSubmissionCount);
    edInitialBillingDate = field(general, "edInitialBillingDate");
    form->addRow(QStringLiteral("Initial Billing Date:"), edInitialBillingDate);
    pages->addTab(general, QStringLiteral("&General"));

    auto* transactions = new QWidget(pages);
    auto* tl = new QVBoxLayout(transactions);
    grdTransactions = makeGrid(transactions, "grdTransactions");
    tl->addWidget(grdTransactions, 1);
    auto* row = new QHBoxLayout;
    // Each tuple gives the object name, the caption and the member slot, so each button is wired
    // to its handler in one place.
    for (const auto& [name, caption, slot] : std::initializer_list<std::tuple<const char*, const char*, void (TformStatementEdit::*)()>>{
             {"btnAdd", "&Add", &TformStatementEdit::btnAddClick},
             {"btnSplit", "S&plit", &TformStatementEdit::btnSplitClick},
             {"btnRemove", "Re&move", &TformStatementEdit::btnRemoveClick}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), transactions);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
    }
    row->addStretch();
    tl->addLayout(row);
    pages->addTab(transactions, QStringLiteral("&Transactions"));
    outer->addWidget(pages, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("btnSave"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(save, &QPushButton::clicked, this, &TformStatementEdit::btnSaveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);
    // F3 runs the same save path as the Save button, including closing the dialog.
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this, &TformStatementEdit::btnSaveClick);

    // Both loads read only m_edit. The header line is part of loadGeneral, which is why every
    // command below calls it again.
    loadGeneral();
    loadTransactions();
    resize(620, 420);
}

void TformStatementEdit::loadGeneral()
{
    const RowData& r = m_edit.record();
    // The statement number fills %1, and the five strings fill %2 to %6 in order: type, guarantor,
    // guarantor name, creation date and remainder.
    m_header->setText(QStringLiteral("Statement %1 %2   Guarantor: %3 %4   Statement Created: %5   Remainder: %6")
                          .arg(m_edit.number())
                          .arg(m_edit.typeText(), m_edit.guarantor(), m_edit.guarantorName(),
                               dateText(r.date(QStringLiteral("Date Created"))),
                               formatNumber(u"#,##0.00", r.money(QStringLiteral("Remainder Balance")))));
    const StatementEdit::General g = m_edit.general();
    // findData answers -1 for a code that is not listed, and the clamp turns that into index 0,
    // the first status or the blank method.
    cbStatus->setCurrentIndex(std::max(0, cbStatus->findData(g.status)));
    cbMethod->setCurrentIndex(std::max(0, cbMethod->findData(g.method)));
    edBillingDate->setText(dateText(g.lastBillingDate));
    // A batch or count of 0 shows as "0", not as blank.
    edBatch->setText(QString::number(g.batch));
    edSubmissionCount->setText(QString::number(g.submissionCount));
    edInitialBillingDate->setText(dateText(g.initialBillingDate));
}

void TformStatementEdit::loadTransactions()
{
    fill(grdTransactions, m_edit.transactions(), {QStringLiteral("Payment Reference"), QStringLiteral("Missed Copay")});
}

QList<std::int64_t> TformStatementEdit::selectedEntries() const { return selectedOf(grdTransactions); }

// An empty batch or count field reads as 0, and an unparsable date goes to save as typedDate
// returns it. The dialog closes right after save.
void TformStatementEdit::btnSaveClick()
{
    StatementEdit::General g;
    g.status = cbStatus->currentData().toString();
    g.method = cbMethod->currentData().toString();
    g.lastBillingDate = dateOf(edBillingDate);
    g.batch = edBatch->text().toLongLong();
    g.submissionCount = edSubmissionCount->text().toInt();
    g.initialBillingDate = dateOf(edInitialBillingDate);
    m_edit.save(g);
    accept();
}

QList<std::int64_t> TformStatementEdit::choose(const QList<RowData>& candidates)
{
    // When the hook is set, the selection dialog is never built.
    if (pickTransactions)
        return pickTransactions(candidates);
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("TformSelectStatementTransactions"));
    dialog.setWindowTitle(QStringLiteral("Select Statement Transactions"));
    auto* layout = new QVBoxLayout(&dialog);
    QTableWidget* grid = makeGrid(&dialog, "grdCandidates");
    fill(grid, candidates, {});
    layout->addWidget(grid, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(520, 320);
    // {-1} separates Cancel from OK with nothing selected, which returns an empty list.
    if (dialog.exec() != QDialog::Accepted)
        return {-1};
    return selectedOf(grid);
}

void TformStatementEdit::btnAddClick()
{
    // A refusal text stops Add before any candidates are read.
    if (const auto refusal = m_edit.addRefusal()) {
        m_session.boxes().error(*refusal);
        return;
    }
    const QList<RowData> candidates = m_edit.addCandidates();
    if (candidates.isEmpty()) {
        m_session.boxes().inform(StatementEdit::NoCandidates);
        return;
    }
    const QList<std::int64_t> chosen = choose(candidates);
    if (chosen == QList<std::int64_t>{-1})
        return;   // cancelled
    // The grid is reloaded only when add reports a change. The header and General fields are
    // reloaded whenever the cancel check is passed, even when the add changed nothing.
    if (m_edit.add(chosen))
        loadTransactions();
    loadGeneral();
}

void TformStatementEdit::btnSplitClick()
{
    // split answers a count, and a positive count triggers the grid reload. It works on the
    // current grid selection, which may be empty.
    if (m_edit.split(selectedEntries()) > 0)
        loadTransactions();
    loadGeneral();
}

void TformStatementEdit::btnRemoveClick()
{
    // As with Add, the grid is reloaded only on success, and the General page is reloaded every
    // time.
    if (m_edit.remove(selectedEntries()))
        loadTransactions();
    loadGeneral();
}
