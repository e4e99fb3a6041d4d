#pragma once

#include <QDate>
#include <QString>
#include <cstdint>

class Connection;
class RowData;

// The hand-over to the practice's event rules (rules in KVRUL, tasks in KVTSK). Claims, deposits
// and statements hand a record over after saving or deleting it; transaction entry makes a task
// for each deleted or changed line. The rule engine itself is not built: handOver() does nothing
// yet, so callers already call it where a rule could act.
namespace EventRules {

enum class Event { Saved, Deleted };

// A record of `area` ("Statement:", the claim or deposit window's area) was saved or deleted.
// `editTask`: the practice's Edit_Task option.
void handOver(Connection& c, const QString& area, const RowData& record, Event event, bool editTask);

// A work-list task made by the program itself.
struct Task {
    QString area;          // "Delete Transaction", "Edit Transaction"
    QString recordKey;     // the key of the record the task is about
    QString chart;
    QString text;          // the notes; the description is its first 60 characters
};
// Appends the task, open ("0"), assigned to and made by `user`, created and due `today`, when
// `editTask` is on and the practice has the task table; false when none was made.
bool addTask(Connection& c, bool editTask, const Task& task, const QString& user, const QDate& today);

// The task texts of transaction entry.
// "Entry: " + entry + " Procedure: " + code + " Amount: " + amount ("#,##0.00").
QString deletedLineText(std::int64_t entry, const QString& code, const QString& amountText);
// "Entry: " + entry + " Procedure " + old code + " was changed to " + new code + "  Amount " + amount.
QString changedLineText(std::int64_t entry, const QString& oldCode, const QString& newCode, const QString& amountText);
inline const QString DeleteTransactionArea = QStringLiteral("Delete Transaction");
inline const QString EditTransactionArea = QStringLiteral("Edit Transaction");

} // namespace EventRules
