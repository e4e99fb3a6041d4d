// The batch-run service on both engines: each unit commits on its own, an abort stops the run
// between units, and a unit that fails is rolled back whole and reported with the engine's text.
#include "BatchRun.h"
#include "DataError.h"
#include "EngineFixture.h"
#include "TcpQuery.h"

#include <QStringList>
#include <functional>

namespace {

// A progress that records what it was told and answers false from the advance it is told to.
class Recorder : public BatchProgress
{
public:
    void start(const QString& caption, std::int64_t total) override
    {
        captions << caption;
        this->total = total;
    }
    bool advance(std::int64_t n) override
    {
        done += n;
        ++advances;
        if (onAdvance)
            onAdvance(advances);
        return advances != stopAtAdvance;
    }
    void note(const QString& text) override
    {
        notes << text;
        if (onNote)
            onNote();
    }

    QStringList captions, notes;
    std::int64_t total = -1, done = 0;
    int advances = 0;
    int stopAtAdvance = -1;
    std::function<void(int advances)> onAdvance;   // between units
    std::function<void()> onNote;
};

constexpr int Units = 5;
constexpr int LinesPerUnit = 3;

} // namespace

class BatchRunTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        TableDef def;
        def.name = QStringLiteral("KVBAT");
        def.fields = {typedField(QStringLiteral("Unit"), FieldType::Integer), typedField(QStringLiteral("Line"), FieldType::Integer)};
        def.indexes = {{QStringLiteral("PRIMARY"), QStringLiteral("Unit;Line"), true, false}};
        db().createTable(def);
    }

    void insert(Connection& c, int unit, int line)
    {
        TcpQuery::exec(c, QStringLiteral("INSERT INTO KVBAT ([Unit], [Line]) VALUES (?, ?)"), {unit, line});
    }

    // Each unit writes its lines one statement at a time; `last` may replace a unit's last write.
    BatchRun::Outcome runUnits(BatchProgress& progress, BatchRun::OnFailure onFailure, QList<int>& ran,
                               const std::function<void(int unit)>& last = {})
    {
        BatchRun run(db(), progress, onFailure);
        run.start(QStringLiteral("Writing the units"), Units);
        for (int unit = 1; unit <= Units; ++unit) {
            const bool goOn = run.unit(QStringLiteral("Unit %1").arg(unit), [&] {
                ran << unit;
                for (int line = 1; line < LinesPerUnit; ++line)
                    insert(db(), unit, line);
                if (last)
                    last(unit);
                else
                    insert(db(), unit, LinesPerUnit);
            });
            if (!goOn)
                break;
        }
        return run.outcome();
    }

    // Lines of units 1 to 5.
    QList<int> linesOf()
    {
        QList<int> perUnit(Units + 1, 0);
        std::unique_ptr<Statement> st =
            db().prepare(QStringLiteral("SELECT [Unit], COUNT(*) FROM KVBAT WHERE [Unit] > 0 GROUP BY [Unit]"));
        while (st->next())
            perUnit[int(st->value(0, FieldType::Integer).toInt())] = int(st->value(1, FieldType::Integer).toInt());
        return perUnit.mid(1);
    }
};

// The user presses Abort while unit 3 runs: unit 3 still ends whole (the abort is honoured
// between units), and unit 4 never starts.
TEST_P(BatchRunTest, AbortStopsBetweenUnitsKeepingThoseCommitted)
{
    Recorder progress;
    progress.stopAtAdvance = 3;
    QList<int> ran;
    const BatchRun::Outcome o = runUnits(progress, BatchRun::OnFailure::StopRun, ran);

    EXPECT_EQ(ran, (QList<int>{1, 2, 3}));
    EXPECT_EQ(linesOf(), (QList<int>{3, 3, 3, 0, 0}));
    EXPECT_TRUE(o.aborted);
    EXPECT_FALSE(o.complete());
    EXPECT_EQ(o.done, 3);
    EXPECT_EQ(o.failed, 0);
    EXPECT_EQ(progress.captions, QStringList{QStringLiteral("Writing the units")});
    EXPECT_EQ(progress.total, Units);
    EXPECT_EQ(db().transactionDepth(), 0);

    Recorder quiet;
    ran.clear();
    TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVBAT"));
    const BatchRun::Outcome all = runUnits(quiet, BatchRun::OnFailure::StopRun, ran);
    EXPECT_TRUE(all.complete());
    EXPECT_EQ(all.done, Units);
    EXPECT_EQ(quiet.done, Units);
    EXPECT_EQ(linesOf(), (QList<int>{3, 3, 3, 3, 3}));
}

