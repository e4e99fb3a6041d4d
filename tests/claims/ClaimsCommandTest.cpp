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
    // Makes the practice folder and fills it with tutorial-size data from seed 5, so every run
    // starts from the same data.
    ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
    CtlRun r = run({QStringLiteral("generate"), m_folder, QStringLiteral("--size"), QStringLiteral("tutorial"), QStringLiteral("--seed"),
                 QStringLiteral("5")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // Two charts' claims taken back, so that their charges are unbilled again.
    QString first, second;
    std::int64_t unbilled = 0, claimsBefore = 0;
    {
        auto c = open();
        // first is the lowest chart number that has claims, and second is the next one above it.
        const auto charts = TcpQuery::scalar(*c, QStringLiteral("SELECT MIN([Chart Number]) FROM KVCLA")).toString();
        first = charts;
        second = TcpQuery::scalar(*c, QStringLiteral("SELECT MIN([Chart Number]) FROM KVCLA WHERE [Chart Number] > ?"), {first}).toString();
        for (const QString& chart : {first, second}) {
            // Setting Claim Number to 0 makes the chart's transactions unbilled again, and the
            // chart's claims are then deleted.
            TcpQuery::exec(*c, QStringLiteral("UPDATE KVTRN SET [Claim Number] = 0 WHERE [Chart Number] = ?"), {chart});
            TcpQuery::exec(*c, QStringLiteral("DELETE FROM KVCLA WHERE [Chart Number] = ?"), {chart});
        }
        // Counts the first chart's unbilled transactions with a Transaction Type code sorting
        // before "H" and the primary insurance responsible. These are the ones a create run for
        // that chart is expected to place on claims.
        unbilled = TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Claim Number] = 0 AND [Transaction Type] < ? "
                                                       "AND [Chart Number] = ? AND [Insurance 1 Responsible] = ?"),
                                    {QStringLiteral("H"), first, true})
                       .toInt();
        // The count before any run, used to prove that refused runs write no claims.
        claimsBefore = TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVCLA")).toInt();
    }
    // With no such transaction, the later check of zero remaining would prove nothing.
    ASSERT_GT(unbilled, 0);

    const QString claims = QStringLiteral("claims"), create = QStringLiteral("create");
    // Each entry is an argument set that must be refused, together with a piece of the message
    // expected on stderr.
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
    // Each refusal must exit with code 2 and show its message.
    for (const auto& b : bad) {
        r = run(QStringList{claims, create, m_folder} + b.args);
        EXPECT_EQ(r.exitCode, 2) << b.message;
        EXPECT_TRUE(r.err.contains(QLatin1String(b.message))) << r.err.toStdString();
    }
    // After all the refusals, the number of claims is unchanged.
    EXPECT_EQ(TcpQuery::scalar(*open(), QStringLiteral("SELECT COUNT(*) FROM KVCLA")).toInt(), claimsBefore);

    // Only the first chart is asked for; the second stays unbilled.
    r = run({claims, create, m_folder, QStringLiteral("--charts"), first + u':' + first});
    // The range first:first covers only the first chart.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Created "))) << r.out.toStdString();
    auto c = open();
    // second lies outside the range, so it keeps no claims.
    EXPECT_EQ(TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVCLA WHERE [Chart Number] = ?"), {second}).toInt(), 0);
    // No transaction of the kind counted earlier remains unbilled for the first chart.
    EXPECT_EQ(TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE [Claim Number] = 0 AND [Transaction Type] < ? "
                                                  "AND [Chart Number] = ? AND [Insurance 1 Responsible] = ?"),
                               {QStringLiteral("H"), first, true})
                  .toInt(),
              0);
    // All of the first chart's claims were deleted above, so every claim it has now came from this
    // run, and the count in the output must match. "claim" prefixes both the singular and the
    // plural.
    const std::int64_t made = TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVCLA WHERE [Chart Number] = ?"), {first}).toInt();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Created %1 claim").arg(made))) << r.out.toStdString();
    // Drops the test's connection before the next program run.
    c.reset();

    // Run again: nothing left to place, and the practice holds together.
    r = run({claims, create, m_folder, QStringLiteral("--charts"), first + u':' + first});
    EXPECT_EQ(r.exitCode, 0);
    // A repeat run exits 0 and reports 0 claims on stdout, with the notice on stderr.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Created 0 claims"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("No new claims were created."))) << r.err.toStdString();
    // The second chart's payments still name its deleted claims; only that breach kind is expected.
    r = run({QStringLiteral("check"), m_folder});
    // Any check line naming a KV table must be the claim number breach on KVTRN.
    for (const QString& line : r.out.split(u'\n', Qt::SkipEmptyParts))
        if (line.contains(QStringLiteral(": KV")))
            EXPECT_TRUE(line.startsWith(QStringLiteral("claim number: KVTRN"))) << line.toStdString();
}

