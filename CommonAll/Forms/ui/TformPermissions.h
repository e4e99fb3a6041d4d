#pragma once

#include "PermissionsEditor.h"

#include <QDialog>

class QTableWidget;
class QTableWidgetItem;

// The permissions window: every guarded process by window, with a tick per access level. A tick
// is saved as it changes; "&Reset Defaults" asks, then puts every row back to its default.
class TformPermissions : public QDialog
{
    Q_OBJECT
public:
    // Open only when PermissionsEditor::open() said so.
    TformPermissions(PermissionsEditor& logic, QWidget* parent = nullptr);

    QTableWidget* grid() const { return m_grid; }
    // The row of an item number, -1 when it has none.
    int rowOf(int item) const;
    void resetClicked();
    void done(int result) override;

private:
    void reload();
    void itemChanged(QTableWidgetItem* item);

    PermissionsEditor& m_logic;
    QTableWidget* m_grid = nullptr;
    bool m_loading = false;
};
