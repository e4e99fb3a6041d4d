/*
 * Checks the printed claim form and the Print/Send flow against a small practice with ready
 * claims. The form tests read a claim with ClaimReader, lay it out with ClaimForm::pages and look
 * for data texts at box positions. The Print/Send tests drive ClaimPrintSend with a choice, a
 * silent progress and a save callback, then check which claims were billed, which files were
 * written and how the status columns changed. A run made from a preview's choice bills the
 * previewed claims only after the callback reports pages.
 */
#include "ClaimForm.h"
#include "ClaimOutputFixture.h"
#include "ClaimPrintSend.h"
#include "ClaimReader.h"
#include "BatchProgress.h"

#include "PdfRenderer.h"
#include "RowQueries.h"
#include "Settings.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Report::FormBlock;
using Report::FormElement;

// The data texts of a page (what pre-printed paper gets).
QStringList dataTexts(const FormBlock& page)
{
    QStringList texts;
    for (const FormElement& e : page.elements)
        if (e.kind == FormElement::Kind::Text && !e.background)
            texts << e.text;
    return texts;
}

// The data text whose box starts nearest to (x, y) millimetres, within 2 mm.
QString textAt(const FormBlock& page, double x, double y)
{
    // Only the top-left corner of each box is compared, within 2 mm on each axis, and the first
    // such element in page order wins; an empty string means none matched.
    for (const FormElement& e : page.elements)
        if (e.kind == FormElement::Kind::Text && !e.background && std::abs(e.rect.left() - x) < 2 && std::abs(e.rect.top() - y) < 2)
            return e.text;
    return {};
}

