#include "FixedSession.h"
#include "PracticeSettings.h"
#include "SchemaTable.h"
#include "StatementFixture.h"
#include "ReportLayout.h"
#include "RowQueries.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "StatementPrint.h"
#include "TcpQuery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace StatementPrint;

class StatementPrintTest : public StatementTest
{
protected:
    void SetUp() override
    {
        StatementTest::SetUp();
        if (IsSkipped())
            return;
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

// Electronic statements: one CSV row per line, the statement's and guarantor's fields on each row;
// the file appears whole under its name or not at all, and the statements are billed "E" only
// when the update is asked for.
TEST_P(StatementPrintTest, SendsTheBatchAsOneCsvFile)
{
    std::int64_t paidBefore = 0;
    const std::int64_t first = statement("1", 0, 45.5);
    const std::int64_t second = statement("1", 0, 0.0, &paidBefore);
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVTRN SET [Date of Last Statement] = ? WHERE [Entry Number] = ?"),
                   {QDate(2026, 9, 1), paidBefore});
    addCharge(QStringLiteral("GUAR0000"), caseNumber, 20.0, {{"Statement Number", second}, {"Description", "Lab, \"fasting\""}});
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVSTA SET [Comment] = '=call' WHERE [Statement Number] = ?"), {second});
    const std::int64_t batch = 1;   // the next batch: the unbilled statements join it
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    auto lines = [&] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    };

    // A folder that does not exist: no file, nothing billed.
    SendOptions options;
    options.format = ElectronicFormat::PatientAging;
    Outcome o = sendBatch(*session, batch, dir.filePath(QStringLiteral("missing/out.csv")), options);
    EXPECT_FALSE(o.error.isEmpty());
    EXPECT_FALSE(sta(first).date(QStringLiteral("Last Billing Date")).isValid());
    EXPECT_EQ(sendBatch(*session, 99, path, options).error, noBatchMessage(99));
    EXPECT_FALSE(QFileInfo::exists(path));

    // Without the update: the file, and the statements as they were.
    options.update = false;
    o = sendBatch(*session, batch, path, options);
    ASSERT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    EXPECT_EQ(o.statements, 2);
    QStringList rows = lines();
    ASSERT_EQ(rows.size(), 3);   // the header, the first statement's charge, the second's unpaid charge
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Statement Number,Statement Format,Statement Type,Statement Date,Account Number,"
                                                  "Guarantor Name,Address 1,Address 2,Address 3,Amount Due,")))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("Patient,Line Type,Date,Code,Description,Charge,Insurance Paid,Paid/Adjusted,"
                                                "You Owe,Comment")));
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("%1,A,S,%2,GUAR0000,Cheryl Hayes,2857 Woodland Way,\"Grove City, OH 43165\",,45.50,")
                                       .arg(first)
                                       .arg(clock.today().toString(QStringLiteral("MM/dd/yyyy")))))
        << rows[1].toStdString();
    EXPECT_TRUE(rows[2].contains(QStringLiteral(",Charge,")));
    EXPECT_TRUE(rows[2].contains(QStringLiteral("\"Lab, \"\"fasting\"\"\"")));
    EXPECT_TRUE(rows[2].endsWith(QStringLiteral(",'=call"))) << rows[2].toStdString();   // kept as text
    EXPECT_FALSE(sta(first).date(QStringLiteral("Last Billing Date")).isValid());

    // With the paid lines and the update: billed electronically in the batch.
    options.update = true;
    options.excludePaidBilled = false;
    options.format = ElectronicFormat::Patient;
    o = sendBatch(*session, batch, path, options);
    ASSERT_TRUE(o.error.isEmpty()) << o.error.toStdString();
    rows = lines();
    EXPECT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[1].contains(QStringLiteral(",S,S,")));
    for (const std::int64_t n : {first, second}) {
        EXPECT_EQ(sta(n).text(QStringLiteral("Billing Method")), QStringLiteral("E"));
        EXPECT_EQ(sta(n).integer(QStringLiteral("Batch Number")), batch);
        EXPECT_EQ(sta(n).date(QStringLiteral("Last Billing Date")), clock.today());
    }
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("out.csv*")}, QDir::Files), QStringList(QStringLiteral("out.csv")));
}

// The choices of Print/Send are the user's own; check boxes are stored "0" when checked.
TEST_P(StatementPrintTest, SendOptionsAreRemembered)
{
    SendOptions o = SendOptions::load(settings);
    EXPECT_EQ(o.format, ElectronicFormat::Patient);
    EXPECT_TRUE(o.excludePaidBilled);
    EXPECT_TRUE(o.update);
    o.format = ElectronicFormat::Remainder;
    o.excludePaidBilled = false;
    o.save(settings);
    const QString key = QStringLiteral("Defaults\\Statement Print");
    EXPECT_EQ(settings.readString(key, QStringLiteral("Elect Statement Type")), QStringLiteral("2"));
    EXPECT_EQ(settings.readString(key, QStringLiteral("Exclude Paid Billed Entries")), QStringLiteral("1"));
    EXPECT_EQ(settings.readString(key, QStringLiteral("Update Statement Management")), QStringLiteral("0"));
    const SendOptions again = SendOptions::load(settings);
    EXPECT_EQ(again.format, ElectronicFormat::Remainder);
    EXPECT_FALSE(again.excludePaidBilled);
    EXPECT_EQ(formatCode(again.format), QStringLiteral("R"));
}

