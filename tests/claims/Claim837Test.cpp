/*
 * Tests the 837 claim output: billing claims through ClaimBilling with a Claim837::Writer, then
 * comparing the written file segment by segment with files kept in the test data. Control numbers
 * come from each receiver and continue across runs. Refused output bills nothing and leaves the
 * output folder empty. A claim that is staged and dropped does not reach the file. Claim837::read
 * must find envelopes whose counts or control numbers do not agree. Separate tests check how
 * ReceiverProgram resolves program names and builds its arguments.
 */
#include "Claim837.h"
#include "ClaimBilling.h"
#include "ClaimOutputFixture.h"
#include "ClaimReader.h"
#include "ReceiverProgram.h"

#include "BatchProgress.h"
#include "RowQueries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened. expectSameSegments asserts that its
// expected file is not empty.
QByteArray slurp(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The expected files were checked by hand against the implementation guide; the clock of the
// tests is pinned, so only the control numbers vary, and they are the receiver's next ones.
void expectSameSegments(const QByteArray& actual, const QString& expectedFile)
{
    const QByteArray expected = slurp(QStringLiteral(TM_TEST_DATA "/claims/") + expectedFile);
    ASSERT_FALSE(expected.isEmpty()) << expectedFile.toStdString();
    // Both files are parsed into segments, so the comparison does not depend on line breaks
    // between segments.
    const QList<QStringList> a = Claim837::read(actual).segments, e = Claim837::read(expected).segments;
    for (int i = 0; i < std::min(a.size(), e.size()); ++i)
        EXPECT_EQ(a[i].join(u'*').toStdString(), e[i].join(u'*').toStdString()) << "segment " << i + 1;
    EXPECT_EQ(a.size(), e.size());
}

class Claim837Test : public ClaimOutputTest
{
protected:
    // Bills claims at the given position with "E" and one receiver, through a quiet progress, and
    // writes the files into the given folder.
    ClaimBillingResult bill(int position, const QString& folder, const QString& receiver = QStringLiteral("CLH"))
    {
        Claim837::Writer writer(db(), folder, {receiver});
        SilentProgress quiet;
        return ClaimBilling(*session).run({position, QStringLiteral("E"), receiver, {}}, writer, quiet);
    }
    QTemporaryDir out;
};

TEST_P(Claim837Test, PrimaryClaimFile)
{
    const std::int64_t number = addReadyClaim(QStringLiteral("SMITHJA0"), "E");
    ASSERT_EQ(number, 1);
    const ClaimBillingResult result = bill(1, out.path());
    ASSERT_TRUE(result.failure.isEmpty()) << result.failure.toStdString();
    ASSERT_EQ(result.files.size(), 1);
    // The file name holds the receiver code, the pinned date and the receiver's next control
    // number.
    EXPECT_EQ(QFileInfo(result.files[0]).fileName(), QStringLiteral("CLH_20261212_000000042.837"));
    const QByteArray text = slurp(result.files[0]);
    expectSameSegments(text, QStringLiteral("primary.837"));
    const Claim837::Reading back = Claim837::read(text);
    EXPECT_TRUE(back.problems.isEmpty()) << back.problems.join(u'\n').toStdString();
    EXPECT_EQ(back.claims, 1);
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // Billing moved the claim's first status from ready to "2".
    EXPECT_EQ(claim(number).text(QStringLiteral("Claim Status 1")), QStringLiteral("2"));
}

TEST_P(Claim837Test, SecondaryClaimFileWithTheEarlierPayer)
{
    addSecondaryClaim(QStringLiteral("SMITHAN0"));
    const ClaimBillingResult result = bill(2, out.path());
    // No claim may be held back, and the reasons are printed if one is.
    ASSERT_TRUE(result.heldBack.isEmpty()) << ClaimBilling::heldBackText(result.heldBack).toStdString();
    ASSERT_EQ(result.files.size(), 1);
    const QByteArray text = slurp(result.files[0]);
    expectSameSegments(text, QStringLiteral("secondary.837"));
    EXPECT_TRUE(Claim837::read(text).problems.isEmpty());
}

TEST_P(Claim837Test, ControlNumbersIncreasePerReceiverAndRun)
{
    // A second receiver whose stored submission number is 500.
    insert(QStringLiteral("KVECR"), row({{"Code", "OTH"}, {"Name", "Other"}, {"Submitter ID 1", "S1"}, {"Submitter ID 2", "R2"},
                                         {"Unique_Submission_Number", 500}, {"GroupPractice", false}}));
    const std::int64_t first = addReadyClaim(QStringLiteral("SMITHJA0"), "E");
    const std::int64_t second = addReadyClaim(QStringLiteral("JONESAL0"), "E");
    // The second claim is moved to OTH, so the run writes one file per receiver.
    setColumn(QStringLiteral("KVCLA"), QStringLiteral("Claim Number"), second, QStringLiteral("EMC Receiver 1"), QStringLiteral("OTH"));
    Claim837::Writer writer(db(), out.path(), {QStringLiteral("CLH"), QStringLiteral("OTH")});
    SilentProgress quiet;
    // No receiver is given, so the run bills claims for both receivers the writer was given.
    const ClaimBillingResult result = ClaimBilling(*session).run({1, QStringLiteral("E"), {}, {}}, writer, quiet);
    ASSERT_EQ(result.files.size(), 2);
    QStringList controls;
    for (const QString& f : result.files) {
        const Claim837::Reading r = Claim837::read(slurp(f));
        EXPECT_TRUE(r.problems.isEmpty());
        EXPECT_EQ(r.claims, 1);
        // The first segment's thirteenth element is the interchange control number.
        controls << r.segments.first().value(13);
    }
    // CLH continues its own sequence, while OTH goes from its stored 500 to 501.
    EXPECT_EQ(controls, (QStringList{QStringLiteral("000000042"), QStringLiteral("000000501")}));
    // The next run of the receiver goes on from there, even after a run that wrote nothing.
    setColumn(QStringLiteral("KVCLA"), QStringLiteral("Claim Number"), first, QStringLiteral("Claim Status 1"), QStringLiteral("1"));
    EXPECT_TRUE(bill(1, QStringLiteral("/nonexistent/folder")).billed.isEmpty());
    const ClaimBillingResult again = bill(1, out.path());
    ASSERT_EQ(again.files.size(), 1);
    // The run into the missing folder took no number: CLH's next file is 43, directly after 42.
    EXPECT_EQ(Claim837::read(slurp(again.files[0])).segments.first().value(13), QStringLiteral("000000043"));
}

TEST_P(Claim837Test, BadOutputBillsNothingAndLeavesNoFile)
{
    insert(QStringLiteral("KVECR"), row({{"Code", "NOID"}, {"Name", "No IDs"}, {"GroupPractice", false}}));
    QTemporaryDir locked;
    // The folder can be read and entered but not written.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
    // A process that can still write there (for example one running as root) skips the unwritable
    // case.
    const bool rootIgnoresModes = QFileInfo(locked.path()).isWritable();
    struct Case {
        const char* what;
        QString folder, receiver, message;
    };
    const QList<Case> cases = {
        {"receiver without submitter IDs", out.path(), QStringLiteral("NOID"),
         QStringLiteral("Receiver NOID has no submitter IDs (Submitter ID 1 and 2).  No claims were sent.")},
        {"missing folder", out.path() + QStringLiteral("/missing"), QStringLiteral("CLH"),
         QStringLiteral("The output folder %1/missing does not exist.  No claims were sent.").arg(out.path())},
        {"unwritable folder", locked.path(), QStringLiteral("CLH"), QString()},
    };
    const std::int64_t number = addReadyClaim(QStringLiteral("SMITHJA0"), "E");
    // Clears the claim's receiver before the cases. Each case then sets its own.
    setColumn(QStringLiteral("KVCLA"), QStringLiteral("Claim Number"), number, QStringLiteral("EMC Receiver 1"), QString());
    for (const Case& k : cases) {
        if (k.folder == locked.path() && rootIgnoresModes)
            continue;
        setColumn(QStringLiteral("KVCLA"), QStringLiteral("Claim Number"), number, QStringLiteral("EMC Receiver 1"), k.receiver);
        const ClaimBillingResult result = bill(1, k.folder, k.receiver);
        if (k.message.isEmpty())
            EXPECT_TRUE(result.failure.startsWith(QStringLiteral("Cannot write in the output folder"))) << result.failure.toStdString();
        else
            EXPECT_EQ(result.failure, k.message) << k.what;
        EXPECT_TRUE(result.billed.isEmpty()) << k.what;
        // The claim stays ready, and out stays empty even for the cases that wrote somewhere else.
        EXPECT_EQ(claim(number).text(QStringLiteral("Claim Status 1")), QStringLiteral("1")) << k.what;
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << k.what;
    }
    // Write permission is restored so the temporary folder can be removed.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A claim staged and then dropped (its billing did not commit) leaves no trace in the file.
TEST_P(Claim837Test, DroppedClaimLeavesTheFileWhole)
{
    addReadyClaim(QStringLiteral("SMITHJA0"), "E");
    addReadyClaim(QStringLiteral("JONESAL0"), "E");
    ClaimReader reader(db());
    Claim837::Writer writer(db(), out.path(), {QStringLiteral("CLH")});
    // The writer is driven directly: open, then stage each claim and keep or drop it, then finish.
    writer.open({1, 3, clock.now()});
    writer.stage(*reader.read(1, 1));
    writer.keep();
    writer.stage(*reader.read(2, 1));
    // The second claim is dropped, as if its billing had not committed, so the file must hold one
    // claim.
    writer.drop();
    const QStringList files = writer.finish();
    ASSERT_EQ(files.size(), 1);
    QByteArray text = slurp(files[0]);
    const Claim837::Reading r = Claim837::read(text);
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join(u'\n').toStdString();
    EXPECT_EQ(r.claims, 1);
    // Outside the billing run, one BHT element differs from primary.837. It is rewritten so every
    // other segment must match.
    expectSameSegments(text.replace("BHT*0019*00*3-42", "BHT*0019*00*1-42"), QStringLiteral("primary.837"));
}

TEST(Claim837Read, FindsEnvelopesThatDoNotAdd)
{
    const QByteArray good = slurp(QStringLiteral(TM_TEST_DATA "/claims/primary.837"));
    ASSERT_TRUE(Claim837::read(good).problems.isEmpty());
    // Each pair spoils one envelope's count or control number, so the closing segment no longer
    // agrees with the segments it closes.
    const std::pair<QByteArray, QByteArray> spoils[] = {
        {"SE*28*", "SE*27*"},                     // segment count off
        {"GE*1*42~", "GE*2*42~"},                // set count off
        {"GE*1*42~", "GE*1*43~"},                // group control differs
        {"IEA*1*000000042~", "IEA*1*000000041~"},
        {"IEA*1*", "IEA*3*"},
    };
    for (const auto& [from, to] : spoils) {
        QByteArray bad = good;
        // Only the first occurrence is replaced. ASSERT stops if the text to spoil is not in the
        // file.
        const qsizetype at = bad.indexOf(from);
        ASSERT_GE(at, 0) << from.toStdString();
        bad.replace(at, from.size(), to);
        EXPECT_FALSE(Claim837::read(bad).problems.isEmpty()) << to.toStdString();
    }
}

TEST(ReceiverProgram, ResolvesOnlyProgramsOfTheProgramFolder)
{
    QTemporaryDir dir;
    auto make = [&](const QString& name, bool executable) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
    };
    // Two executables and one plain text file in the program folder.
    make(QStringLiteral("SENDCLM.EXE"), true);
    make(QStringLiteral("upload"), true);
    make(QStringLiteral("notes.txt"), false);
    const std::pair<const char*, const char*> cases[] = {
        {"SENDCLM", "SENDCLM.EXE"}, {"SENDCLM.EXE", "SENDCLM.EXE"}, {"upload", "upload"}, {"notes.txt", ""},
        {"missing", ""}, {"", ""}, {"../upload", ""}, {"/bin/sh", ""},
    };
    for (const auto& [name, found] : cases) {
        const QString resolved = ReceiverProgram::resolve(dir.path(), QString::fromLatin1(name));
        EXPECT_EQ(resolved.isEmpty() ? QString() : QFileInfo(resolved).fileName(), QString::fromLatin1(found)) << name;
    }
    // The arguments are the practice folder, the receiver and the file. With true as the third
    // argument, the third argument becomes PRE*TREAT.
    EXPECT_EQ(ReceiverProgram::arguments(QStringLiteral("/data/p1"), QStringLiteral("CLH"), false, QStringLiteral("/out/a.837")),
              (QStringList{QStringLiteral("/data/p1"), QStringLiteral("CLH"), QStringLiteral("/out/a.837")}));
    EXPECT_EQ(ReceiverProgram::arguments(QStringLiteral("/d"), QStringLiteral("CLH"), true, QStringLiteral("f"))[2], QStringLiteral("PRE*TREAT"));
}

// Instantiates the claim tests for each engine.
TM_ENGINE_TEST_SUITE(Claim837Test);

} // namespace