class ClaimFormTest : public ClaimOutputTest
{
protected:
    void SetUp() override
    {
        // PDF output measures and paints text with Qt Gui's fonts.
        if (!QGuiApplication::instance()) {
            // QGuiApplication keeps references to argc and argv, so they are static to outlive it;
            // the application is made once for the process, and later SetUp calls find it through
            // instance().
            static int argc = 1;
            static char name[] = "claim_output_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        ClaimOutputTest::SetUp();
    }
};

TEST_P(ClaimFormTest, SevenLinesMakeTwoFormsWithTheTotalOnTheLast)
{
    // The extra charges share the claim's case and carry its Claim Number, so they join its two
    // lines.
    const std::int64_t number = addReadyClaim(QStringLiteral("SMITHJA0"));
    const auto caseNumber = claim(number).integer(QStringLiteral("Case Number"));
    for (int i = 0; i < 5; ++i)   // 2 + 5 lines
        addCharge(QStringLiteral("SMITHJA0"), caseNumber, 10.0 + i,
                  {{"Claim Number", number}, {"Procedure Code", QStringLiteral("9000%1").arg(i)}, {"Date From", QDate(2026, 11, 21 + i)},
                   {"Units", 1.0}, {"Diagnosis 1", true}});
    const auto c = ClaimReader(db()).read(number, 1);
    ASSERT_TRUE(c);
    ASSERT_EQ(c->lines.size(), 7);
    // Empty options give the full form with its background and no offset, as the next test checks.
    const QList<FormBlock> pages = ClaimForm::pages(*c, {});
    ASSERT_EQ(pages.size(), 2);
    // Box 28 (total charge) and the lines of each form.
    const double box28x = 6.35 + 48.5 * 2.54, box28y = 4.2 + 56 * 25.4 / 6 + 0.6;
    EXPECT_EQ(textAt(pages[0], box28x, box28y), QStringLiteral("CONTINUED"));
    // Amounts print with a space where the decimal point would be.
    EXPECT_EQ(textAt(pages[1], box28x, box28y), QStringLiteral("217 50"));   // 125 + 32.50 + 10..14
    const QStringList first = dataTexts(pages[0]), second = dataTexts(pages[1]);
    // The first form takes six lines, 99214, 82947 and 90000 to 90003, so 90004 is the only line
    // on the second.
    EXPECT_TRUE(first.contains(QStringLiteral("99214")));
    EXPECT_TRUE(first.contains(QStringLiteral("90003")));
    EXPECT_FALSE(first.contains(QStringLiteral("90004")));
    EXPECT_TRUE(second.contains(QStringLiteral("90004")));
    EXPECT_FALSE(second.contains(QStringLiteral("99214")));
    // Both forms name the patient and the insured's ID.
    for (const QStringList& texts : {first, second}) {
        EXPECT_TRUE(texts.contains(QStringLiteral("SMITH, JANE, Q")));
        EXPECT_TRUE(texts.contains(QStringLiteral("1EG4TE5MK72")));
    }
}

TEST_P(ClaimFormTest, DataOnlyFollowsTheWorkstationOffsetAndSecondaryShowsWhatWasPaid)
{
    const std::int64_t number = addSecondaryClaim(QStringLiteral("SMITHAN0"));
    // The offset is kept in the workstation settings and savedOffset reads back the same point, so
    // data-only printing shifts by it.
    ClaimForm::saveOffset(*settings, QPointF(1.5, -0.8));
    const ClaimForm::Options dataOnly{false, ClaimForm::savedOffset(*settings)};
    EXPECT_EQ(dataOnly.offset, QPointF(1.5, -0.8));
    const auto c = ClaimReader(db()).read(number, 2);
    const QList<FormBlock> full = ClaimForm::pages(*c, {}), data = ClaimForm::pages(*c, dataOnly);
    ASSERT_EQ(full.size(), 1);
    ASSERT_EQ(data.size(), 1);
    EXPECT_TRUE(full[0].drawBackground);
    EXPECT_FALSE(data[0].drawBackground);
    EXPECT_EQ(data[0].offset, QPointF(1.5, -0.8));
    EXPECT_EQ(full[0].offset, QPointF());
    // Both variants carry the same data texts; only the background and the offset differ.
    EXPECT_EQ(dataTexts(full[0]), dataTexts(data[0]));
    // Box 29 at column 60.5 sits at x = 160.02 mm on box 28's line. The total 230.00 is the
    // charges 150 + 80; the amount paid 140.00 is the primary's payments 90 + 50, without the 40
    // written off.
    const double box29x = 6.35 + 60.5 * 2.54, box28x = 6.35 + 48.5 * 2.54, y = 4.2 + 56 * 25.4 / 6 + 0.6;
    EXPECT_EQ(textAt(full[0], box28x, y), QStringLiteral("230 00"));
    EXPECT_EQ(textAt(full[0], box29x, y), QStringLiteral("140 00"));
    // Box 9: the other insured (the primary's subscriber), box 1a the secondary's ID.
    EXPECT_TRUE(dataTexts(full[0]).contains(QStringLiteral("SMITH, ROBERT")));
    EXPECT_TRUE(dataTexts(full[0]).contains(QStringLiteral("7HT2KW9RM41")));

    // The pages as a PDF; with TOLLMARK_SHOTS set they are kept to look at.
    QTemporaryDir dir;
    // With the variable unset the PDFs go to a temporary folder removed when the test ends; mkpath
    // creates a named folder if it is missing.
    const QString shots = qEnvironmentVariable("TOLLMARK_SHOTS");
    const QString folder = shots.isEmpty() ? dir.path() : shots;
    QDir().mkpath(folder);
    for (const auto& [name, options] : {std::pair{"claim-form-full.pdf", ClaimForm::Options{}}, std::pair{"claim-form-data.pdf", dataOnly}}) {
        QString error;
        // save returns the number of pages written, one form here; its error text is printed if
        // the count differs.
        EXPECT_EQ(PdfRenderer::save(ClaimForm::document({*c}, options), QDir(folder).filePath(QString::fromLatin1(name)), &error), 1)
            << error.toStdString();
    }
}

// Print/Send from the desktop: paper makes one PDF of the billed claims' forms; electronic sends to
// the receiver chosen, which the workstation remembers with the folder.
TEST_P(ClaimFormTest, PrintSendWritesThePdfAndRemembersTheChoice)
{
    const std::int64_t paper = addReadyClaim(QStringLiteral("SMITHJA0"));
    // The second claim bills electronically, so the first run, with the choice left at its
    // defaults, bills only the paper claim.
    const std::int64_t electronic = addReadyClaim(QStringLiteral("JONESAL0"), "E");
    QTemporaryDir out;
    ClaimPrintSend logic(*session, out.path());
    // The callback gets the document and a target path and returns the pages written; here it
    // renders a real PDF.
    auto save = [](const Report::Document& d, const QString& path, QString* error) { return PdfRenderer::save(d, path, error); };
    SilentProgress quiet;
    ClaimPrintSend::Choice choice;
    choice.folder = out.path();
    ClaimBillingResult r = logic.run(choice, quiet, save);
    ASSERT_EQ(r.billed, QList<std::int64_t>{paper});
    ASSERT_EQ(r.files.size(), 1);
    // The name carries batch 1 and a date and time taken from the session's fixed clock.
    EXPECT_TRUE(r.files[0].endsWith(QStringLiteral("claims-1-20261212-093000.pdf"))) << r.files[0].toStdString();
    EXPECT_EQ(ClaimPrintSend::summary(r), QStringLiteral("Billed 1 claim in batch 1.\n") + QDir::toNativeSeparators(r.files[0]));

    choice.method = ClaimPrintSend::Method::Electronic;
    choice.receiver = QStringLiteral("clh");
    // check yields nothing when the choice can run and a message otherwise, as the estimate test
    // shows.
    ASSERT_FALSE(logic.check(choice));
    r = logic.run(choice, quiet, save);
    EXPECT_EQ(r.billed, QList<std::int64_t>{electronic});
    EXPECT_EQ(r.files.size(), 1);
    // defaults reads back what the last run remembered: the receiver as the upper-case CLH, though
    // chosen as clh, and the folder.
    const ClaimPrintSend::Choice again = logic.defaults();
    EXPECT_EQ(again.receiver, QStringLiteral("CLH"));
    EXPECT_EQ(again.folder, out.path());
}

// A preview of the paper forms bills nothing; printing it, or saving it as PDF, bills exactly the
// claims on it (not one made Ready since), and only once the pages went out.
TEST_P(ClaimFormTest, PreviewBillsNothingAndItsOutputBillsExactlyItsClaims)
{
    const std::int64_t shown = addReadyClaim(QStringLiteral("SMITHJA0"));
    const std::int64_t spoilt = addReadyClaim(QStringLiteral("JONESAL0"));
    // Clearing this case's policy number spoils the second claim, so the preview holds it back and
    // shows only the first.
    setColumn(QStringLiteral("KVCAS"), QStringLiteral("Chart Number"), QStringLiteral("JONESAL0"), QStringLiteral("Policy Number #1"), QString());
    QTemporaryDir out;
    ClaimPrintSend logic(*session, out.path());
    ClaimPrintSend::Choice choice;
    choice.folder = out.path();

    const ClaimPrintSend::PaperPreview preview = logic.preview(choice);
    EXPECT_EQ(preview.claims, QList<std::int64_t>{shown});
    ASSERT_EQ(preview.heldBack.size(), 1);
    EXPECT_EQ(preview.heldBack[0].claim, spoilt);
    EXPECT_EQ(preview.document.blocks.size(), 1);   // one form of two lines
    EXPECT_EQ(claim(shown).text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));
    // A claim made Ready after the preview must stay out of anything printed from it.
    const std::int64_t later = addReadyClaim(QStringLiteral("KINGBE00"));