// Unit 3 fails, after two of its lines went in: none of them is kept, the note carries the unit and
// the engine's own text, and the run stops or goes on as asked. The lock is taken by another
// workstation after unit 2 and let go once the failure is reported; PostgreSQL locks the row that
// unit 3 updates last, SQLite the whole database, so there unit 3 cannot even begin.
TEST_P(BatchRunTest, FailedUnitIsRolledBackWholeAndReportedWithTheEnginesText)
{
    std::unique_ptr<Connection> other;
    const struct {
        const char* what;
        bool locked;
        const char* engineText;   // a part of the engine's message
    } faults[] = {
        {"duplicate key", false, isPostgres() ? "duplicate key" : "UNIQUE constraint failed"},
        {"row locked by another workstation", true, isPostgres() ? "lock timeout" : "locked"},
    };
    db().execDirect(isPostgres() ? QStringLiteral("SET lock_timeout = '300ms'") : QStringLiteral("PRAGMA busy_timeout = 300"));
    for (const auto& f : faults) {
        for (const BatchRun::OnFailure onFailure : {BatchRun::OnFailure::StopRun, BatchRun::OnFailure::NextUnit}) {
            const bool goesOn = onFailure == BatchRun::OnFailure::NextUnit;
            SCOPED_TRACE(std::string(f.what) + (goesOn ? ", next unit" : ", stop"));
            TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVBAT"));
            insert(db(), 0, 1);
            Recorder progress;
            if (f.locked) {
                progress.onAdvance = [&](int advances) {
                    if (advances != 2)
                        return;
                    other = openAnother();
                    other->begin();
                    TcpQuery::exec(*other, QStringLiteral("UPDATE KVBAT SET [Line] = 1 WHERE [Unit] = 0"));
                };
                progress.onNote = [&] {
                    other->rollback();
                    other.reset();
                };
            }
            QList<int> ran;
            const BatchRun::Outcome o = runUnits(progress, onFailure, ran, [&](int unit) {
                if (unit != 3)
                    insert(db(), unit, LinesPerUnit);
                else if (f.locked)
                    TcpQuery::exec(db(), QStringLiteral("UPDATE KVBAT SET [Line] = 9 WHERE [Unit] = 0"));
                else
                    insert(db(), unit, 1);
            });

            QList<int> expectRan = goesOn ? QList<int>{1, 2, 3, 4, 5} : QList<int>{1, 2, 3};
            if (f.locked && !isPostgres())
                expectRan.removeOne(3);
            EXPECT_EQ(ran, expectRan);
            EXPECT_EQ(linesOf(), goesOn ? (QList<int>{3, 3, 0, 3, 3}) : (QList<int>{3, 3, 0, 0, 0}));
            EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT [Line] FROM KVBAT WHERE [Unit] = 0")).toInt(), 1);
            EXPECT_EQ(o.failed, 1);
            EXPECT_EQ(o.done, goesOn ? 4 : 2);
            EXPECT_FALSE(o.aborted);
            ASSERT_EQ(progress.notes.size(), 1);
            EXPECT_TRUE(progress.notes[0].startsWith(QStringLiteral("Unit 3: "))) << progress.notes[0].toStdString();
            EXPECT_TRUE(progress.notes[0].contains(QLatin1String(f.engineText), Qt::CaseInsensitive))
                << progress.notes[0].toStdString();
            EXPECT_EQ(o.lastFailure, progress.notes[0]);
            EXPECT_EQ(db().transactionDepth(), 0);
        }
    }
}

// A fault of the program itself is no failed unit: the unit is rolled back and the exception goes on.
TEST_P(BatchRunTest, OtherExceptionsRollBackAndReachTheCaller)
{
    Recorder progress;
    BatchRun run(db(), progress);
    EXPECT_THROW(run.unit(QStringLiteral("Unit 1"),
                          [&] {
                              insert(db(), 1, 1);
                              throw std::logic_error("a fault");
                          }),
                 std::logic_error);
    EXPECT_EQ(linesOf(), (QList<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(db().transactionDepth(), 0);
    EXPECT_TRUE(progress.notes.isEmpty());
}

TM_ENGINE_TEST_SUITE(BatchRunTest);
