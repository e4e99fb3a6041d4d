/*
 * Shows every permission row from the editor as a table with a window, a process and five
 * checkable level cells. Each row's item number rides on its window cell, and itemChanged() reads
 * it back to tell the editor which item and level a tick changed. Each tick therefore reaches the
 * logic as soon as it changes. m_loading keeps reload()'s own cell updates from being sent, and
 * every way of closing the window passes through done().
 */
#include "TformPermissions.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Columns 0 and 1 hold the window and process, and the levels fill columns 2 to 6. Column c is
// therefore level c - 1; for example, column 4 is level 3.
constexpr int FirstLevelColumn = 2;
constexpr int ItemRole = Qt::UserRole;
}

TformPermissions::TformPermissions(PermissionsEditor& logic, QWidget* parent)
    : QDialog(parent), m_logic(logic)
{
    setObjectName(QStringLiteral("TformPermissions"));
    setWindowTitle(QStringLiteral("Permissions"));
    auto* layout = new QVBoxLayout(this);
    // Seven columns are the two text columns plus five levels, matching the header labels and
    // FirstLevelColumn + 5.
    m_grid = new QTableWidget(0, 7, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Window"), QStringLiteral("Process"), QStringLiteral("Level 1"),
                                       QStringLiteral("Level 2"), QStringLiteral("Level 3"), QStringLiteral("Level 4"),
                                       QStringLiteral("Level 5")});
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    layout->addWidget(m_grid);
    auto* buttons = new QHBoxLayout;
    auto* reset = new QPushButton(QStringLiteral("&Reset Defaults"), this);
    reset->setObjectName(QStringLiteral("btnReset"));
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    buttons->addWidget(reset);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(reset, &QPushButton::clicked, this, &TformPermissions::resetClicked);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_grid, &QTableWidget::itemChanged, this, &TformPermissions::itemChanged);
    reload();
    resize(820, 560);
}

void TformPermissions::reload()
{
    // setItem() and setCheckState() both emit itemChanged. This flag keeps those emissions from
    // being passed on to setAllowed() while the table is being filled.
    m_loading = true;
    const QList<PermissionRow> rows = m_logic.rows();
    m_grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const PermissionRow& p = rows[r];
        auto* window = new QTableWidgetItem(p.window);
        // Storing the item number on column 0 lets rowOf() and itemChanged() find it without a
        // separate list.
        window->setData(ItemRole, p.item);
        m_grid->setItem(r, 0, window);
        m_grid->setItem(r, 1, new QTableWidgetItem(p.process));
        for (int level = 0; level < 5; ++level) {
            auto* flag = new QTableWidgetItem;
            flag->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            // p.levels is read at indexes 0 to 4, so every row must carry at least five level
            // flags.
            flag->setCheckState(p.levels[level] ? Qt::Checked : Qt::Unchecked);
            m_grid->setItem(r, FirstLevelColumn + level, flag);
        }
    }
    // The level columns stay in view; the process takes what is left.
    QHeaderView* header = m_grid->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int column = FirstLevelColumn; column < FirstLevelColumn + 5; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_loading = false;
}

int TformPermissions::rowOf(int item) const
{
    // A linear scan that returns the first row whose column 0 carries the item number.
    for (int r = 0; r < m_grid->rowCount(); ++r)
        if (m_grid->item(r, 0)->data(ItemRole).toInt() == item)
            return r;
    return -1;
}

void TformPermissions::itemChanged(QTableWidgetItem* cell)
{
    // Changes to the window and process cells are ignored; only level ticks are saved.
    if (m_loading || cell->column() < FirstLevelColumn)
        return;
    const int item = m_grid->item(cell->row(), 0)->data(ItemRole).toInt();
    // Converts the column back to a level number. For example, unticking column 3 of a row whose
    // item is 12 calls setAllowed(12, 2, false).
    m_logic.setAllowed(item, cell->column() - FirstLevelColumn + 1, cell->checkState() == Qt::Checked);
}

void TformPermissions::resetClicked()
{
    // The row is taken before reload() so the same row can be selected again afterwards.
    const int row = m_grid->currentRow();
    if (m_logic.askResetDefaults()) {
        reload();
        m_grid->setCurrentCell(row, 0);
    }
}

// Covers Close (accept), Esc and the close box (reject). The logic's close() is always called
// before the dialog ends.
void TformPermissions::done(int result)
{
    m_logic.close();
    QDialog::done(result);
}
