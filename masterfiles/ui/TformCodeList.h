#pragma once

#include "CodeTables.h"
#include "Session.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class Session;
class TformCode;

// The rows of a code list for the grid, read a page at a time as the grid scrolls.
class CodeListModel final : public QAbstractTableModel
{
public:
    static constexpr int PageSize = 60;
    static constexpr int BackPageSize = 20;

    CodeListModel(Connection& c, const CodeTable& table, QObject* parent = nullptr);

    void setSearchIndex(const QString& index);
    void setHideInactive(bool hide);
    // Starts the list at the nearest record to the text in the search index, with a few rows
    // before it; foundRow() is the row of that record.
    void seek(const QString& text);
    int foundRow() const { return m_found; }
    bool canFetchBefore() const { return !m_failed && !m_cursor.atStart(); }
    // Puts the rows before the first one on top; answers how many came.
    int fetchBefore();
    // The code (key) of a row; empty outside the rows.
    QString codeAt(int row) const;
    int rowOf(const QString& code) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A database failure while the grid reads on; the window shows it.
    std::function<void(const QString&)> onError;

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    const CodeTable& m_table;
    CodeListCursor m_cursor;
    QList<RowData> m_rows;
    int m_found = 0;
    bool m_failed = false;   // reading stopped on a database failure until the next seek
};

// The list window of one code table in the main window's workspace: type-ahead search on the
// code or the name, a paged grid, and the New / Edit / View / Delete commands.
class TformCodeList final : public QWidget
{
    Q_OBJECT
public:
    TformCodeList(Session& session, const CodeTable& table, QWidget* parent = nullptr);
    ~TformCodeList() override;

    const CodeTable& table() const { return m_table; }
    CodeListModel& model() { return *m_model; }
    QString currentCode() const;
    bool selectCode(const QString& code);

    // The commands of the buttons. Each asks its permission item first.
    void btnNewClick();
    void btnEditClick();
    void btnViewClick();
    void btnDeleteClick();

    // Runs the edit window modally; a test replaces it to drive the window itself.
    std::function<void(TformCode&)> runEditor;

private:
    class GridKeys;
    void search();
    void openEditor(CodeRecordEditor::Mode mode);
    void refreshAt(const QString& code);
    // Rows before the first one, while the grid is at its top and there are any.
    void fetchBefore();
    void updateButtons();

    Session& m_session;
    const CodeTable& m_table;
    CodeListModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_searchField = nullptr;
    QCheckBox* m_hideInactive = nullptr;
    QTableView* m_grid = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_view = nullptr;
    QPushButton* m_delete = nullptr;
};
