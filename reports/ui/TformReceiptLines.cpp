/*
 * Prints walkout receipts from transaction entry. openReceipt checks for a practice, a front entry
 * window with a chart, the receipt permission and saved transactions, then gathers ledger entry
 * numbers. The quick path takes the chart's lines of the program date; the other path lets the
 * user tick lines of the current case in TformReceiptLines. The chosen entries become a
 * ReceiptReport, shown in a preview that is returned to the workspace.
 */
#include "TformReceiptLines.h"

#include "DataError.h"
#include "Dates.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "PermissionItems.h"
#include "ShellSession.h"
#include "TFormTransactionEntry.h"
#include "TMainForm.h"
#include "TformQuickBalance.h"
#include "TformReportPreview.h"
#include "WorkspaceWindows.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TformReceiptLines::TformReceiptLines(QList<ReceiptReport::Line> lines, const QDate& checkedDate, QWidget* parent)
    : QDialog(parent), m_lines(std::move(lines))
{
    setObjectName(QStringLiteral("TformReceiptLines"));
    setWindowTitle(QStringLiteral("Print Receipt"));
    const QStringList titles{QStringLiteral("Print"), QStringLiteral("Date"), QStringLiteral("Code"), QStringLiteral("Description"),
                             QStringLiteral("Amount")};
    // One row per line, in the order of m_lines: chosen() maps row r to m_lines[r].entry by that
    // order.
    m_grid = new QTableWidget(int(m_lines.size()), int(titles.size()), this);
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    for (int r = 0; r < m_lines.size(); ++r) {
        const ReceiptReport::Line& l = m_lines[r];
        auto* check = new QTableWidgetItem;
        // Only this column can be toggled; the other cells cannot be edited because of
        // NoEditTriggers.
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        // A line dated the program date starts checked, any other date starts unchecked.
        check->setCheckState(l.date == checkedDate ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(r, 0, check);
        m_grid->setItem(r, 1, new QTableWidgetItem(formatMmDdYyyy(l.date)));
        m_grid->setItem(r, 2, new QTableWidgetItem(l.code));
        m_grid->setItem(r, 3, new QTableWidgetItem(l.description));
        // An amount of 1234.5 shows as "1,234.50".
        auto* amount = new QTableWidgetItem(formatNumber(u"#,##0.00", l.amount));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(r, 4, amount);
    }
    m_grid->resizeColumnToContents(0);
    m_grid->resizeColumnToContents(1);

    auto* all = new QPushButton(QStringLiteral("Check &All"), this);
    auto* none = new QPushButton(QStringLiteral("Check &None"), this);
    for (auto* b : {all, none})
        b->setAutoDefault(false);
    connect(all, &QPushButton::clicked, this, [this] {
        for (int r = 0; r < m_grid->rowCount(); ++r)
            setChecked(r, true);
    });
    connect(none, &QPushButton::clicked, this, [this] {
        for (int r = 0; r < m_grid->rowCount(); ++r)
            setChecked(r, false);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Print"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(all);
    bottom->addWidget(none);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(560, 360);
}

QList<std::int64_t> TformReceiptLines::chosen() const
{
    QList<std::int64_t> out;
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (m_grid->item(r, 0)->checkState() == Qt::Checked)
            out << m_lines[r].entry;
    return out;
}

void TformReceiptLines::setChecked(int row, bool on)
{
    // Rows outside the grid have no item and are ignored.
    if (QTableWidgetItem* item = m_grid->item(row, 0))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

std::function<bool(TformReceiptLines&)>& TformReceiptLines::runner()
{
    // One function shared by all dialogs. Replacing it changes how every later dialog runs until
    // it is set back.
    static std::function<bool(TformReceiptLines&)> run = [](TformReceiptLines& d) { return d.exec() == QDialog::Accepted; };
    return run;
}

namespace {

QWidget* openReceipt(WorkspaceContext& context, bool quick)
{
    if (!context.session.hasPractice())
        return nullptr;
    Session& session = context.session;
    TFormTransactionEntry* entry = activeTransactionEntry(context.main);
    // With no entry window or no chart, nothing opens and no message is shown.
    if (!entry || !entry->logic().hasChart())
        return nullptr;
    if (!session.allowed(PermissionItems::PrintWalkoutReceipt))
        return nullptr;
    // A receipt shows the ledger: lines still only in the window would be missing from it.
    if (entry->transactionsUnsaved()) {
        session.boxes().inform(SaveBeforeReceipt);
        return nullptr;
    }
    const QString chart = entry->logic().chart();
    try {
        QList<std::int64_t> entries;
        if (quick) {
            for (const ReceiptReport::Line& l : ReceiptReport::dayLines(session.connection(), chart, session.programDate()))
                entries << l.entry;
        } else {
            const QList<ReceiptReport::Line> lines =
                ReceiptReport::chartLines(session.connection(), chart, entry->logic().caseNumber());
            // A case with no lines gets no dialog; the empty list then reaches the
            // nothing-to-print message.
            if (!lines.isEmpty()) {
                TformReceiptLines dialog(lines, session.programDate(), entry);
                // Cancel closes quietly, with no receipt and no message.
                if (!TformReceiptLines::runner()(dialog))
                    return nullptr;
                entries = dialog.chosen();
            }
        }
        // Covers a quick receipt with no lines on the program date, and a dialog accepted with
        // nothing checked.
        if (entries.isEmpty()) {
            session.boxes().inform(ReceiptReport::NothingToPrint);
            return nullptr;
        }
        auto* preview = new TformReportPreview(ReceiptReport(session, chart, entries).document(), session.boxes(),
                                               session.settings());
        preview->setObjectName(QStringLiteral("TformReceipt"));
        return preview;
    } catch (const DataError& e) {
        session.boxes().error(e.text());
        return nullptr;
    }
}

} // namespace

void registerReceiptWindows()
{
    // Both commands share openReceipt; the flag selects the day's lines or the dialog.
    WorkspaceWindows::add(QStringLiteral("PrintReceipt"), [](WorkspaceContext& context) { return openReceipt(context, false); });
    WorkspaceWindows::add(QStringLiteral("QuickReceipt"), [](WorkspaceContext& context) { return openReceipt(context, true); });
}
