/*
 * Builds the collection list window: a row of command buttons, a filter bar of dates and
 * deleted-item check boxes, and a multi-select grid over the WorkList's cursor. The filter widgets
 * feed filterChanged, which copies them into the list's filter and rereads the grid. Each command
 * that can change data ends with refresh so the grid shows the result. The tickler dialog is
 * modeless and is held in a guarded pointer, with beginTickler and endTickler marking its lifetime
 * on the list. Balances are refreshed once with progress just after construction, then silently
 * every RefreshMinutes on a timer.
 */
#include "TformWorkList.h"

#include "BatchProgressWindow.h"
#include "DataError.h"
#include "ListGrid.h"
#include "ListModel.h"
#include "MessageBoxes.h"
#include "PermissionItems.h"
#include "Session.h"
#include "StatementEdit.h"
#include "TformReportPreview.h"
#include "TformStatementEdit.h"
#include "WorkListDialogs.h"
#include "WorkListRefresh.h"
#include "WorkListReport.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TformWorkList::TformWorkList(Session& session, QWidget* parent) : QWidget(parent), m_session(session), m_list(session)
{
    setObjectName(QStringLiteral("TformWorkList"));
    setWindowTitle(WorkList::Caption);

    auto* outer = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    // Each tuple holds the object name, the caption (& marks the mnemonic) and the member the
    // button's clicked signal runs, so adding a command means adding one entry here.
    for (const auto& [name, caption, slot] :
         std::initializer_list<std::tuple<const char*, const char*, void (TformWorkList::*)()>>{
             {"btnEdit", "Ed&it", &TformWorkList::editItem},
             {"btnNew", "&New", &TformWorkList::newItem},
             {"btnDelete", "&Delete", &TformWorkList::deleteItems},
             {"btnChangeStatus", "Change &Status", &TformWorkList::changeStatus},
             {"btnAddItems", "&Add Items", &TformWorkList::addItems},
             {"btnReassign", "&Reassign", &TformWorkList::reassign},
             {"btnPrintList", "&Print List", &TformWorkList::printList}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    outer->addLayout(buttons);

    auto* filter = new QHBoxLayout;
    auto* listOnlyButton = new QPushButton(QStringLiteral("&List Only..."), this);
    listOnlyButton->setObjectName(QStringLiteral("btnListOnly"));
    connect(listOnlyButton, &QPushButton::clicked, this, &TformWorkList::listOnly);
    filter->addWidget(listOnlyButton);
    filter->addWidget(new QLabel(QStringLiteral("Date:"), this));
    // What is due by the program date, overdue items included.
    m_from = new DateField({}, this);
    m_from->setObjectName(QStringLiteral("edDateFrom"));
    filter->addWidget(m_from);
    filter->addWidget(new QLabel(QStringLiteral("to "), this));
    m_to = new DateField(session.programDate(), this);
    m_to->setObjectName(QStringLiteral("edDateTo"));
    filter->addWidget(m_to);
    m_showAll = new QCheckBox(QStringLiteral("Show All Ticklers"), this);
    m_showAll->setObjectName(QStringLiteral("ckShowAll"));
    m_deletedOnly = new QCheckBox(QStringLiteral("Show Deleted Only"), this);
    m_deletedOnly->setObjectName(QStringLiteral("ckDeletedOnly"));
    m_excludeDeleted = new QCheckBox(QStringLiteral("Exclude Deleted"), this);
    m_excludeDeleted->setObjectName(QStringLiteral("ckExcludeDeleted"));
    m_excludeDeleted->setChecked(true);
    // Every check box reapplies the filter when it toggles.
    for (QCheckBox* c : {m_showAll, m_deletedOnly, m_excludeDeleted}) {
        filter->addWidget(c);
        connect(c, &QCheckBox::toggled, this, &TformWorkList::filterChanged);
    }
    // The two deleted choices exclude each other.
    connect(m_deletedOnly, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_excludeDeleted->setChecked(false);
    });
    connect(m_excludeDeleted, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_deletedOnly->setChecked(false);
    });
    // editingFinished rather than textChanged, so the filter is reapplied when the user confirms
    // or leaves a date, not on each keystroke.
    for (DateField* d : {m_from, m_to})
        connect(d, &QLineEdit::editingFinished, this, &TformWorkList::filterChanged);
    filter->addStretch();
    outer->addLayout(filter);

    // The model and the grid both read the list's cursor, which is why the destructor deletes them
    // before the list goes.
    m_model = new ListModel(m_list.cursor(), session.boxes(), this);
    m_grid = new ListGrid(m_model, session.boxes(), this);
    m_grid->setObjectName(QStringLiteral("grdWorkList"));
    m_grid->setMultiSelect(true);
    auto* claimAction = new QAction(QStringLiteral("Edit Claim"), this);
    claimAction->setObjectName(QStringLiteral("miEditClaim"));
    connect(claimAction, &QAction::triggered, this, &TformWorkList::editClaim);
    auto* statementAction = new QAction(QStringLiteral("Edit Statement"), this);
    statementAction->setObjectName(QStringLiteral("miEditStatement"));
    connect(statementAction, &QAction::triggered, this, &TformWorkList::editStatement);
    m_grid->setWindowActions({claimAction, statementAction});
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &TformWorkList::editItem);
    // A sort chosen in the grid is remembered by the list, and loadSort reads it back when the
    // window opens.
    connect(m_grid, &ListGrid::sorted, this, [this] { m_list.rememberSort(); });
    outer->addWidget(m_grid, 1);

    // The saved grid layout and sort are restored before the first filterChanged, so the first
    // read already uses them.
    resize(1050, 540);
    m_grid->restoreLayout(session.settings());
    m_list.loadSort();
    filterChanged();

    m_timer = new QTimer(this);
    // 10 minutes × 60 × 1000 gives an interval of 600000 ms.
    m_timer->setInterval(RefreshMinutes * 60 * 1000);
    connect(m_timer, &QTimer::timeout, this, [this] { refreshBalances(false, false); });
    // After the window is shown: the refresh shows its progress over the list.
    QTimer::singleShot(0, this, [this] {
        refreshBalances(true, false);
        // The first refresh runs before the timer starts, so the first periodic refresh comes
        // RefreshMinutes after it finishes.
        m_timer->start();
    });
}

