// The Patient Ledger on both engines: which rows, in which order, the running balance and the total.

#include "PostingFixture.h"

#include "CsvWriter.h"
#include "FixedSession.h"
#include "GuarantorLedgerReport.h"
#include "Balances.h"
#include "PatientLedgerReport.h"
#include "ReportLayout.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "TcpQuery.h"

#include <QBuffer>

namespace {

// Sets up a session over the posting fixture's database, with a settings file in the test folder.
// Ledger tests read lines through it.
class PatientLedgerReportTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        // When the base setup has skipped the test, nothing more is built and the test body does
        // not run.
        if (IsSkipped())
            return;
        // The settings must exist before the session, because the session is constructed from
        // `*settings`.
        settings = std::make_unique<Settings>(QDir(folder()).filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<FixedSession>(db(), boxes, clock, *settings);
    }

    // Type "A" lines get code 99213 and every other type gets PAY. All lines have provider DR1.
    std::int64_t post(const QString& chart, std::int64_t caseNumber, const QString& type, const QDate& date,
                      double amount, const char* description = "")
    {
        return insert(QStringLiteral("KVTRN"), row({{"Chart Number", chart},
                                                    {"Case Number", caseNumber},
                                                    {"Transaction Type", type},
                                                    {"Procedure Code", type == u"A" ? "99213" : "PAY"},
                                                    {"Description", description},
                                                    {"Attending Provider", "DR1"},
                                                    {"Date From", date},
                                                    {"Amount", amount}}));
    }

    // Each call builds a new report and drains its cursor with the given slice, so different slice
    // sizes can be compared.
    QList<PatientLedgerReport::Line> read(const QString& chart, int slice)
    {
        PatientLedgerReport report(*session, chart);
        auto cursor = report.lines(slice);
        QList<PatientLedgerReport::Line> lines;
        PatientLedgerReport::Line line;
        while (cursor->next(line))
            lines.append(line);
        return lines;
    }

    // The session uses these scripted boxes.
    ScriptedMessageBoxes boxes;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<FixedSession> session;
};

