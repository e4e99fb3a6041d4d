#pragma once

#include "FixedSession.h"
#include "PostingFixture.h"
#include "RowQueries.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "TcpQuery.h"

#include <QTemporaryDir>
#include <memory>

// A small practice for the statement tests: a session over it (user CLERK) with scripted message
// boxes and settings of its own, and charges that owe what a test names.
class StatementTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        session = std::make_unique<FixedSession>(db(), boxes, clock, settings);
        session->setUserCode(QStringLiteral("CLERK"));
    }

    // A charge whose insurance has paid what it will, leaving `owed`; `lastBilled` makes it billed
    // (first billed 30 days before). `more` sets further columns.
    std::int64_t owing(const QString& chart, std::int64_t caseNumber, double owed, QDate lastBilled = {}, Columns more = {})
    {
        const std::int64_t e = addCharge(chart, caseNumber, 100.0,
                                         {{"Insurance 1 Amount Paid", owed - 100.0}, {"Insurance 1 Paid", true}});
        if (lastBilled.isValid())
            TcpQuery::exec(db(),
                           QStringLiteral("UPDATE KVTRN SET [Date of First Statement] = ?, [Date of Last Statement] = ? "
                                          "WHERE [Entry Number] = ?"),
                           {lastBilled.addDays(-30), lastBilled, e});
        for (const auto& [column, value] : more)
            TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [%1] = ? WHERE [Entry Number] = ?").arg(QString::fromUtf8(column)),
                           {value, e});
        return e;
    }

    std::int64_t statementOf(std::int64_t entry)
    {
        return TcpQuery::scalar(db(), QStringLiteral("SELECT [Statement Number] FROM KVTRN WHERE [Entry Number] = ?"), {entry})
            .toInt();
    }
    // The KVSTA row (empty when there is none).
    RowData sta(std::int64_t n)
    {
        return RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVSTA WHERE [Statement Number] = ?"), {n}).value_or(RowData());
    }

    ScriptedMessageBoxes boxes;
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.ini"))};
    std::unique_ptr<FixedSession> session;
};
