/*
 * Tests record locks across processes and within one workstation. SetUp creates KVPAT with one row
 * and keeps its record number in rowid, which each test locks. The first test starts the
 * LockHolder program as a separate process holding that lock. It checks that this connection is
 * refused both by RecordLocks::acquire and by TcpTable::edit, then kills the holder and polls
 * until the lock frees. The second test shows a lock held by one LockOwner blocking another window
 * and a second connection, while a table sharing that owner may still edit.
 */
#include "DataError.h"
#include "EngineFixture.h"
#include "RecordLock.h"
#include "TcpTable.h"
#include "TestTables.h"

#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class RecordLockTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db().createTable(peopleDef());
        TcpTable t(db());
        t.setTableName(QStringLiteral("KVPAT"));
        t.open();
        t.append();
        t["Chart Number"].setValue(QStringLiteral("SMIJO000"));
        t.post();
        rowid = t.recNo();
    }
    std::int64_t rowid = 0;
};

TEST_P(RecordLockTest, AnotherProcessIsRefusedUntilTheHolderIsKilled)
{
    QProcess holder;
    // childArguments() supplies the engine, database and schema. The table and row id complete the
    // five arguments the holder requires.
    holder.start(QStringLiteral(TM_LOCKHOLDER), childArguments() << QStringLiteral("KVPAT") << QString::number(rowid));
    ASSERT_TRUE(holder.waitForReadyRead(20000)) << holder.readAllStandardError().toStdString();
    // The holder prints 'locked' only once it really has the lock, so the refusals below are not a
    // timing accident.
    ASSERT_EQ(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));

    LockOwner me{QStringLiteral("Transaction Entry")};
    EXPECT_EQ(RecordLocks::acquire(db(), QStringLiteral("KVPAT"), rowid, &me), LockResult::HeldElsewhere);
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVPAT"));
    t.open();
    try {
        t.edit();
        FAIL() << "edited a locked record";
    } catch (const DataError& e) {
        EXPECT_EQ(e.code(), DataError::RecordLocked);
        EXPECT_EQ(e.text(), QStringLiteral("The record is locked by another user."));
    }
    // A refused edit leaves the table browsing, not half in edit mode.
    EXPECT_EQ(t.state(), TcpTable::State::Browse);

    holder.kill();   // SIGKILL: no chance to unlock
    holder.waitForFinished(10000);
    bool freed = false;
    // The killed holder never unlocks, so the test retries up to 100 times, 50 ms apart (about
    // five seconds), until the lock can be taken.
    for (int i = 0; i < 100 && !freed; ++i) {
        freed = RecordLocks::acquire(db(), QStringLiteral("KVPAT"), rowid, &me) == LockResult::Acquired;
        if (!freed)
            QThread::msleep(50);
    }
    EXPECT_TRUE(freed);
    RecordLocks::release(db(), QStringLiteral("KVPAT"), rowid, &me);
}

TEST_P(RecordLockTest, WindowsOfOneWorkstationSeeWhoHoldsTheRecord)
{
    LockOwner entry{QStringLiteral("Transaction Entry")};
    {
        RecordLock patient(db(), QStringLiteral("KVPAT"), rowid, &entry);
        ASSERT_TRUE(patient.acquired());
        // The holder lookup ignores case in the table name.
        EXPECT_EQ(RecordLocks::holder(db(), QStringLiteral("kvpat"), rowid), &entry);

        TcpTable other(db());
        other.setTableName(QStringLiteral("KVPAT"));
        other.open();
        try {
            other.edit();
            FAIL();
        } catch (const DataError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("The record is in use by another window of this workstation (Transaction Entry)."));
        }
        // The holder itself may edit (its own table shares the owner), and keeps the lock afterwards.
        TcpTable mine(db());
        mine.setTableName(QStringLiteral("KVPAT"));
        mine.setLockOwner(&entry);
        mine.open();
        mine.edit();
        mine["Last Name"].setValue(QStringLiteral("Smith"));
        mine.post();
        EXPECT_EQ(RecordLocks::holder(db(), QStringLiteral("KVPAT"), rowid), &entry);

        // A second workstation is refused too.
        auto second = openAnother();
        LockOwner x{QStringLiteral("x")};
        // A second connection is refused with HeldHere.
        EXPECT_EQ(RecordLocks::acquire(*second, QStringLiteral("KVPAT"), rowid, &x), LockResult::HeldHere);
    }
    // Leaving the scope destroys the RecordLock, which releases it, so a plain table can edit
    // again below.
    EXPECT_EQ(RecordLocks::holder(db(), QStringLiteral("KVPAT"), rowid), nullptr);
    TcpTable again(db());
    again.setTableName(QStringLiteral("KVPAT"));
    again.open();
    again.edit();
    again.cancel();
}

TM_ENGINE_TEST_SUITE(RecordLockTest);

} // namespace