TformWorkList::~TformWorkList()
{
    // m_tickler is a QPointer, so it is null once the tickler has closed and deleted itself.
    if (m_tickler)
        m_tickler->close();
    // The layout is saved while the grid still exists, just before it is deleted.
    m_grid->saveLayout(m_session.settings());
    // The grid and its model read the list's cursor, a member that goes before QWidget's own
    // destructor hides (and so repaints) the children: they go first.
    delete m_grid;
    delete m_model;
}

void TformWorkList::filterChanged()
{
    // Starts from the current filter, so the List Only choices (users, patients, dates, type,
    // status) are kept and only the bar's fields are overwritten. An empty or unparsable date
    // becomes an invalid QDate.
    WorkListFilter f = m_list.filter();
    f.from = m_from->date().value_or(QDate());
    f.to = m_to->date().value_or(QDate());
    f.showAll = m_showAll->isChecked();
    f.deletedOnly = m_deletedOnly->isChecked();
    f.excludeDeleted = m_excludeDeleted->isChecked();
    // Show All Ticklers ignores the date range, so both date fields are disabled while it is
    // checked.
    m_from->setEnabled(!f.showAll);
    m_to->setEnabled(!f.showAll);
    m_list.setFilter(f);
    refresh();
}

void TformWorkList::refresh()
{
    // A read failure is reported in an error box rather than escaping from a slot.
    try {
        m_list.setFilter(m_list.filter());   // the user restriction may have changed
        m_grid->seek(QString());
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
}

std::int64_t TformWorkList::currentValue(const QString& field)
{
    // Returns 0 when no row is current or its key is no longer in the cursor. Callers treat 0 as
    // "nothing to act on".
    const QString key = m_grid->currentKey();
    if (key.isEmpty())
        return 0;
    const int row = m_list.cursor().rowOfKey(key);
    return row < 0 ? 0 : m_list.cursor().row(row).value(field).toInt();
}

void TformWorkList::openTickler(std::int64_t item)
{
    // When the list does not agree to begin a tickler, nothing opens.
    if (!m_list.beginTickler())
        return;
    // Item 0 gives a new tickler, because the dialog loads an item only when the number is
    // non-zero.
    m_tickler = new TformTickler(m_session, item, this);
    m_tickler->setAttribute(Qt::WA_DeleteOnClose);
    m_tickler->setWindowFlag(Qt::Window);
    // finished fires for both Save and Cancel, so every beginTickler is matched by one endTickler.
    // Only an accepted save rereads the list.
    connect(m_tickler, &QDialog::finished, this, [this](int result) {
        m_list.endTickler();
        if (result == QDialog::Accepted)
            refresh();
    });
    m_tickler->show();
}

void TformWorkList::editItem()
{
    const std::int64_t item = currentValue(QStringLiteral("Item Number"));
    if (item == 0)
        return;
    // The permission check comes only after an item is known to be current.
    if (!m_session.allowed(PermissionItems::EditWorkItems))
        return;
    openTickler(item);
}

void TformWorkList::newItem()
{
    if (!m_session.allowed(PermissionItems::NewWorkItems))
        return;
    openTickler(0);
}

void TformWorkList::deleteItems()
{
    // The current row's index is passed along, and it is negative when the grid has no current key
    // in the cursor.
    const QList<std::int64_t> items = m_list.selectedItems(m_list.cursor().rowOfKey(m_grid->currentKey()));
    try {
        // Passes whether only deleted items are shown. The selection is cleared and the list
        // reread only when deleteItems returns true.
        if (WorkListItems::deleteItems(m_session, items, m_deletedOnly->isChecked())) {
            m_list.cursor().clearSelection();
            refresh();
        }
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
}

void TformWorkList::changeStatus()
{
    if (!m_session.allowed(PermissionItems::ChangeWorkItemStatus))
        return;
    TformWorkStatus dialog(m_list.cursor().hasSelection(), this);
    // After a refused change, the same dialog reopens with the user's choices intact. A valid
    // change ends the loop through the return whether or not run succeeds, and Cancel leaves the
    // loop without changes.
    while (dialog.exec() == QDialog::Accepted) {
        const WorkListItems::StatusChange change = dialog.change();
        if (const auto refusal = change.check()) {
            m_session.boxes().warning(*refusal);
            continue;
        }
        // Scope All acts on every item in the list. Otherwise the selected items are used, found
        // the same way deleteItems finds them.
        const QList<std::int64_t> items = change.scope == WorkListItems::StatusChange::Scope::All
                                              ? m_list.allItems()
                                              : m_list.selectedItems(m_list.cursor().rowOfKey(m_grid->currentKey()));
        try {
            if (change.run(m_session, items))
                refresh();
        } catch (const DataError& e) {
            m_session.boxes().error(e.text());
        }
        return;
    }
}

void TformWorkList::addItems()
{
    if (!m_session.allowed(PermissionItems::NewWorkItems))
        return;
    TformWLItems11 dialog(m_session, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const auto criteria = dialog.criteria();
    if (!criteria)
        return;
    // The progress window is a local, shown only while the run lasts. Only the run's last failure
    // is reported, and the list is reread either way.
    BatchProgressWindow progress(WorkListAddItems::ProgressCaption, this);
    progress.show();
    const auto result = criteria->run(m_session, progress);
    progress.hide();
    if (!result.outcome.lastFailure.isEmpty())
        m_session.boxes().error(result.outcome.lastFailure);
    refresh();
}

void TformWorkList::reassign()
{
    const QList<std::int64_t> items = m_list.selectedItems(m_list.cursor().rowOfKey(m_grid->currentKey()));
    // Without selected items or the permission, no dialog opens.
    if (items.isEmpty() || !m_session.allowed(PermissionItems::ReassignTicklers))
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("TformReassign"));
    dialog.setWindowTitle(QStringLiteral("Reassign"));
    auto* form = new QFormLayout(&dialog);
    auto* user = new QLineEdit(&dialog);
    user->setMaxLength(10);
    form->addRow(QStringLiteral("Assign To:"), user);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        // The user code is trimmed and uppercased. After a failure the list is still reread, so it
        // shows whatever the reassignment managed.
        WorkListItems::reassign(m_session, items, user->text().trimmed().toUpper());
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    refresh();
}

void TformWorkList::listOnly()
{
    TformListOnly dialog(m_list.filter(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog returns the current filter with its own fields replaced, so the date bar's
    // settings survive.
    m_list.setFilter(dialog.filter(m_list.filter()));
    refresh();
}

void TformWorkList::editClaim()
{
    const std::int64_t claim = currentValue(QStringLiteral("Claim"));
    // A 0 from currentValue (no current row) goes to claimExists like any other number. Claim
    // Management opens only when runCommand is set.
    if (!m_list.claimExists(claim))
        return;
    if (runCommand)
        runCommand(QStringLiteral("ClaimManagement"));
}

void TformWorkList::editStatement()
{
    const std::int64_t number = currentValue(QStringLiteral("Statement_Number"));
    if (!m_list.statementExists(number) || !m_session.allowed(PermissionItems::EditStatements))
        return;
    auto statement = StatementEdit::open(m_session, number);
    if (!statement)
        return;
    // The statement window is a local, so it is run to completion here, either through the test
    // hook or modally, before the list is reread.
    TformStatementEdit window(m_session, std::move(*statement), this);
    if (runStatementEdit)
        runStatementEdit(window);
    else
        window.exec();
    refresh();
}

void TformWorkList::printList()
{
    if (!m_session.allowed(PermissionItems::PrintWorkList))
        return;
    try {
        // The preview is heap-allocated. Handed to openWindow it belongs to the workspace;
        // otherwise it deletes itself when closed.
        auto* preview = new TformReportPreview(WorkListReport::document(m_session, m_list), m_session.boxes(),
                                               m_session.settings());
        preview->setObjectName(QStringLiteral("TformWorkListPrint"));
        if (openWindow)
            openWindow(preview);
        else {
            preview->setAttribute(Qt::WA_DeleteOnClose);
            preview->show();
        }
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
}

void TformWorkList::refreshBalances(bool withProgress, bool report)
{
    // Both branches run the same refresh and differ only in the progress sink: a visible window,
    // or SilentProgress for timer runs. The list is reread even after a DataError.
    try {
        if (withProgress) {
            BatchProgressWindow progress(WorkListRefresh::ProgressCaption, this);
            progress.show();
            WorkListRefresh::run(m_session, progress, report);
            progress.hide();
        } else {
            SilentProgress quiet;
            WorkListRefresh::run(m_session, quiet, report);
        }
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    refresh();
}
