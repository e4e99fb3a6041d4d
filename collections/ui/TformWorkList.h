#pragma once

#include "WorkList.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class DateField;
class ListGrid;
class ListModel;
class QAction;
class QCheckBox;
class QTimer;
class Session;
class TformStatementEdit;
class TformTickler;

// "Collection List": the collection items a page at a time with the list's filter, the tickler
// dialog (one at a time, beside the list), status changes, delete and purge, bulk adding,
// reassigning, Edit Claim / Edit Statement and Print List. The balances are refreshed when the
// list opens and then on a timer.
class TformWorkList final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int RefreshMinutes = 10;

    explicit TformWorkList(Session& session, QWidget* parent = nullptr);
    ~TformWorkList() override;

    // How the window reaches the main window: open a workspace window (the printed list), run a
    // menu command (Claim Management). Unset: the preview opens on its own.
    std::function<void(QWidget*)> openWindow;
    std::function<void(const QString& commandId)> runCommand;
    // How Edit Statement runs the statement window: modal by default; tests script it.
    std::function<void(TformStatementEdit&)> runStatementEdit;

    WorkList& list() { return m_list; }
    ListGrid* grid() const { return m_grid; }
    TformTickler* tickler() const { return m_tickler; }
    DateField* dateFrom() const { return m_from; }
    DateField* dateTo() const { return m_to; }
    QCheckBox* showAll() const { return m_showAll; }
    QCheckBox* deletedOnly() const { return m_deletedOnly; }
    QCheckBox* excludeDeleted() const { return m_excludeDeleted; }

    // The commands; the tickler opens beside the list and is not waited for.
    void editItem();
    void newItem();
    void deleteItems();
    void changeStatus();
    void addItems();
    void reassign();
    void listOnly();
    void editClaim();
    void editStatement();
    void printList();
    // The balance refresh; `report` shows whether anything was recalculated.
    void refreshBalances(bool withProgress, bool report);
    void refresh();

private:
    void openTickler(std::int64_t item);
    void filterChanged();
    std::int64_t currentValue(const QString& field);

    Session& m_session;
    WorkList m_list;
    ListModel* m_model;
    ListGrid* m_grid;
    DateField *m_from, *m_to;
    QCheckBox *m_showAll, *m_deletedOnly, *m_excludeDeleted;
    QPointer<TformTickler> m_tickler;
    QTimer* m_timer;
};
