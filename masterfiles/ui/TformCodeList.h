#pragma once

#include "CodeTables.h"
#include "Session.h"

#include <QWidget>

#include <functional>
#include <memory>

class ListGrid;
class ListModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class Session;
class TformCode;

// The list window of one code table in the main window's workspace: type-ahead search on the
// code or the name, a paged grid, and the New / Edit / View / Delete commands.
class TformCodeList final : public QWidget
{
    Q_OBJECT
public:
    TformCodeList(Session& session, const CodeTable& table, QWidget* parent = nullptr);
    ~TformCodeList() override;

    const CodeTable& table() const { return m_table; }
    ListModel& model() { return *m_model; }
    ListGrid* grid() const { return m_grid; }
    CodeList& logic() { return m_list; }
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
    void updateButtons();

    Session& m_session;
    const CodeTable& m_table;
    CodeList m_list;
    ListModel* m_model = nullptr;
    QLineEdit* m_search = nullptr;
    QComboBox* m_searchField = nullptr;
    QCheckBox* m_hideInactive = nullptr;
    ListGrid* m_grid = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_view = nullptr;
    QPushButton* m_delete = nullptr;
};