// The folder of electronic statements is the practice's setting, not a workstation's: unset or
// missing, nothing can be sent; set, the batch's file goes into it.
TEST_P(StatementPrintTest, ElectronicFilesGoToThePracticesFolder)
{
    QTemporaryDir dir;
    const QDateTime now(QDate(2026, 12, 12), QTime(9, 30, 5));
    QString error;
    EXPECT_TRUE(electronicPath(db(), 3, now, &error).isEmpty());   // a practice without settings at all
    EXPECT_EQ(error, NoFolderMessage);
    for (const SchemaTable& t : practiceSchema())
        if (t.def.name == QLatin1String("KVPRS"))
            db().createTable(t.def);
    const struct {
        QString folder;
        bool sends;
    } cases[] = {
        {QString(), false},
        {dir.filePath(QStringLiteral("missing")), false},
        {dir.path() + QStringLiteral("  "), true},
    };
    for (const auto& c : cases) {
        PracticeSettings::setValue(db(), PracticeSettings::ElectronicStatementFolder, c.folder);
        error.clear();
        const QString path = electronicPath(db(), 3, now, &error);
        EXPECT_EQ(path.isEmpty(), !c.sends) << c.folder.toStdString();
        EXPECT_EQ(error.isEmpty(), c.sends);
        if (c.sends)
            EXPECT_EQ(path, QDir(dir.path()).filePath(electronicFileName(3, now)));
    }
}

// The tear-off slip sits at the foot of the statement's last page, where it is torn off; when the
// lines leave no room for it there, it goes to the foot of a page of its own. A statement of more
// than one page carries its continuation notes.
TEST_P(StatementPrintTest, SlipSitsAtThePageFootOrOnAPageOfItsOwn)
{
    const QString slipText = QStringLiteral("Please detach and return this portion with your payment.");
    struct Case {
        int charges;
        int pages;
        bool slipAlone;   // on a page without lines of the statement
    };
    for (const Case& k : {Case{1, 1, false}, Case{12, 1, false}, Case{24, 2, true}, Case{45, 2, false}}) {
        SCOPED_TRACE(k.charges);
        const std::int64_t n = statement("1", 0, 10.0);
        for (int i = 1; i < k.charges; ++i)
            addCharge(QStringLiteral("GUAR0000"), caseNumber, 10.0, {{"Statement Number", n}, {"Description", "Office visit"}});
        const Report::Document d = document(*session, {n}, clock.today());
        Report::ApproximateMeasure measure;
        const QList<Report::LaidOutPage> pages = Report::ReportLayout(d, measure).pages();
        EXPECT_EQ(pages.size(), k.pages);
        const Report::LaidOutPage& last = pages.back();
        const QRectF content = d.page.contentRect();
        double slipTop = -1;
        bool rowsOnLast = false;
        for (const Report::PageItem& item : last.items) {
            if (item.text == slipText)
                slipTop = item.rect.top();
            rowsOnLast = rowsOnLast || item.part == Report::PageItem::Part::Row;
        }
        ASSERT_GE(slipTop, 0) << "no slip on the last page";
        // The slip's caption is a few millimetres into its block, which ends at the content's foot.
        EXPECT_NEAR(slipTop, content.bottom() - 52 + 5, 1.0);
        EXPECT_EQ(!rowsOnLast, k.slipAlone);
        // Every page the statement runs off says so at its foot, below everything else on it; the
        // next page names the statement first. The last page has neither foot nor a next.
        const QString head = continuedHead(n, QStringLiteral("GUAR0000"), QStringLiteral("Cheryl Hayes"));
        for (int p = 0; p < pages.size(); ++p) {
            const bool runsOn = p + 1 < pages.size();
            double foot = -1, lowest = 0;
            for (const Report::PageItem& item : pages[p].items) {
                if (item.text == ContinuedFoot)
                    foot = item.rect.top();
                else
                    lowest = std::max(lowest, item.kind == Report::PageItem::Kind::Line ? item.rect.top() : item.rect.bottom());
            }
            EXPECT_EQ(foot >= 0, runsOn) << "page " << p + 1;
            if (runsOn)
                EXPECT_GE(foot, lowest) << "page " << p + 1;
            const bool named = !pages[p].items.isEmpty() && pages[p].items.front().text == head;
            EXPECT_EQ(named, p > 0) << "page " << p + 1;
        }
        TcpQuery::exec(db(), QStringLiteral("DELETE FROM KVTRN"));
    }
}

TM_ENGINE_TEST_SUITE(StatementPrintTest);

} // namespace
