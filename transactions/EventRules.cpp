/*
 * Hands saved or deleted records over to event rules, which evaluate nothing yet. Also writes
 * work-list tasks to KVTSK for deleted or edited transaction lines and builds the texts those
 * tasks carry.
 */
#include "EventRules.h"

#include "Connection.h"
#include "RowData.h"
#include "TcpTable.h"

namespace EventRules {

void handOver(Connection&, const QString&, const RowData&, Event, bool)
{
    // No rules are evaluated yet.
}

bool addTask(Connection& c, bool editTask, const Task& t, const QString& user, const QDate& today)
{
    // The Edit_Task option must be on and the task table must exist; otherwise nothing is written,
    // and false tells the caller so.
    if (!editTask || !c.hasTable(QStringLiteral("KVTSK")))
        return false;
    TcpTable task(c);
    task.setTableName(QStringLiteral("KVTSK"));
    task.open();
    task.append();
    task.setValue(QStringLiteral("Area"), t.area);
    task.setValue(QStringLiteral("Record Key"), t.recordKey);
    task.setValue(QStringLiteral("Chart Number"), t.chart);
    task.setValue(QStringLiteral("Description"), t.text.left(60));
    task.setValue(QStringLiteral("Notes"), t.text);
    task.setValue(QStringLiteral("Assigned To"), user);
    task.setValue(QStringLiteral("Status"), QStringLiteral("0"));
    task.setValue(QStringLiteral("Due Date"), today);
    task.setValue(QStringLiteral("User Code"), user);
    task.setValue(QStringLiteral("Date Created"), today);
    task.post();
    return true;
}

QString deletedLineText(std::int64_t entry, const QString& code, const QString& amountText)
{
    // Entry 12, code 99213 and amount 45.00 give "Entry: 12 Procedure: 99213 Amount: 45.00".
    return QStringLiteral("Entry: ") + QString::number(entry) + QStringLiteral(" Procedure: ") + code
           + QStringLiteral(" Amount: ") + amountText;
}

QString changedLineText(std::int64_t entry, const QString& oldCode, const QString& newCode, const QString& amountText)
{
    // Unlike the delete text, "Procedure" takes no colon and two blanks come before "Amount".
    return QStringLiteral("Entry: ") + QString::number(entry) + QStringLiteral(" Procedure ") + oldCode
           + QStringLiteral(" was changed to ") + newCode + QStringLiteral("  Amount ") + amountText;
}

} // namespace EventRules
