#pragma once

#include "StatementList.h"

#include <QString>
#include <QWidget>
#include <functional>

class ListGrid;
class ListModel;
class Session;

// "Statement Management": the statements a page at a time with their status, media and type
// labels and the comment marker, and the commands that work them. Each command's rules live in
// the statements logic; this window binds them to buttons, pop-up menu and dialogs.
class TformStatementList final : public QWidget
{
    Q_OBJECT
public:
    explicit TformStatementList(Session& session, QWidget* parent = nullptr);
    ~TformStatementList() override;

    StatementList& list() { return m_list; }
    ListGrid* grid() const { return m_grid; }

    void edit();
    void createStatements();
    void deleteStatements();
    void printSend();
    void rebill();
    void changeStatus();
    void listOnly();
    void refresh();
    void note();

    // Where a paper print goes (a file dialog; tests answer it). Empty: cancelled.
    std::function<QString(const QString& suggested)> pdfPath;

private:
    QList<std::int64_t> selectedOrCurrent();
    std::int64_t currentNumber() const;
    std::int64_t currentBatch() const;
    void reread();

    Session& m_session;
    StatementList m_list;
    ListModel* m_model;
    ListGrid* m_grid;
};
