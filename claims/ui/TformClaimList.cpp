/*
 * Shows the claims of one ClaimCreation mode in a multi-select ListGrid over a ListModel, both
 * reading m_list's cursor, with buttons, shortcuts and grid actions for editing, creating,
 * deleting, changing status, notes, filtering, printing and reprinting. Editing, deleting, status
 * change, printing and reprinting check a permission first, and edit and delete also lock the
 * claim's patient through patientFree. After each action the list is read again through refresh,
 * and where there was a current claim the grid goes back to it or to the next one. The grid layout
 * and list defaults are restored in the constructor and saved in the destructor.
 */
#include "TformClaimList.h"

#include "BatchProgressWindow.h"
#include "ClaimDeletion.h"
#include "ClaimReprint.h"
#include "DataError.h"
#include "GridReport.h"
#include "PatientLock.h"
#include "PermissionItems.h"
#include "RowQueries.h"
#include "ListGrid.h"
#include "ListModel.h"
#include "MessageBoxes.h"
#include "Session.h"
#include "TformChangeClaimStatus.h"
#include "TformClaimNote.h"
#include "TformClaimPrint.h"
#include "TformClaimEdit.h"
#include "TformClaimFilter.h"
#include "TformCreateClaims.h"
#include "TformReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

TformClaimList::TformClaimList(Session& session, ClaimCreation::Mode mode, QWidget* parent)
    : QWidget(parent), m_session(session), m_list(session, mode)
{
    setObjectName(QStringLiteral("TformClaimList"));
    setWindowTitle(ClaimList::caption(mode));

    auto* outer = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    // One button per entry, each connected straight to its member slot.
    for (const auto& [name, caption, slot] :
         std::initializer_list<std::tuple<const char*, const char*, void (TformClaimList::*)()>>{
             {"btnEdit", "&Edit", &TformClaimList::edit},
             {"btnCreateClaims", "&Create Claims...", &TformClaimList::createClaims},
             {"btnDelete", "&Delete", &TformClaimList::deleteClaims},
             {"btnChangeStatus", "Change &Status...", &TformClaimList::changeStatus},
             {"btnNote", "&Note", &TformClaimList::note},
             {"btnListOnly", "&List Only...", &TformClaimList::listOnly},
             {"btnPrintSend", "&Print/Send Claims...", &TformClaimList::printSend},
             {"btnReprint", "&Reprint Claim", &TformClaimList::reprint}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    m_excludeDone = new QCheckBox(QStringLiteral("Exclude Done"), this);
    m_excludeDone->setObjectName(QStringLiteral("ckExcludeDone"));
    buttons->addWidget(m_excludeDone);
    outer->addLayout(buttons);

    // The model and grid read m_list.cursor(), which is why the destructor deletes them itself.
    m_model = new ListModel(m_list.cursor(), session.boxes(), this);
    m_grid = new ListGrid(m_model, session.boxes(), this);
    m_grid->setObjectName(QStringLiteral("grdClaims"));
    m_grid->setMultiSelect(true);
    outer->addWidget(m_grid, 1);

    // The grid's own layout first: the sort kept for the claim list is the one that holds.
    m_grid->restoreLayout(session.settings());
    m_list.loadDefaults(session.settings());
    // Set before toggled is connected, so restoring the saved value does not refresh the list a
    // second time.
    m_excludeDone->setChecked(m_list.excludeDone());
    connect(m_excludeDone, &QCheckBox::toggled, this, [this](bool on) {
        m_list.setExcludeDone(on);
        refresh();
    });
    // Double-click and F9 both open the editor; F5 opens the note.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { edit(); });
    connect(new QShortcut(QKeySequence(Qt::Key_F9), this), &QShortcut::activated, this, &TformClaimList::edit);
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &TformClaimList::note);
    QList<QAction*> actions;
    for (const auto& [caption, slot] : std::initializer_list<std::pair<const char*, void (TformClaimList::*)()>>{
             {"Edit Item", &TformClaimList::edit}, {"Delete Item", &TformClaimList::deleteClaims}}) {
        auto* a = new QAction(QString::fromUtf8(caption), this);
        connect(a, &QAction::triggered, this, slot);
        actions << a;
    }
    auto* printGridAction = new QAction(QStringLiteral("Print &Grid"), this);
    connect(printGridAction, &QAction::triggered, this, [this] { printGrid(); });
    actions << printGridAction;
    // The grid's own actions: edit, delete and print grid.
    m_grid->setWindowActions(actions);
    resize(1000, 520);
    refresh();
}

TformClaimList::~TformClaimList()
{
    // Saved while the grid still exists; it is deleted just below.
    m_grid->saveLayout(m_session.settings());
    m_list.saveDefaults(m_session.settings());
    // The grid and its model read the list's cursor, a member that goes before QWidget's own
    // destructor hides (and so repaints) the children: they go first.
    delete m_grid;
    delete m_model;
}

void TformClaimList::refresh() { m_grid->seek(QString()); }

// Returns nullopt when the claim's row is no longer in the mode's table, otherwise whether the
// chart's lock was acquired. The claim number is bound as a parameter; only the table name is put
// into the text.
std::optional<bool> TformClaimList::patientFree(std::int64_t claim)
{
    const QString table = ClaimList::definition(m_list.mode()).table;
    Connection& c = m_session.connection();
    const auto row = RowQueries::selectOne(c, QStringLiteral("SELECT [Chart Number] FROM %1 WHERE [Claim Number] = ?").arg(table), {claim});
    if (!row)
        return std::nullopt;
    // The patient must be free: a window here or another workstation may be changing the chart.
    PatientLock lock(c, &m_lockOwner);
    return lock.acquire(row->text(QStringLiteral("Chart Number")), m_session.boxes());
}

void TformClaimList::edit()
{
    const QString current = m_grid->currentKey();
    if (current.isEmpty())
        return;
    const std::int64_t number = current.toLongLong();
    const auto free = patientFree(number);
    // A claim gone meanwhile (nullopt) does not stop here; a held patient or a missing permission
    // ends the edit.
    if ((free && !*free) || !m_session.allowed(PermissionItems::EditClaims))
        return;
    // A claim gone meanwhile is named by the edit window's own message.
    auto claim = ClaimEdit::open(m_session, m_list.mode(), number);
    if (!claim)
        return refresh();
    TformClaimEdit window(m_session, std::move(*claim), this);
    window.exec();
    // Saved or not, its amount may have changed: the list is read again on the claim.
    refresh();
    // Goes back to the edited claim after the list is read again.
    m_grid->goToKey(current);
}

void TformClaimList::listOnly()
{
    TformClaimFilter dialog(m_list.filter(), m_session.boxes(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_list.setFilter(dialog.filter());
    // The blocker keeps toggled from calling setExcludeDone and refresh once more, since the new
    // filter already carries the Exclude Done value.
    const QSignalBlocker quiet(m_excludeDone);
    m_excludeDone->setChecked(m_list.excludeDone());
    refresh();
}

void TformClaimList::createClaims()
{
    ClaimCreation creation(m_session, m_list.mode());
    BatchProgressWindow progress(QStringLiteral("Create Claims"), this);
    // The criteria dialog is asked from inside create; progress appears only once criteria are
    // returned, so a cancelled dialog never shows it.
    creation.create(
        [&]() -> std::optional<ClaimCriteria> {
            TformCreateClaims dialog(m_session, this);
            const auto criteria = dialog.ask();
            if (criteria)
                progress.show();
            return criteria;
        },
        progress);
    progress.hide();
    refresh();
}

void TformClaimList::deleteClaims()
{
    const QString current = m_grid->currentKey();
    if (current.isEmpty())
        return;
    const auto free = patientFree(current.toLongLong());
    // Unlike edit, a claim that is gone only refreshes the list.
    if (!free)
        return refresh();
    if (!*free || !m_session.allowed(PermissionItems::DeleteClaims))
        return;
    const QList<std::int64_t> claims = selectedClaims(current);
    // The question defaults to No.
    if (m_session.boxes().askYesNo(ClaimDeletion::confirmText(claims.size()), QString(), MessageBoxes::No) != MessageBoxes::Yes)
        return;
    // The claim after a single deleted one is where the cursor goes.
    const int at = m_list.cursor().rowOfKey(current);
    // The next claim is looked up before deleting, while the rows are still in place. A single
    // claim on row 4 of 10 gives row 5's claim number; the last row, or several claims, gives an
    // empty key and the grid is not moved.
    const QString following = claims.size() == 1 && at >= 0 && at + 1 < m_list.cursor().rowCount()
                                  ? m_list.cursor().row(at + 1).value(QStringLiteral("Claim Number")).toString()
                                  : QString();
    BatchProgressWindow progress(QStringLiteral("Deleting Claims"), this);
    progress.show();
    const auto result = ClaimDeletion::remove(m_session, m_list.mode(), claims, progress);
    progress.hide();
    if (!result.outcome.lastFailure.isEmpty())
        m_session.boxes().error(result.outcome.lastFailure);
    // The selection is cleared because it holds keys of claims just deleted.
    m_list.cursor().clearSelection();
    refresh();
    if (!following.isEmpty())
        m_grid->goToKey(following);
}

void TformClaimList::changeStatus()
{
    if (!m_session.allowed(PermissionItems::ChangeClaimStatus))
        return;
    const QString current = m_grid->currentKey();
    std::int64_t batch = 0;
    if (!current.isEmpty()) {
        const QString table = ClaimList::definition(m_list.mode()).table;
        // The first position's batch of the current claim goes to the dialog; with no current
        // claim batch stays 0, and a claim gone meanwhile reads from an empty RowData.
        batch = RowQueries::selectOne(m_session.connection(),
                                      QStringLiteral("SELECT [Batch Number 1] FROM %1 WHERE [Claim Number] = ?").arg(table),
                                      {std::int64_t(current.toLongLong())})
                    .value_or(RowData())
                    .integer(QStringLiteral("Batch Number 1"));
    }
    TformChangeClaimStatus dialog(m_session, batch, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    ClaimStatusChange change = dialog.change();
    // Selected claims first; the current claim alone when nothing is selected.
    for (const QString& key : m_list.cursor().selectedKeys())
        change.selected << key.toLongLong();
    if (change.selected.isEmpty() && !current.isEmpty())
        change.selected << current.toLongLong();
    BatchProgressWindow progress(QStringLiteral("Change Claim Status/Billing Method"), this);
    progress.show();
    const auto result = change.apply(m_session, m_list.mode(), progress);
    progress.hide();
    // A claim held elsewhere was left as it was; the engine's message says which.
    if (!result.outcome.lastFailure.isEmpty())
        m_session.boxes().error(result.outcome.lastFailure);
    refresh();
    if (!current.isEmpty())
        m_grid->goToKey(current);
}

// Opens the note without a permission check; a claim that is gone only refreshes the list.
void TformClaimList::note()
{
    const QString current = m_grid->currentKey();
    if (current.isEmpty())
        return;
    auto claimNote = ClaimNote::open(m_session, m_list.mode(), current.toLongLong());
    if (!claimNote)
        return refresh();
    TformClaimNote window(m_session, std::move(*claimNote), this);
    window.exec();
}

void TformClaimList::printSend()
{
    const bool estimates = m_list.mode() == ClaimCreation::Mode::Estimates;
    // Estimates need their own permission, and the dialog is limited to estimates.
    if (!m_session.allowed(estimates ? PermissionItems::PrintEstimateClaims : PermissionItems::PrintClaims))
        return;
    const QString current = m_grid->currentKey();
    ClaimPrintSend logic(m_session, QCoreApplication::applicationDirPath());
    TformClaimPrint dialog(m_session, logic, this);
    if (estimates)
        dialog.estimatesOnly();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The callback from afterBilling runs once output is done, to bring the list up to date.
    outputClaims(m_session, this, logic, dialog.choice(), afterBilling(current));
}

std::function<void()> TformClaimList::afterBilling(const QString& current)
{
    // A preview may outlive the list it came from.
    return [list = QPointer<TformClaimList>(this), current] {
        if (!list)
            return;
        list->m_list.cursor().clearSelection();
        list->refresh();
        if (!current.isEmpty())
            list->m_grid->seek(current);
    };
}

QWidget* TformClaimList::printGrid()
{
    // Returns the preview, or nullptr when printing the grid is not allowed.
    if (!m_session.allowed(PermissionItems::PrintGrid))
        return nullptr;
    // The grid prints the whole list as it is filtered and sorted, not just the rows read so far.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Rows are fetched backwards until none can be or a fetch adds none, then forwards to the end,
    // so the model holds every row before the report is built.
    while (m_model->canFetchBefore() && m_model->fetchBefore() > 0) {
    }
    while (m_model->canFetchMore({}))
        m_model->fetchMore({});
    auto document = GridReport::document(m_session, windowTitle(), *m_model);
    QApplication::restoreOverrideCursor();
    // The preview has no parent and deletes itself when closed.
    auto* preview = new TformReportPreview(std::move(document), m_session.boxes(), m_session.settings());
    preview->setObjectName(QStringLiteral("TformClaimListGrid"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->show();
    return preview;
}

// With nothing selected and current "1043" this gives {1043}; with no current row either it gives
// an empty list.
QList<std::int64_t> TformClaimList::selectedClaims(const QString& current)
{
    QList<std::int64_t> claims;
    for (const QString& key : m_list.cursor().selectedKeys())
        claims << key.toLongLong();
    if (claims.isEmpty() && !current.isEmpty())
        claims << current.toLongLong();
    return claims;
}

void TformClaimList::reprint()
{
    const bool estimates = m_list.mode() == ClaimCreation::Mode::Estimates;
    const QString current = m_grid->currentKey();
    const QList<std::int64_t> claims = selectedClaims(current);
    if (claims.isEmpty() || !m_session.allowed(PermissionItems::RebillClaims))
        return;
    // Several claims need a Yes first; a single one is reprinted without asking.
    if (claims.size() > 1 && m_session.boxes().askYesNo(ClaimReprint::ManyQuestion, QString(), MessageBoxes::No) != MessageBoxes::Yes)
        return;
    ClaimPrintSend logic(m_session, QCoreApplication::applicationDirPath());
    TformClaimPrint dialog(m_session, logic, this);
    dialog.paperOnly();
    if (estimates)
        dialog.estimatesOnly();
    if (dialog.exec() != QDialog::Accepted)
        return;
    ClaimPrintSend::Choice choice = dialog.choice();
    // Output is limited to exactly these claims, whatever else the dialog's choice would cover.
    choice.only = claims;
    try {
        // putBack returns a refusal text to show as a warning, or nothing when the claims were put
        // back.
        if (const auto refusal = ClaimReprint::putBack(m_session, claims, choice.position, estimates)) {
            m_session.boxes().warning(*refusal);
            return;
        }
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
        return;
    }
    // The claims are Ready To Send now; the preview's Print or Save as PDF bills them.
    afterBilling(current)();
    // The callback has just run once, so the list shows the new statuses before output; it runs
    // again when output is done.
    outputClaims(m_session, this, logic, choice, afterBilling(current));
}