// tollmarkctl claims bill: bad arguments are refused; a paper run writes the forms of the claims
// that pass and lists the one held back (exit 1); an electronic run writes a file per receiver; a
// receiver whose program is missing stops the run before anything is billed.
TEST_P(ClaimsCommandTest, BillsReadyClaimsOnPaperAndElectronically)
{
    ASSERT_EQ(run({QStringLiteral("create"), m_folder}).exitCode, 0);
    CtlRun r = run({QStringLiteral("generate"), m_folder, QStringLiteral("--size"), QStringLiteral("tutorial"), QStringLiteral("--seed"),
                    QStringLiteral("5")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    QString spoilt;
    std::int64_t paper = 0, electronic = 0, held = 0, heldElectronic = 0;
    {
        auto c = open();
        // Claims at status code "6" are moved to "1", the status the bill runs below pick up, so
        // more claims are ready.
        TcpQuery::exec(*c, QStringLiteral("UPDATE KVCLA SET [Claim Status 1] = ? WHERE [Claim Status 1] = ?"), {QStringLiteral("1"), QStringLiteral("6")});
        // The lowest ready paper claim is the one to spoil.
        const std::int64_t first = TcpQuery::scalar(*c, QStringLiteral("SELECT MIN([Claim Number]) FROM KVCLA WHERE [Primary Billing Method] = ? AND [Claim Status 1] = ?"),
                                                    {QStringLiteral("P"), QStringLiteral("1")}).toInt();
        // One claim's case loses its policy number (a case of its own, so no other claim shares it).
        const std::int64_t caseNumber = TcpQuery::scalar(*c, QStringLiteral("SELECT [Case Number] FROM KVCLA WHERE [Claim Number] = ?"), {first}).toInt();
        TcpQuery::exec(*c, QStringLiteral("UPDATE KVCAS SET [Policy Number #1] = ? WHERE [Case Number] = ?"), {QString(), caseNumber});
        // The line of the held-back list is expected to start with this text.
        spoilt = QStringLiteral("Claim %1 (").arg(first);
        // The four counts split the ready claims by billing method and by whether they sit on the
        // spoilt case. Claims off that case are expected to be billed, and those on it held back.
        paper = TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVCLA WHERE [Primary Billing Method] = ? AND [Claim Status 1] = ? AND [Case Number] <> ?"),
                                 {QStringLiteral("P"), QStringLiteral("1"), caseNumber}).toInt();
        electronic = TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVCLA WHERE [Primary Billing Method] = ? AND [Claim Status 1] = ? AND [Case Number] <> ?"),
                                      {QStringLiteral("E"), QStringLiteral("1"), caseNumber}).toInt();
        held = TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVCLA WHERE [Primary Billing Method] = ? AND [Claim Status 1] = ? AND [Case Number] = ?"),
                                {QStringLiteral("P"), QStringLiteral("1"), caseNumber}).toInt();
        heldElectronic = TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVCLA WHERE [Primary Billing Method] = ? AND [Claim Status 1] = ? AND [Case Number] = ?"),
                                          {QStringLiteral("E"), QStringLiteral("1"), caseNumber}).toInt();
    }
    // At least one paper claim must remain billable, or the paper run checks nothing.
    ASSERT_GT(paper, 0);
    const QString out = QDir(m_dir.path()).filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QString claims = QStringLiteral("claims"), bill = QStringLiteral("bill");
    const struct {
        QStringList args;
        const char* message;
    } bad[] = {
        {{QStringLiteral("--position"), QStringLiteral("4"), QStringLiteral("--method"), QStringLiteral("paper"), QStringLiteral("--out"), out},
         "--position takes 1, 2 or 3"},
        {{QStringLiteral("--position"), QStringLiteral("1"), QStringLiteral("--method"), QStringLiteral("fax"), QStringLiteral("--out"), out},
         "--method takes paper or electronic"},
        {{QStringLiteral("--position"), QStringLiteral("1"), QStringLiteral("--method"), QStringLiteral("paper")}, "--out DIR is missing"},
    };
    for (const auto& b : bad) {
        r = run(QStringList{claims, bill, m_folder} + b.args);
        EXPECT_EQ(r.exitCode, 2) << b.message;
        EXPECT_TRUE(r.err.contains(QLatin1String(b.message))) << r.err.toStdString();
    }
    // An output folder that does not exist stops the paper run with exit 1 before anything is
    // printed.
    r = run({claims, bill, m_folder, QStringLiteral("--position"), QStringLiteral("1"), QStringLiteral("--method"), QStringLiteral("paper"),
             QStringLiteral("--out"), out + QStringLiteral("/missing"), QStringLiteral("--quiet")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("does not exist.  No claims were printed."))) << r.err.toStdString();

    r = run({claims, bill, m_folder, QStringLiteral("--position"), QStringLiteral("1"), QStringLiteral("--method"), QStringLiteral("paper"),
             QStringLiteral("--out"), out, QStringLiteral("--quiet")});
    // Exit 1 because a claim was held back, even though the other paper claims were billed.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Billed %1 claims in batch ").arg(paper))) << r.out.toStdString();
    // The plural "s" is added only when the held count is not 1, and the spoilt claim's line
    // follows the heading.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Held back %1 claim%2:\n").arg(held).arg(held == 1 ? "" : "s") + spoilt)) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Insured ID (policy number) is missing")));
    // The paper batch is written as a single PDF file.
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("*.pdf")}).size(), 1);

    // A receiver naming a program that is not in the program folder: nothing is sent.
    TcpQuery::exec(*open(), QStringLiteral("UPDATE KVECR SET [Program File] = ?"), {QStringLiteral("NOSUCHPROG")});
    // A receiver program that cannot be found stops the electronic run with exit 1 and writes no
    // .837 file.
    r = run({claims, bill, m_folder, QStringLiteral("--position"), QStringLiteral("1"), QStringLiteral("--method"), QStringLiteral("electronic"),
             QStringLiteral("--out"), out, QStringLiteral("--quiet")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("The \"Program File\" field for this Receiver needs to be specified."))) << r.err.toStdString();
    EXPECT_TRUE(QDir(out).entryList({QStringLiteral("*.837")}).isEmpty());
    // Clearing the program file lets the next electronic run go ahead.
    TcpQuery::exec(*open(), QStringLiteral("UPDATE KVECR SET [Program File] = ?"), {QString()});

    r = run({claims, bill, m_folder, QStringLiteral("--position"), QStringLiteral("1"), QStringLiteral("--method"), QStringLiteral("electronic"),
             QStringLiteral("--out"), out, QStringLiteral("--quiet")});
    // The run exits 1 only when the spoilt case also had ready electronic claims, which are then
    // held back.
    EXPECT_EQ(r.exitCode, heldElectronic > 0 ? 1 : 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Billed %1 claims in batch ").arg(electronic))) << r.out.toStdString();
    EXPECT_FALSE(QDir(out).entryList({QStringLiteral("*.837")}).isEmpty());
    // No hidden file ending in .part is left in the output folder.
    EXPECT_TRUE(QDir(out).entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden).isEmpty());
    // After both runs, only the held-back claims remain at status "1".
    EXPECT_EQ(TcpQuery::scalar(*open(), QStringLiteral("SELECT COUNT(*) FROM KVCLA WHERE [Claim Status 1] = ?"), {QStringLiteral("1")}).toInt(), held + heldElectronic);

    r = run({QStringLiteral("check"), m_folder});
    // After billing, the check must find nothing wrong in the practice.
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
}

TM_ENGINE_TEST_SUITE(ClaimsCommandTest);

} // namespace
