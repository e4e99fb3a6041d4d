/*
 * Shows the practice's users and groups on two tabs, each a read-only table filled by reload()
 * from a SecuritySetup built on the session. New, Edit and Delete act on whichever tab is showing,
 * keyed by column 0 of the current row, which is the login name or the group id. An edit opens
 * TformUser or TformGroup as a modal window, and when it is accepted both tables are refilled with
 * the saved key selected. done() lets the window close only when the logic's close() agrees.
 */
#include "TformSecuritySetup.h"

#include "SecuritySession.h"
#include "TformGroup.h"
#include "TformUser.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A single, whole-row, non-editable selection means currentRow() always names one record, and
// column 0 of that row is the key the buttons use.
QTableWidget* makeGrid(const QStringList& headers, QWidget* parent)
{
    auto* grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setHorizontalHeaderLabels(headers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setAlternatingRowColors(true);
    return grid;
}

// Columns as wide as their texts and headings with some air on each side; `stretch` takes the rest.
void fitColumns(QTableWidget* grid, int stretch)
{
    QHeaderView* header = grid->horizontalHeader();
    // Turned off so the last column stops taking the spare width when a different column is the
    // one meant to stretch.
    header->setStretchLastSection(false);
    grid->resizeColumnsToContents();
    // Each non-stretch column grows by two average character widths. With a 7-pixel average, an
    // 80-pixel column becomes 94 pixels.
    const int air = grid->fontMetrics().averageCharWidth() * 2;
    for (int c = 0; c < grid->columnCount(); ++c)
        if (c != stretch)
            grid->setColumnWidth(c, grid->columnWidth(c) + air);
    header->setSectionResizeMode(stretch, QHeaderView::Stretch);
}

void setRow(QTableWidget* grid, int row, const QStringList& texts)
{
    for (int c = 0; c < texts.size(); ++c)
        grid->setItem(row, c, new QTableWidgetItem(texts[c]));
}

} // namespace

TformSecuritySetup::TformSecuritySetup(SecuritySession& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_logic(session)
{
    setObjectName(QStringLiteral("TformSecuritySetup"));
    setWindowTitle(QStringLiteral("Security Setup"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_users = makeGrid({QStringLiteral("Login Name"), QStringLiteral("Name"), QStringLiteral("Access Level"), QStringLiteral("Inactive")}, this);
    m_groups = makeGrid({QStringLiteral("ID"), QStringLiteral("Group Name"), QStringLiteral("Description")}, this);
    m_tabs->addTab(m_users, QStringLiteral("&Users"));
    m_tabs->addTab(m_groups, QStringLiteral("&Groups"));
    layout->addWidget(m_tabs);

    auto* buttons = new QHBoxLayout;
    auto* btnNew = new QPushButton(QStringLiteral("&New"), this);
    auto* btnEdit = new QPushButton(QStringLiteral("&Edit"), this);
    auto* btnDelete = new QPushButton(QStringLiteral("&Delete"), this);
    auto* btnClose = new QPushButton(QStringLiteral("&Close"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->addWidget(btnNew);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnNew, &QPushButton::clicked, this, &TformSecuritySetup::newClicked);
    connect(btnEdit, &QPushButton::clicked, this, &TformSecuritySetup::editClicked);
    connect(btnDelete, &QPushButton::clicked, this, &TformSecuritySetup::deleteClicked);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_users, &QTableWidget::cellDoubleClicked, this, &TformSecuritySetup::editClicked);
    connect(m_groups, &QTableWidget::cellDoubleClicked, this, &TformSecuritySetup::editClicked);
    btnClose->setDefault(true);

    reload();
    resize(560, 380);
}

bool TformSecuritySetup::onUsersTab() const { return m_tabs->currentWidget() == m_users; }

// An empty result stands for "nothing chosen": there is no current row, or the row has no item in
// column 0. Both callers stop on it.
QString TformSecuritySetup::currentKey() const
{
    const QTableWidget* grid = onUsersTab() ? m_users : m_groups;
    const int row = grid->currentRow();
    if (row < 0 || !grid->item(row, 0))
        return {};
    return grid->item(row, 0)->text();
}

void TformSecuritySetup::reload(const QString& select)
{
    const QList<UserSummary> users = m_logic.users();
    m_users->setRowCount(int(users.size()));
    for (int r = 0; r < users.size(); ++r) {
        const UserSummary& u = users[r];
        setRow(m_users, r, {u.code, u.name, u.accessLevel, u.inactive ? QStringLiteral("Yes") : QString()});
    }
    // The full group records are kept because editClicked() must pass a whole GroupRecord to
    // TformGroup, not only the column texts.
    m_groupRows = m_logic.groups();
    m_groups->setRowCount(int(m_groupRows.size()));
    for (int r = 0; r < m_groupRows.size(); ++r)
        setRow(m_groups, r, {m_groupRows[r].id, m_groupRows[r].name, m_groupRows[r].description});
    fitColumns(m_users, 1);                 // Name
    fitColumns(m_groups, 2);                // Description
    // Picks the row to select in each table. A case-insensitive match on column 0 wins, and the
    // last match counts if several rows match. With no match the first row is selected, and in an
    // empty table -1 clears the selection. For example, select "JSMITH" picks a row showing
    // "jsmith".
    for (QTableWidget* grid : {m_users, m_groups}) {
        int row = grid->rowCount() > 0 ? 0 : -1;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (!select.isEmpty() && grid->item(r, 0)->text().compare(select, Qt::CaseInsensitive) == 0)
                row = r;
        grid->setCurrentCell(row, 0);
    }
}

void TformSecuritySetup::newClicked()
{
    if (onUsersTab())
        editUser({});
    else
        editGroup({});
}

void TformSecuritySetup::editClicked()
{
    const QString key = currentKey();
    if (key.isEmpty())
        return;
    if (onUsersTab()) {
        editUser(key);
        return;
    }
    // This group lookup compares ids exactly, unlike the case-insensitive match that reload() uses
    // for selecting.
    for (const GroupRecord& g : m_groupRows)
        if (g.id == key)
            editGroup(g);
}

void TformSecuritySetup::editUser(const QString& code)
{
    // Checked before each user window is opened, so a refusal shows no window at all.
    if (!m_logic.mayEdit())
        return;
    TformUser window(m_session, code, this);
    if (window.exec() == QDialog::Accepted)
        reload(window.savedCode());
}

void TformSecuritySetup::editGroup(const GroupRecord& group)
{
    if (!m_logic.mayEdit())
        return;
    TformGroup window(m_logic, group, this);
    if (window.exec() == QDialog::Accepted)
        reload(window.group().id);
}

void TformSecuritySetup::deleteClicked()
{
    const QString key = currentKey();
    if (key.isEmpty())
        return;
    // After a delete, reload() runs without a key, so the first row of each table is selected.
    if (onUsersTab() ? m_logic.deleteUser(key) : m_logic.deleteGroup(key))
        reload();
}

void TformSecuritySetup::done(int result)
{
    // Returning without calling QDialog::done() keeps the window open, whichever of Close, Esc or
    // the close box started it.
    if (!m_logic.close())
        return;
    QDialog::done(result);
}
