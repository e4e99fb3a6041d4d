#pragma once

#include <QTableView>

#include <functional>

class ListCursor;
class ListModel;
class MessageBoxes;
class QAction;
class Settings;

// The grid of a list window, bound to a ListModel: click a column title to sort by it (a column
// that cannot sort says so), rows read on as it scrolls either way, and the grid conveniences in
// its pop-up menu and keys: Select All, Locate... (Ctrl+L), Locate next (Ctrl+N), Add Field...,
// Remove Field. With multi-select on, the selection is kept by key in the cursor, so it survives
// every re-read. The layout (columns, order, widths, sort) is restored by restoreLayout() and kept by
// saveLayout().
class ListGrid final : public QTableView
{
    Q_OBJECT
public:
    ListGrid(ListModel* model, MessageBoxes& boxes, QWidget* parent = nullptr);

    ListModel* listModel() const { return m_model; }
    ListCursor& cursor() const;

    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multi; }

    void restoreLayout(const Settings& settings);
    void saveLayout(Settings& settings);

    // Seeks as the user types and makes the found row current; false when the database refused.
    bool seek(const QString& typed);
    // Makes the row of the key current, reading around it when it is not read yet.
    bool goToKey(const QString& key);
    // Reads the rows again around the current one (after an edit).
    void reread();
    QString currentKey() const;
    void setCurrentRow(int row);

    // The conveniences, also reachable from the pop-up menu.
    bool sortByColumn(int column);
    bool locate(const QString& field, const QString& value, bool partial);
    bool locateNext();
    bool addField(const QString& field);
    bool removeField(const QString& field);
    void selectAllRows();
    // The window's own commands on the current row (Edit Claim, ...), shown first in the pop-up menu.
    void setWindowActions(QList<QAction*> actions) { m_windowActions = std::move(actions); }

    // The dialogs of Locate and Add Field; a test replaces them to answer without a window.
    // locatePrompt fills field, value and partial and answers false on Cancel.
    std::function<bool(QString& field, QString& value, bool& partial)> locatePrompt;
    std::function<QString(const QStringList& fields)> addFieldPrompt;

signals:
    // The current row changed to another key (or to none).
    void currentKeyChanged(const QString& key);
    // The list is ordered by another column now.
    void sorted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void applyColumns();
    void applySelection();
    void fetchBefore();
    void showFound();
    void onSelectionChanged();
    bool promptLocate(QString& field, QString& value, bool& partial);
    QString promptAddField(const QStringList& fields);

    ListModel* m_model;
    MessageBoxes& m_boxes;
    bool m_multi = false;
    bool m_syncing = false;
    QString m_lastKey;
    QAction* m_selectAll = nullptr;
    QAction* m_locate = nullptr;
    QAction* m_locateNext = nullptr;
    QAction* m_addField = nullptr;
    QAction* m_removeField = nullptr;
    QList<QAction*> m_windowActions;
};
