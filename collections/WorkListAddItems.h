#pragma once

#include "BatchRun.h"
#include "Currency.h"

#include <QDate>
#include <QString>
#include <optional>

class BatchProgress;
class Session;

// "Add Collection List Items": open items in bulk, one per statement (the guarantor responsible)
// or per claim and carrier position (the carrier responsible), for what has not been settled.
//
// Statements and claims with a Done status never become items. An item whose open duplicate is on
// the list already is not added again (the rule of the challenge and of the tickler dialog), and
// each item's Office Notes say where it came from. Each item is a unit of its own, so an abort
// keeps the items made so far and nothing half-made.
struct WorkListAddItems {
    enum class Source { Statements, Claims };
    enum class StatementStatusChoice { All, Failed, Challenge };

    inline static const QString StatementsDoneNote =
        QStringLiteral("Statements with a 'Done' status are not added to the Collection List");
    inline static const QString ClaimsDoneNote =
        QStringLiteral("Claims with a 'Done' status are not added to the Collection List");
    inline static const QString ProgressCaption = QStringLiteral("Adding Collection List Items");

    Source source = Source::Statements;
    int carrier = 0;   // claims: 0 All, 1 Primary, 2 Secondary, 3 Tertiary
    StatementStatusChoice statementStatus = StatementStatusChoice::All;
    QString insuranceFrom, insuranceTo;          // claims: the carrier codes
    QDate initialFrom, initialTo;                // initial billing date
    QDate billingFrom, billingTo;                // (last) billing date
    std::optional<Currency> balanceAbove;        // the guarantor's remainder, or for a claim what the carrier owes
    std::optional<int> submissionsAbove;
    // " Add Delinquent Payments: " (statements only): only guarantors who are on a payment plan
    // (`Payment Plan` set) and have not kept to it (`Followed Plan` not true; collection work sets
    // that flag, and a plan whose keeping was never recorded has not been shown to be kept).
    bool delinquentOnly = false;
    QString assignTo;
    bool billingComment = false;                 // "Add Billing Comment to Office Notes"

    struct Result {
        bool refused = false;                    // the assignee was refused (the message shown): nothing added
        int added = 0;
        int duplicates = 0;                      // an open item for the same thing was there already
        BatchRun::Outcome outcome;
    };
    // Checks the assignee first (an unknown user refuses the run before anything is written).
    Result run(Session& session, BatchProgress& progress) const;

private:
    void statements(Session& session, BatchRun& run, const QString& assignee, Result& result) const;
    void claims(Session& session, BatchRun& run, const QString& assignee, Result& result) const;
};
