#include "FixedSession.h"
#include "PostingFixture.h"
#include "RowQueries.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "StatementPrint.h"
#include "TcpQuery.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace StatementPrint;

class StatementPrintTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        session = std::make_unique<FixedSession>(db(), boxes, clock, settings);
        addPatient(QStringLiteral("GUAR0000"), QStringLiteral("Hayes"), QStringLiteral("Cheryl"),
                   {{"Street 1", "2857 Woodland Way"}, {"City", "Grove City"}, {"State", "OH"}, {"Zip Code", "43165"}});
        caseNumber = addCase(QStringLiteral("GUAR0000"));
    }

    // A statement as a creation run leaves it, with one charge owing `owed`.
    std::int64_t statement(const char* status, int batch, double owed, std::int64_t* charge = nullptr)
    {
        const std::int64_t n = insert(QStringLiteral("KVSTA"), row({{"Chart Number", "GUAR0000"},
                                                                    {"Statement Type", "S"},
                                                                    {"Status", status},
                                                                    {"Batch Number", batch},
                                                                    {"Submission Count", 0}}));
        const std::int64_t e = addCharge(QStringLiteral("GUAR0000"), caseNumber, 100.0,
                                         {{"Statement Number", n}, {"Insurance 1 Amount Paid", owed - 100.0},
                                          {"Insurance 1 Paid", true}, {"Description", "Office visit"}});
        if (charge)
            *charge = e;
        return n;
    }
    RowData sta(std::int64_t n)
    {
        return RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVSTA WHERE [Statement Number] = ?"), {n}).value_or(RowData());
    }

    ScriptedMessageBoxes boxes;
    QTemporaryDir dir;
    Settings settings{dir.filePath(QStringLiteral("settings.ini"))};
    std::unique_ptr<FixedSession> session;
    std::int64_t caseNumber = 0;
};

TEST_P(StatementPrintTest, BillingUpdateOverThreePrintings)
{
    std::int64_t charge = 0;
    const std::int64_t open = statement("1", 0, 30.0, &charge);
    const std::int64_t done = statement("4", 5, 0.0);
    PracticeOptions o;
    o.set(QStringLiteral("Use Cycle Billing"), true);
    o.set(QStringLiteral("Cycle Billing Days"), 30);
    session->setOptions(o);

    const QDate d1(2026, 10, 1), d2(2026, 11, 1), d3(2026, 12, 1);
    billingUpdate(*session, {open, done}, d1, 7);
    RowData s = sta(open);
    EXPECT_EQ(s.text(QStringLiteral("Status")), QStringLiteral("2"));
    EXPECT_EQ(s.integer(QStringLiteral("Batch Number")), 7);   // was 0
    EXPECT_EQ(s.integer(QStringLiteral("Submission Count")), 1);
    EXPECT_EQ(s.text(QStringLiteral("Billing Method")), QStringLiteral("P"));
    EXPECT_EQ(s.date(QStringLiteral("Initial Billing Date")), d1);
    EXPECT_FALSE(s.date(QStringLiteral("Second Billing Date")).isValid());
    EXPECT_EQ(s.date(QStringLiteral("Last Billing Date")), d1);
    EXPECT_EQ(s.date(QStringLiteral("Next Statement Date")), d1.addDays(30));
    const RowData d = sta(done);
    EXPECT_EQ(d.text(QStringLiteral("Status")), QStringLiteral("4"));   // Done stays Done
    EXPECT_EQ(d.integer(QStringLiteral("Batch Number")), 5);            // a batch is kept

    billingUpdate(*session, {open}, d2, 8);
    billingUpdate(*session, {open}, d3, 9, QStringLiteral("E"));
    s = sta(open);
    EXPECT_EQ(s.date(QStringLiteral("Initial Billing Date")), d1);
    EXPECT_EQ(s.date(QStringLiteral("Second Billing Date")), d2);
    EXPECT_EQ(s.date(QStringLiteral("Last Billing Date")), d3);
    EXPECT_EQ(s.integer(QStringLiteral("Submission Count")), 3);
    EXPECT_EQ(s.integer(QStringLiteral("Batch Number")), 7);
    EXPECT_EQ(s.text(QStringLiteral("Billing Method")), QStringLiteral("E"));
    const RowData t = transaction(charge);
    EXPECT_EQ(t.date(QStringLiteral("Date of First Statement")), d1);
    EXPECT_EQ(t.date(QStringLiteral("Date of Second Statement")), d2);
    EXPECT_EQ(t.date(QStringLiteral("Date of Last Statement")), d3);
}

TEST_P(StatementPrintTest, PrintsTheBatchOrChangesNothing)
{
    const std::int64_t billedBefore = statement("2", 3, 30.0);
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Last Billing Date] = ? WHERE [Statement Number] = ?"),
                   {QDate(2026, 9, 1), billedBefore});
    const std::int64_t unbilled = statement("1", 0, 45.5);
    const std::int64_t otherBatch = statement("2", 2, 12.0);
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Last Billing Date] = ? WHERE [Statement Number] = ?"),
                   {QDate(2026, 9, 1), otherBatch});
    EXPECT_EQ(statementsOfBatch(db(), 3), QList<std::int64_t>({billedBefore, unbilled}));

    // No such batch, or a file that cannot be written: nothing is marked.
    int writes = 0;
    Outcome o = printBatch(*session, 17, [&](const Report::Document&, QString*) { return ++writes; });
    EXPECT_EQ(o.error, noBatchMessage(17));
    EXPECT_EQ(writes, 0);
    o = printBatch(*session, 3, [&](const Report::Document&, QString* error) {
        *error = QStringLiteral("disk full");
        return -1;
    });
    EXPECT_EQ(o.error, QStringLiteral("disk full"));
    EXPECT_FALSE(sta(unbilled).date(QStringLiteral("Last Billing Date")).isValid());
    EXPECT_EQ(sta(billedBefore).integer(QStringLiteral("Submission Count")), 0);

    // Printed: the document holds each statement's figures, and the statements are marked.
    QStringList texts;
    o = printBatch(*session, 3, [&](const Report::Document& d, QString*) {
        for (const Report::Block& b : d.blocks)
            if (const auto* f = std::get_if<Report::FormBlock>(&b))
                for (const Report::FormElement& e : f->elements)
                    texts << e.text;
        return 2;
    });
    EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(o.statements, 2);
    for (const char* expected : {"Cheryl Hayes", "2857 Woodland Way", "Grove City, OH 43165", "45.50", "30.00", "GUAR0000",
                                 "Past Due 90 Days", "Please detach and return this portion with your payment."})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    EXPECT_TRUE(texts.contains(QString::number(unbilled)));
    EXPECT_EQ(sta(unbilled).integer(QStringLiteral("Batch Number")), 3);
    EXPECT_EQ(sta(unbilled).date(QStringLiteral("Last Billing Date")), clock.today());
    EXPECT_EQ(sta(billedBefore).integer(QStringLiteral("Submission Count")), 1);
    EXPECT_EQ(sta(otherBatch).integer(QStringLiteral("Submission Count")), 0);
    // The next batch number is there to be printed, but nothing is left to print in it.
    o = printBatch(*session, 4, [&](const Report::Document&, QString*) { return ++writes; });
    EXPECT_EQ(o.error, nothingToPrintMessage(4));
    EXPECT_EQ(writes, 0);
}

TM_ENGINE_TEST_SUITE(StatementPrintTest);

} // namespace
