// tollmarkctl claims create, run as a program on either engine: bad input is refused with the
// dialog's messages and writes nothing; a run places the unbilled charges of the charts asked for
// on claims and leaves a practice the check finds whole.

#include "CtlPracticeTest.h"
#include "EngineFixture.h"

#include "Connection.h"
#include "DataConnector.h"
#include "DataError.h"
#include "TcpQuery.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <atomic>
#include <unistd.h>

namespace {

class ClaimsCommandTest : public CtlPracticeTest
{
protected:
    ClaimsCommandTest() : CtlPracticeTest("claims") {}
};

TEST_P(ClaimsCommandTest, RefusesBadInputAndCreatesTheClaimsAskedFor)
{
    ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
    CtlRun r = run({QStringLiteral("generate"), m_folder, QStringLiteral("--size"), QStringLiteral("tutorial"), QStringLiteral("--seed"),
                 QStringLiteral("5")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Two charts' claims taken back, so that their charges are unbilled again.
    QString first, second;
    std::int64_t unbilled = 0, claimsBefore = 0;
    {
        auto c = open();
        const auto charts = TcpQuery::scalar(*c, QStringLiteral("SELECT MIN([Chart Number]) FROM KVCLA")).toString();
        first = charts;
        second = TcpQuery::scalar(*c, QStringLiteral("SELECT MIN([Chart Number]) FROM KVCLA WHERE [Chart Number] > ?"), {first}).toString();
        for (const QString& chart : {first, second}) {
            TcpQuery::exec(*c, QStringLiteral("UPDATE KVTRN SET [Claim Number] = 0 WHERE [Chart Number] = ?"), {chart});
            TcpQuery::exec(*c, QStringLiteral("DELETE FROM KVCLA WHERE [Chart Number] = ?"), {chart});
        }
        unbilled = TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Claim Number] = 0 AND [Transaction Type] < ? "
                                                       "AND [Chart Number] = ? AND [Insurance 1 Responsible] = ?"),
                                    {QStringLiteral("H"), first, true})
                       .toInt();
        claimsBefore = TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVCLA")).toInt();
    }
    ASSERT_GT(unbilled, 0);

    const QString claims = QStringLiteral("claims"), create = QStringLiteral("create");
    const struct {
        QStringList args;
        const char* message;
    } bad[] = {
        {{QStringLiteral("--from-date"), QStringLiteral("2026-05-02"), QStringLiteral("--to-date"), QStringLiteral("2026-05-01")},
         "A date entered is not correct."},
        {{QStringLiteral("--charts"), QStringLiteral("ZZZ:AAA")}, "The TO Chart Number is not correct."},
        {{QStringLiteral("--carriers"), QStringLiteral("MED,ABCDEF")}, "Each insurance code must be 5 (or less) characters."},
        {{QStringLiteral("--min"), QStringLiteral("lots")}, "The minimum claim amount must be a number"},
        {{QStringLiteral("--from-date"), QStringLiteral("yesterday")}, "is not a date"},
    };
    for (const auto& b : bad) {
        r = run(QStringList{claims, create, m_folder} + b.args);
        EXPECT_EQ(r.exitCode, 2) << b.message;
        EXPECT_TRUE(r.err.contains(QLatin1String(b.message))) << r.err.toStdString();
    }
    EXPECT_EQ(TcpQuery::scalar(*open(), QStringLiteral("SELECT COUNT(*) FROM KVCLA")).toInt(), claimsBefore);

    // Only the first chart is asked for; the second stays unbilled.
    r = run({claims, create, m_folder, QStringLiteral("--charts"), first + u':' + first});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Created "))) << r.out.toStdString();
    auto c = open();
    EXPECT_EQ(TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVCLA WHERE [Chart Number] = ?"), {second}).toInt(), 0);
    EXPECT_EQ(TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Claim Number] = 0 AND [Transaction Type] < ? "
                                                  "AND [Chart Number] = ? AND [Insurance 1 Responsible] = ?"),
                               {QStringLiteral("H"), first, true})
                  .toInt(),
              0);
    const std::int64_t made = TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVCLA WHERE [Chart Number] = ?"), {first}).toInt();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Created %1 claim").arg(made))) << r.out.toStdString();
    c.reset();

    // Run again: nothing left to place, and the practice holds together.
    r = run({claims, create, m_folder, QStringLiteral("--charts"), first + u':' + first});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Created 0 claims"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("No new claims were created."))) << r.err.toStdString();
    // The second chart's payments still name its deleted claims; only that breach kind is expected.
    r = run({QStringLiteral("check"), m_folder});
    for (const QString& line : r.out.split(u'\n', Qt::SkipEmptyParts))
        if (line.contains(QStringLiteral(": KV")))
            EXPECT_TRUE(line.startsWith(QStringLiteral("claim number: KVTRN"))) << line.toStdString();
}

TM_ENGINE_TEST_SUITE(ClaimsCommandTest);

} // namespace