    SilentProgress quiet;
    // forPreviewed ties the choice to the preview's claims, so the run bills those and not claims
    // readied since.
    ClaimPrintSend::Choice toPrinter = ClaimPrintSend::forPreviewed(choice, preview);
    toPrinter.toPrinter = true;
    ASSERT_FALSE(logic.check(toPrinter));
    // A printer that took no page: nothing is billed and the claim stays Ready To Send.
    int painted = 0;
    // A printer gets an empty path; returning 0 pages makes run report a failure and bill nothing.
    ClaimBillingResult r = logic.run(toPrinter, quiet, [&](const Report::Document&, const QString& path, QString*) {
        EXPECT_TRUE(path.isEmpty());
        return 0;
    });
    EXPECT_FALSE(r.failure.isEmpty());
    EXPECT_TRUE(r.billed.isEmpty());
    EXPECT_EQ(claim(shown).text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));

    // This time the callback reports one page, so the shown claim moves from status 1 to 2 and no
    // file is named.
    r = logic.run(toPrinter, quiet, [&](const Report::Document& d, const QString&, QString*) {
        painted = int(d.blocks.size());
        return painted;
    });
    EXPECT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
    EXPECT_EQ(r.billed, QList<std::int64_t>{shown});
    EXPECT_TRUE(r.files.isEmpty());
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(claim(shown).text(QStringLiteral("Claim Status 1")), QStringLiteral("2"));
    EXPECT_EQ(claim(later).text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));

    // Saved as PDF: the file chosen, not a new one in the folder.
    const ClaimPrintSend::PaperPreview next = logic.preview(choice);
    // A fresh preview finds only the later claim, the shown one being billed already.
    ASSERT_EQ(next.claims, QList<std::int64_t>{later});
    ClaimPrintSend::Choice toFile = ClaimPrintSend::forPreviewed(choice, next);
    // With the folder cleared and pdfFile set, the document goes to that file and no batch-named
    // file is added beside it.
    toFile.folder.clear();
    toFile.pdfFile = out.filePath(QStringLiteral("chosen.pdf"));
    ASSERT_FALSE(logic.check(toFile));
    r = logic.run(toFile, quiet, [](const Report::Document& d, const QString& path, QString* error) { return PdfRenderer::save(d, path, error); });
    EXPECT_EQ(r.billed, QList<std::int64_t>{later});
    EXPECT_EQ(r.files, QStringList{toFile.pdfFile});
    EXPECT_TRUE(QFile::exists(toFile.pdfFile));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("chosen.pdf")});
}