TEST_P(PatientLedgerReportTest, LinesComeInDateOrderWithTheRunningBalanceAndTheAccountTotal)
{
    addPatient(QStringLiteral("DOEJA000"), QStringLiteral("Doe"), QStringLiteral("Jane"));
    addPatient(QStringLiteral("ROERI000"), QStringLiteral("Roe"), QStringLiteral("Richard"));
    const std::int64_t case1 = addCase(QStringLiteral("DOEJA000"));
    const std::int64_t case2 = addCase(QStringLiteral("DOEJA000"));
    const std::int64_t other = addCase(QStringLiteral("ROERI000"));
    // Posted out of date order, across two cases, with another chart's rows between them.
    const std::int64_t late = post(QStringLiteral("DOEJA000"), case2, QStringLiteral("A"), QDate(2026, 5, 1), 80.00, "Office visit");
    post(QStringLiteral("ROERI000"), other, QStringLiteral("A"), QDate(2026, 1, 1), 999.99);
    const std::int64_t first = post(QStringLiteral("DOEJA000"), case1, QStringLiteral("A"), QDate(2026, 2, 3), 125.50, "Visit, new");
    const std::int64_t sameDayA = post(QStringLiteral("DOEJA000"), case1, QStringLiteral("J"), QDate(2026, 2, 10), -20.00);
    const std::int64_t sameDayB = post(QStringLiteral("DOEJA000"), case2, QStringLiteral("S"), QDate(2026, 2, 10), -5.25);
    const std::int64_t comment = post(QStringLiteral("DOEJA000"), case1, QStringLiteral("Z"), QDate(2026, 3, 1), 0.0, "Note");

    // The chart number is given in lower case with a trailing space and still finds DOEJA000.
    // Roe's row stays out.
    const QList<PatientLedgerReport::Line> lines = read(QStringLiteral("doeja000 "), 1000);
    ASSERT_EQ(lines.size(), 5);
    const struct {
        std::int64_t entry;
        std::int64_t caseNumber;
        const char* type;
        std::int64_t amountCents;
        std::int64_t balanceCents;
    } expected[] = {
        {first, case1, "A", 12550, 12550},
        {sameDayA, case1, "J", -2000, 10550},
        {sameDayB, case2, "S", -525, 10025},
        {comment, case1, "Z", 0, 10025},
        {late, case2, "A", 8000, 18025},
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].entry, expected[i].entry);
        EXPECT_EQ(lines[i].caseNumber, expected[i].caseNumber);
        EXPECT_EQ(lines[i].type, QString::fromLatin1(expected[i].type));
        EXPECT_EQ(lines[i].amount, Currency::fromCents(expected[i].amountCents));
        EXPECT_EQ(lines[i].balance, Currency::fromCents(expected[i].balanceCents));
    }
    EXPECT_EQ(lines[0].description, QStringLiteral("Visit, new"));
    EXPECT_EQ(lines[0].provider, QStringLiteral("DR1"));
    EXPECT_EQ(lines[0].date, QDate(2026, 2, 3));
    // The balance at the end is the account total, as a plain SUM of the chart's rows has it.
    const Currency raw = TcpQuery::scalar(db(), QStringLiteral("SELECT SUM([Amount]) FROM KVTRN WHERE [Chart Number] = ?"),
                                          {QStringLiteral("DOEJA000")}).toCurrency();
    EXPECT_EQ(lines.last().balance, raw);

    // The document: a table row per line and "Account Total" under the amounts; CSV with plain values.
    const Report::Document d = PatientLedgerReport(*session, QStringLiteral("DOEJA000")).document();
    // Layout uses an approximate measure, with no real font, and everything fits on one page.
    const Report::ApproximateMeasure measure;
    const QList<Report::LaidOutPage> pages = Report::ReportLayout(d, measure).pages();
    ASSERT_EQ(pages.size(), 1);
    QStringList totals, texts;
    for (const Report::PageItem& item : pages[0].items) {
        if (item.part == Report::PageItem::Part::Total && item.kind == Report::PageItem::Kind::Text)
            totals << item.text;
        texts << item.text;
    }
    EXPECT_EQ(totals, QStringList({QStringLiteral("Account Total"), QStringLiteral("180.25")}));
    EXPECT_TRUE(texts.contains(QStringLiteral("Chart DOEJA000   Doe, Jane")));
    // On failure, every text on the page is printed, joined by bars.
    EXPECT_TRUE(texts.contains(QStringLiteral("Account Total: 180.25     Family Total: 180.25"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Procedure charge")));
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    ASSERT_TRUE(CsvWriter::write(d, csv));
    // `mid(3)` drops the three-byte byte order mark. Splitting on LF leaves the CR at the end of
    // each record.
    const QList<QByteArray> csvLines = csv.data().mid(3).split('\n');
    EXPECT_EQ(csvLines.value(0), QByteArray("Date,Case,Type,Code,Description,Provider,Amount,Balance\r"));
    // The type is written out as "Procedure charge". The description is quoted because it contains
    // a comma.
    EXPECT_EQ(csvLines.value(1), QStringLiteral("02/03/2026,%1,Procedure charge,99213,\"Visit, new\",DR1,125.50,125.50\r").arg(case1).toUtf8());
    EXPECT_EQ(csvLines.size(), 7);  // header, five lines, and the empty piece after the last break
}

TEST_P(PatientLedgerReportTest, SlicesContinueExactlyWhereTheLastOneEnded)
{
    addPatient(QStringLiteral("MANY0000"), QStringLiteral("Many"), QStringLiteral("Lines"));
    const std::int64_t c = addCase(QStringLiteral("MANY0000"));
    // Runs of the same date longer than a slice, dates out of entry order, and a line without a date.
    int cents = 0;
    // The date offset (i × 7) mod 5 cycles 0, 2, 4, 1, 3. Offsets 0, 2 and 4 get five rows each
    // and offsets 1 and 3 get four. Amounts run 1.00 to 1.22, so the total is 2300 + 253 = 2553
    // cents.
    for (int i = 0; i < 23; ++i) {
        const QDate date = QDate(2026, 1, 1).addDays((i * 7) % 5);
        post(QStringLiteral("MANY0000"), c, QStringLiteral("A"), date, (100 + i) / 100.0);
        cents += 100 + i;
    }
    // This zero-amount note has no date. It must still be listed, and it comes first.
    const std::int64_t undated = insert(QStringLiteral("KVTRN"), row({{"Chart Number", "MANY0000"}, {"Case Number", c},
                                                                       {"Transaction Type", "Z"}, {"Amount", 0.0}}));
    const QList<PatientLedgerReport::Line> whole = read(QStringLiteral("MANY0000"), 1000);
    ASSERT_EQ(whole.size(), 24);
    EXPECT_EQ(whole.first().entry, undated);
    // After the undated line, (date, entry) strictly increases, so equal dates fall back to entry
    // order.
    for (qsizetype i = 2; i < whole.size(); ++i)
        EXPECT_TRUE(whole[i - 1].date < whole[i].date || (whole[i - 1].date == whole[i].date && whole[i - 1].entry < whole[i].entry));
    EXPECT_EQ(whole.last().balance, Currency::fromCents(cents));
    // Slices of 1, 2 and 3 end inside runs of the same date, while 23 and 24 sit around the line
    // count. Each slicing must give the same entries and the same running balance, with no line
    // repeated or skipped at a slice boundary.
    for (int slice : {1, 2, 3, 23, 24}) {
        SCOPED_TRACE(slice);
        const QList<PatientLedgerReport::Line> sliced = read(QStringLiteral("MANY0000"), slice);
        ASSERT_EQ(sliced.size(), whole.size());
        for (qsizetype i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(sliced[i].entry, whole[i].entry);
            EXPECT_EQ(sliced[i].balance, whole[i].balance);
        }
    }
    // A chart without transactions, and one that does not exist.
    addPatient(QStringLiteral("EMPTY000"), QStringLiteral("Empty"), QStringLiteral("Chart"));
    EXPECT_TRUE(read(QStringLiteral("EMPTY000"), 2).isEmpty());
    // The patient lookup ignores case. An unknown chart gives no value.
    EXPECT_TRUE(PatientLedgerReport::findPatient(db(), QStringLiteral("empty000")).has_value());
    EXPECT_FALSE(PatientLedgerReport::findPatient(db(), QStringLiteral("NOBODY00")).has_value());
}

TEST_P(PatientLedgerReportTest, TheGuarantorLedgerGroupsThePatientsOfTheGuarantorsCases)
{
    addPatient(QStringLiteral("GUARD000"), QStringLiteral("Guard"), QStringLiteral("John"));
    addPatient(QStringLiteral("KIDDO000"), QStringLiteral("Kiddo"), QStringLiteral("Ann"));
    addPatient(QStringLiteral("OTHER000"), QStringLiteral("Other"), QStringLiteral("Guy"));
    const std::int64_t own = addCase(QStringLiteral("GUARD000"));
    // KIDDO000 has two cases, only one of which is guaranteed by GUARD000.
    const std::int64_t kid = addCase(QStringLiteral("KIDDO000"), {{"Guarantor", "GUARD000"}});
    const std::int64_t elsewhere = addCase(QStringLiteral("KIDDO000"), {{"Guarantor", "OTHER000"}});
    post(QStringLiteral("GUARD000"), own, QStringLiteral("A"), QDate(2026, 1, 5), 100.00);
    post(QStringLiteral("KIDDO000"), kid, QStringLiteral("A"), QDate(2026, 1, 3), 40.00);
    post(QStringLiteral("KIDDO000"), elsewhere, QStringLiteral("A"), QDate(2026, 1, 4), 999.00);
    post(QStringLiteral("KIDDO000"), kid, QStringLiteral("J"), QDate(2026, 2, 1), -10.00);

    // GUARD000 guarantees a case and is found from lower case. KIDDO000 guarantees none.
    EXPECT_TRUE(PatientLedgerReport::isGuarantor(db(), QStringLiteral("guard000")));
    EXPECT_FALSE(PatientLedgerReport::isGuarantor(db(), QStringLiteral("KIDDO000")));
    const GuarantorLedgerReport report(*session, QStringLiteral("GUARD000"));
    // The guarantor comes first, then the patients of the cases they guarantee.
    const auto patients = report.patients();
    ASSERT_EQ(patients.size(), 2);
    EXPECT_EQ(patients[0].chart, QStringLiteral("GUARD000"));
    EXPECT_EQ(patients[1].name, QStringLiteral("Kiddo, Ann"));

    const Report::Document d = report.document(1);
    const Report::ApproximateMeasure measure;
    QStringList groups, sums;
    for (const Report::LaidOutPage& page : Report::ReportLayout(d, measure).pages())
        for (const Report::PageItem& item : page.items) {
            if (item.kind != Report::PageItem::Kind::Text)
                continue;
            if (item.part == Report::PageItem::Part::GroupHeader)
                groups << item.text;
            if (item.part == Report::PageItem::Part::Subtotal || item.part == Report::PageItem::Part::Total)
                sums << item.text;
        }
    // There is one group header per patient. GUARD000 has 100.00. KIDDO000 has 40.00 - 10.00 =
    // 30.00, and the 999.00 on the case guaranteed by OTHER000 is left out. The family total is
    // 130.00.
    EXPECT_EQ(groups, QStringList({QStringLiteral("GUARD000  Guard, John"), QStringLiteral("KIDDO000  Kiddo, Ann")}));
    EXPECT_EQ(sums, QStringList({QStringLiteral("Subtotal GUARD000  Guard, John"), QStringLiteral("100.00"),
                                 QStringLiteral("Subtotal KIDDO000  Kiddo, Ann"), QStringLiteral("30.00"),
                                 QStringLiteral("Family Total"), QStringLiteral("130.00")}));
    // The balance helper's family total agrees with the report.
    EXPECT_EQ(Balances::familyTotal(db(), QStringLiteral("GUARD000")), Currency::fromCents(13000));

    // The CSV names each line's patient; balances run per patient.
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    ASSERT_TRUE(CsvWriter::write(d, csv));
    // There are five pieces: the header, GUARD000's line, KIDDO000's two lines and the empty piece
    // after the last break.
    const QList<QByteArray> lines = csv.data().mid(3).split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("Patient,Date,Case,"));
    // The patient field is quoted because the name contains a comma.
    EXPECT_TRUE(lines[2].startsWith("\"KIDDO000  Kiddo, Ann\",01/03/2026,")) << lines[2].toStdString();
    // The balance restarts per patient: 40.00 - 10.00 = 30.00, not a figure carried over from
    // GUARD000.
    EXPECT_TRUE(lines[3].endsWith(",-10.00,30.00\r")) << lines[3].toStdString();
}

// Runs every test above once for each database engine.
TM_ENGINE_TEST_SUITE(PatientLedgerReportTest);

} // namespace
