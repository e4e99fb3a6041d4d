#pragma once

#include "FixedSession.h"
#include "PostingFixture.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "TcpTable.h"

#include <QTemporaryDir>
#include <memory>

// A small practice for deposits on either engine: the posting tables with deposits, claims,
// carriers and addresses; a session of user CLERK; a carrier MED with its default codes, a patient
// with a case whose primary is MED, and the payment and adjustment codes of every type.
class DepositTest : public PostingTest
{
protected:
    void SetUp() override;

    std::int64_t addDeposit(Columns columns);
    RowData depositRow(std::int64_t entry);
    std::int64_t addClaim(const QString& chart, std::int64_t caseNumber, Columns more = {});
    RowData claimRow(std::int64_t claim);
    // Every breach the practice check finds, as text.
    QStringList breaches();
    // Another workstation: its own connection, message boxes and session.
    struct Workstation {
        std::unique_ptr<Connection> db;
        ScriptedMessageBoxes boxes;
        std::unique_ptr<FixedSession> session;
    };
    std::unique_ptr<Workstation> workstation();
    // A KVTRN or KVDEP row locked by another workstation's connection, as its edit window holds it
    // (until unlocked or the table goes).
    std::unique_ptr<TcpTable> holdRecord(Connection& other, const QString& table, std::int64_t entry);

    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<FixedSession> session;
    const QString chart = QStringLiteral("SMIJO000");
    std::int64_t caseNumber = 0;
};
