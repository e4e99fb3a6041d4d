#pragma once

#include "ClaimPrintSend.h"

#include "ClaimList.h"

#include "RecordLock.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class ListGrid;
class ListModel;
class QCheckBox;
class QPushButton;
class Session;

// "Claim Management" (or its estimate form): the claims a page at a time, Exclude Done, sorting by
// a column's index, and its commands, Edit among them. Print/Send bills the claims Ready To Send on
// paper (through the forms' preview) or electronically, or reprinted; estimate claims on paper.
class TformClaimList final : public QWidget
{
    Q_OBJECT
public:
    TformClaimList(Session& session, ClaimCreation::Mode mode, QWidget* parent = nullptr);
    ~TformClaimList() override;

    ClaimList& list() { return m_list; }
    ListGrid* grid() const { return m_grid; }
    QCheckBox* excludeDone() const { return m_excludeDone; }

    // The claim edit window on the current claim (Edit, F9, double click).
    void edit();
    void createClaims();
    // "List Only...": the filter dialog; the list is read again on Apply.
    void listOnly();
    // Deletes the selected claims (or the current one), releasing their transactions.
    void deleteClaims();
    // Status or billing method of a batch's or the selected claims.
    void changeStatus();
    // The current claim's comment (F5).
    void note();
    void printSend();
    void reprint();
    // "Print Grid": the list as filtered and sorted in the report preview; nullptr without the right.
    QWidget* printGrid();
    void refresh();

private:
    // The patient lock check of the current claim's chart: nullopt when the claim is gone, false
    // after the refusal's message.
    std::optional<bool> patientFree(std::int64_t claim);
    QList<std::int64_t> selectedClaims(const QString& current);
    // Re-reads the list on the claim that was current, once claims were billed.
    std::function<void()> afterBilling(const QString& current);

    Session& m_session;
    ClaimList m_list;
    ListModel* m_model;
    ListGrid* m_grid;
    QCheckBox* m_excludeDone;
    LockOwner m_lockOwner{QStringLiteral("Claim Management")};
};
