/*
 * Statement Management's window: a row of commands above a multi-select ListGrid that reads the
 * StatementList cursor. Each command is both a button and an entry in the Shift+F10 menu. A
 * command typically reads the current or selected statement numbers, checks its right, runs a
 * dialog and a StatementManagement or StatementPrint call, reports any failure text through the
 * session's message boxes, and rereads the grid. The filter defaults and the grid layout come from
 * settings at construction and go back to settings on destruction, and the grid and model are
 * deleted explicitly before the members they read.
 */
#include "TformStatementList.h"

#include "BatchProgressWindow.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "ListGrid.h"
#include "ListModel.h"
#include "MessageBoxes.h"
#include "PdfRenderer.h"
#include "PermissionItems.h"
#include "RowQueries.h"
#include "Session.h"
#include "StatementManagement.h"
#include "StatementPrint.h"
#include "TcpQuery.h"
#include "TformChangeStatementStatus.h"
#include "TformCreateStatements.h"
#include "TformStatementEdit.h"
#include "TformStatementFilter.h"
#include "TformStatementPrint.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

TformStatementList::TformStatementList(Session& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_list(session)
{
    setObjectName(QStringLiteral("TformStatementList"));
    setWindowTitle(StatementList::Caption);

    auto* outer = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    auto* menu = new QMenu(this);
    // Each entry makes a button and a menu action with the same caption, both bound to the same
    // slot.
    for (const auto& [name, caption, slot] : std::initializer_list<std::tuple<const char*, const char*, void (TformStatementList::*)()>>{
             {"btnEdit", "Ed&it", &TformStatementList::edit},
             {"btnCreate", "Cr&eate Statements", &TformStatementList::createStatements},
             {"btnDelete", "&Delete", &TformStatementList::deleteStatements},
             {"btnPrintSend", "&Print/Send", &TformStatementList::printSend},
             {"btnRebill", "&Rebill Statement", &TformStatementList::rebill},
             {"btnChangeStatus", "Change &Status", &TformStatementList::changeStatus},
             {"btnListOnly", "&List Only...", &TformStatementList::listOnly},
             {"btnRefresh", "Refresh", &TformStatementList::refresh},
             {"btnNote", "Note", &TformStatementList::note}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        connect(menu->addAction(QString::fromUtf8(caption)), &QAction::triggered, this, slot);
    }
    buttons->addStretch();
    outer->addLayout(buttons);

    // The model and the grid read m_list.cursor(), so they are created only after m_list, and they
    // are deleted before it in the destructor.
    m_model = new ListModel(m_list.cursor(), session.boxes(), this);
    m_grid = new ListGrid(m_model, session.boxes(), this);
    m_grid->setObjectName(QStringLiteral("grdStatements"));
    m_grid->setMultiSelect(true);
    outer->addWidget(m_grid, 1);
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { edit(); });
    // The grid's own menu holds its conveniences; the window's commands come with Shift+F10 too.
    auto* commands = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    // The command menu opens at the window's center, mapped to screen coordinates.
    connect(commands, &QShortcut::activated, this, [this, menu] { menu->popup(mapToGlobal(rect().center())); });

    // The filter defaults load before the first reread, so the initial list already uses the saved
    // filter. The layout is restored after the default size is set.
    m_list.loadDefaults(session.settings());
    resize(1000, 520);
    m_grid->restoreLayout(session.settings());
    reread();
}

TformStatementList::~TformStatementList()
{
    // Layout and defaults are saved while the grid still exists.
    m_grid->saveLayout(m_session.settings());
    m_list.saveDefaults(m_session.settings());
    // The grid and its model read the list's cursor, a member that goes before QWidget's own
    // destructor hides (and so repaints) the children: they go first.
    delete m_grid;
    delete m_model;
}

// Seeking an empty key rereads the list from its start.
void TformStatementList::reread() { m_grid->seek(QString()); }

// When there is no current row, the key converts to 0, which every command below treats as "no
// statement".
std::int64_t TformStatementList::currentNumber() const { return m_grid->currentKey().toLongLong(); }

std::int64_t TformStatementList::currentBatch() const
{
    const std::int64_t n = currentNumber();
    if (n == 0)
        return 0;
    // Looks up the statement's batch number directly. A statement number of 0 skips the query.
    return TcpQuery::scalar(m_session.connection(), QStringLiteral("SELECT [Batch Number] FROM KVSTA WHERE [Statement Number] = ?"),
                            {n})
        .toInt();
}

// A selection takes precedence. The current row is used only when nothing is selected, and the
// list is empty when there is neither.
QList<std::int64_t> TformStatementList::selectedOrCurrent()
{
    QList<std::int64_t> numbers;
    for (const QString& key : m_list.cursor().selectedKeys())
        numbers << key.toLongLong();
    if (numbers.isEmpty() && currentNumber() != 0)
        numbers << currentNumber();
    return numbers;
}

void TformStatementList::edit()
{
    const std::int64_t n = currentNumber();
    if (n == 0 || !m_session.allowed(PermissionItems::EditStatements))
        return;
    // When open yields nothing, the list is reread instead of opening the window.
    auto statement = StatementEdit::open(m_session, n);
    if (!statement)
        return reread();
    TformStatementEdit window(m_session, std::move(*statement), this);
    window.exec();
    m_grid->reread();   // closing the edit window refreshes the list
}

void TformStatementList::createStatements()
{
    // The run's result is not used, and the list is reread even after a cancel.
    runStatementCreation(m_session, this);
    reread();
}

void TformStatementList::deleteStatements()
{
    const QList<std::int64_t> numbers = selectedOrCurrent();
    if (numbers.isEmpty() || !m_session.allowed(PermissionItems::DeleteStatements))
        return;
    // The question defaults to No, so only an explicit Yes deletes.
    if (m_session.boxes().askYesNo(StatementManagement::deleteQuestion(numbers.size()), QString(), MessageBoxes::No)
        != MessageBoxes::Yes)
        return;
    BatchProgressWindow progress(QStringLiteral("Deleting Statements"), this);
    progress.show();
    const auto result = StatementManagement::remove(m_session, numbers, progress);
    progress.hide();
    // Only the last failure of the batch is shown.
    if (!result.outcome.lastFailure.isEmpty())
        m_session.boxes().error(result.outcome.lastFailure);
    // The selection is cleared because its keys may name deleted statements.
    m_list.cursor().clearSelection();
    m_grid->reread();   // the position is kept
}

void TformStatementList::printSend()
{
    if (!m_session.allowed(PermissionItems::PrintStatements))
        return;
    TformStatementPrint dialog(m_session, QString(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The current statement's batch; an unbilled one goes with the next batch.
    std::int64_t batch = currentBatch();
    // With no current batch, the next number is MAX + 1. When the query answers null, toInt gives
    // 0 and the batch becomes 1.
    if (batch == 0)
        batch = TcpQuery::scalar(m_session.connection(), QStringLiteral("SELECT MAX([Batch Number]) FROM KVSTA")).toInt() + 1;
    const StatementPrint::SendOptions options = dialog.options();
    StatementPrint::Outcome o;
    QString written;
    if (dialog.electronic()) {
        // electronicPath puts its error into o.error. An empty path skips sendBatch, and the error
        // is reported below.
        written = StatementPrint::electronicPath(m_session.connection(), batch, m_session.clock().now(), &o.error);
        if (!written.isEmpty())
            o = StatementPrint::sendBatch(m_session, batch, written, options);
    } else {
        const QString suggested = QStringLiteral("statements-batch-%1.pdf").arg(batch);
        // The pdfPath hook replaces the file dialog, and an empty answer cancels the command.
        written = pdfPath ? pdfPath(suggested)
                          : QFileDialog::getSaveFileName(this, QStringLiteral("Print/Send Statements"), suggested,
                                                         QStringLiteral("PDF (*.pdf)"));
        if (written.isEmpty())
            return;
        o = StatementPrint::printBatch(
            m_session, batch, [&](const Report::Document& d, QString* error) { return PdfRenderer::save(d, written, error); },
            options);
    }
    if (!o.error.isEmpty()) {
        // A page count of 0 or more is taken to mean that the file was written.
        if (o.pages >= 0)
            QFile::remove(written);   // written, but the statements could not be marked billed
        m_session.boxes().error(o.error);
    }
    m_grid->reread();
}

void TformStatementList::rebill()
{
    const std::int64_t n = currentNumber();
    if (n == 0 || !m_session.allowed(PermissionItems::RebillStatements))
        return;
    Connection& c = m_session.connection();
    if (const auto refusal = StatementManagement::rebillRefusal(c, n)) {
        m_session.boxes().error(*refusal);
        return;
    }
    const QString chart = RowQueries::selectOne(c, QStringLiteral("SELECT [Chart Number] FROM KVSTA WHERE [Statement Number] = ?"), {n})
                              .value_or(RowData())
                              .text(QStringLiteral("Chart Number"));
    TformStatementPrint dialog(m_session, chart, this);
    dialog.rbElectronic->setEnabled(false);   // a rebill is printed
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The status is read before printing so that restoreAfterRebill can put it back once printing
    // succeeds. It is not restored after an error.
    const QString statusBefore = StatementManagement::statusOf(c, n);
    const QString suggested = QStringLiteral("statement-%1.pdf").arg(n);
    const QString path = pdfPath ? pdfPath(suggested)
                                 : QFileDialog::getSaveFileName(this, QStringLiteral("Rebill Statement"), suggested,
                                                                QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // The single statement prints under its own current batch.
    const StatementPrint::Outcome o = StatementPrint::printStatements(
        m_session, {n}, currentBatch(), [&](const Report::Document& d, QString* error) { return PdfRenderer::save(d, path, error); },
        dialog.options());
    if (!o.error.isEmpty())
        m_session.boxes().error(o.error);
    else
        StatementManagement::restoreAfterRebill(c, n, statusBefore);
    m_grid->reread();
}

void TformStatementList::changeStatus()
{
    if (!m_session.allowed(PermissionItems::ChangeStatementStatus))
        return;
    // The dialog is seeded with the current statement's batch.
    TformChangeStatementStatus dialog(m_session, currentBatch(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    StatementManagement::StatusChange change = dialog.change();
    // The affected statements are always the selection, or the current row, set after the dialog
    // returns.
    change.selected = selectedOrCurrent();
    BatchProgressWindow progress(QStringLiteral("Change Statement Status/Billing Method"), this);
    progress.show();
    const auto result = change.apply(m_session, progress);
    progress.hide();
    if (!result.outcome.lastFailure.isEmpty())
        m_session.boxes().error(result.outcome.lastFailure);
    m_grid->reread();
}

void TformStatementList::listOnly()
{
    TformStatementFilter dialog(m_list.filter(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_list.setFilter(dialog.filter());
    m_list.saveDefaults(m_session.settings());
    reread();
}

void TformStatementList::refresh()
{
    BatchProgressWindow progress(StatementManagement::RecalculationCaption, this);
    progress.show();
    // A thrown DataError and a failure recorded in the outcome both end as one error box, and the
    // grid is reread afterward either way.
    try {
        BatchRun::Outcome outcome;
        StatementManagement::recalculateRemainders(m_session, progress, &outcome);
        if (!outcome.lastFailure.isEmpty())
            m_session.boxes().error(outcome.lastFailure);
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    progress.hide();
    m_grid->reread();
}

void TformStatementList::note()
{
    const std::int64_t n = currentNumber();
    if (n == 0)
        return;
    Connection& c = m_session.connection();
    // When no comment can be read, the list is reread and no dialog opens.
    const auto text = StatementManagement::comment(c, n);
    if (!text)
        return reread();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("TformStatementNote"));
    dialog.setWindowTitle(QStringLiteral("Statement %1 Note").arg(n));
    auto* layout = new QVBoxLayout(&dialog);
    auto* memo = new QPlainTextEdit(*text, &dialog);
    memo->setObjectName(QStringLiteral("memComment"));
    layout->addWidget(memo);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    dialog.resize(420, 260);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        // The comment is saved only on OK. A DataError is shown, and the grid is reread whether or
        // not the save worked.
        StatementManagement::setComment(c, n, memo->toPlainText());
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    m_grid->reread();
}
