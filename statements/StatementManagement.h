#pragma once

#include "BatchRun.h"
#include "Currency.h"
#include "StatementStatus.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

class BatchProgress;
class Connection;
class Session;

// The commands of Statement Management that change statements, UI-free: delete (releasing the
// charges), the bulk change of status and billing method, the rebill's refusal and status restore,
// the comment, and the recalculation of the stored remainder balances. Each statement is a unit
// of its own, so a failure leaves every other statement whole.
namespace StatementManagement {

// ---- Delete
QString deleteQuestion(qsizetype count);
struct DeleteResult {
    QList<std::int64_t> deleted;
    std::int64_t released = 0;          // charges set free
    BatchRun::Outcome outcome;
};
DeleteResult remove(Session& session, const QList<std::int64_t>& statements, BatchProgress& progress);

// ---- Challenge: a statement set to Challenge puts its guarantor on the collection list through
// the collection list's own routine (CollectionChallenge), within the change's transaction.

// ---- Change Statement Status/Billing Method
struct StatusChange {
    enum class Scope { Selected, Batch };
    Scope scope = Scope::Selected;
    QList<std::int64_t> selected;
    std::int64_t batch = 0;
    bool anyFromStatus = false;                       // "Any Status Type"
    std::optional<StatementStatus> fromStatus, toStatus;
    std::optional<QString> fromMethod, toMethod;      // "P" or "E"

    inline static const QString StatusPairRefusal = QStringLiteral("Please select both a 'Status From' and a 'Status To'.");
    inline static const QString MethodPairRefusal =
        QStringLiteral("Please select both a 'Billing Method From' and a 'Billing Method To'.");
    std::optional<QString> check() const;

    struct Result {
        QList<std::int64_t> changed;
        QList<std::int64_t> challenged;
        BatchRun::Outcome outcome;
    };
    Result apply(Session& session, BatchProgress& progress) const;
};

// ---- Rebill
inline const QString NotBilledRefusal =
    QStringLiteral("This statement has not been previously billed. Select Print/Send to bill this statement.");
// The refusal text for a statement never billed (or gone); nullopt when it may be rebilled.
std::optional<QString> rebillRefusal(Connection& c, std::int64_t statement);
// After the rebill: the status it had before comes back, unless that was Ready to Send.
void restoreAfterRebill(Connection& c, std::int64_t statement, const QString& statusBefore);
QString statusOf(Connection& c, std::int64_t statement);

// ---- Note: the statement's comment.
std::optional<QString> comment(Connection& c, std::int64_t statement);
void setComment(Connection& c, std::int64_t statement, const QString& text);

// ---- Refresh: every statement not Done gets its Remainder Balance from its bound charges, counted
// as the creation run counts them. Answers the statements whose stored balance changed; `outcome`,
// when given, tells whether every page was stored (an abort or a failed page stops the run).
std::int64_t recalculateRemainders(Session& session, BatchProgress& progress, BatchRun::Outcome* outcome = nullptr);
inline const QString RecalculationCaption = QStringLiteral("Recalculating Statement Remainder Balances");

// What a statement's charges add up to now, by the creation run's rule (one query).
Currency remainderOf(Connection& c, std::int64_t statement, bool copayRemainder);

} // namespace StatementManagement