// Estimate claims print on the same forms from their own tables; sending them electronically is
// refused, and the regular claims are not touched.
TEST_P(ClaimFormTest, EstimateClaimsPrintFromTheirOwnTables)
{
    const std::int64_t regular = addReadyClaim(QStringLiteral("SMITHJA0"));
    // The third argument puts the claim in KVCLAE and its lines in KVTRNE instead of the regular
    // tables.
    const std::int64_t estimate = addReadyClaim(QStringLiteral("JONESAL0"), "P", true);
    QTemporaryDir out;
    ClaimPrintSend logic(*session, out.path());
    ClaimPrintSend::Choice choice;
    choice.folder = out.path();
    // With estimates set the preview takes only estimate claims, leaving the regular ready claim
    // out.
    choice.estimates = true;

    const ClaimPrintSend::PaperPreview preview = logic.preview(choice);
    ASSERT_EQ(preview.claims, QList<std::int64_t>{estimate});
    ASSERT_EQ(preview.document.blocks.size(), 1);
    EXPECT_TRUE(dataTexts(std::get<FormBlock>(preview.document.blocks[0])).contains(QStringLiteral("82947")));

    ClaimPrintSend::Choice toFile = ClaimPrintSend::forPreviewed(choice, preview);
    toFile.pdfFile = out.filePath(QStringLiteral("estimates.pdf"));
    SilentProgress quiet;
    const ClaimBillingResult r =
        logic.run(toFile, quiet, [](const Report::Document& d, const QString& path, QString* error) { return PdfRenderer::save(d, path, error); });
    EXPECT_EQ(r.billed, QList<std::int64_t>{estimate});
    // Billing writes status 2 and batch 1 to the KVCLAE row and marks both KVTRNE lines billed to
    // insured 1.
    const auto billed = RowQueries::selectOne(db(), QStringLiteral("SELECT [Claim Status 1], [Batch Number 1] FROM KVCLAE WHERE [Claim Number] = ?"),
                                              {estimate});
    ASSERT_TRUE(billed);
    EXPECT_EQ(billed->text(QStringLiteral("Claim Status 1")), QStringLiteral("2"));
    EXPECT_EQ(billed->integer(QStringLiteral("Batch Number 1")), 1);
    EXPECT_EQ(RowQueries::selectOne(db(), QStringLiteral("SELECT COUNT(*) AS n FROM KVTRNE WHERE [Billed to Insured 1] = ?"), {true})
                  ->integer(QStringLiteral("n")), 2);
    EXPECT_EQ(claim(regular).text(QStringLiteral("Claim Status 1")), QStringLiteral("1"));

    choice.method = ClaimPrintSend::Method::Electronic;
    choice.receiver = QStringLiteral("CLH");
    // An electronic choice with estimates is refused with the EstimatesOnPaper message.
    EXPECT_EQ(logic.check(choice), QString::fromLatin1(ClaimPrintSend::EstimatesOnPaper));
}

TM_ENGINE_TEST_SUITE(ClaimFormTest);

} // namespace
