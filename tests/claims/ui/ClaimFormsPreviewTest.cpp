// Print/Send and Reprint on paper, offscreen, on each engine: the forms open in the report preview
// and nothing is billed until they go out; Print through a chosen printer (a PDF file here) or Save
// as PDF bills exactly the previewed claims once, and a printer not chosen bills nothing.

#include "ClaimOutputFixture.h"
#include "ClaimPrintSend.h"
#include "GuiApplication.h"
#include "PagePainter.h"
#include "ReportPrinter.h"
#include "TformClaimPrint.h"
#include "TformReportPreview.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The print dialog's choice, made beforehand: a printer writing a PDF file, or none.
class FilePrinter final : public ReportPrinter
{
public:
    FilePrinter(QString path, bool chosen) : m_path(std::move(path)), m_chosen(chosen) {}
    QPagedPaintDevice* begin(const Report::Document& document) override
    {
        ++begun;
        if (!m_chosen)
            return nullptr;
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(m_path);
        m_printer->setFullPage(true);
        Report::applyPageSetup(*m_printer, document.page);
        return m_printer.get();
    }
    void end() override { m_printer.reset(); }
    int begun = 0;

private:
    QString m_path;
    bool m_chosen;
    std::unique_ptr<QPrinter> m_printer;
};

class ClaimFormsPreviewTest : public ClaimOutputTest
{
protected:
    static void SetUpTestSuite() { ensureGuiApplication(); }
};

TEST_P(ClaimFormsPreviewTest, FormsAreBilledWhenTheyGoOutNotWhenPreviewed)
{
    const std::int64_t first = addReadyClaim(QStringLiteral("SMITHJA0"));
    const std::int64_t second = addReadyClaim(QStringLiteral("JONESAL0"));
    QTemporaryDir out;
    ClaimPrintSend logic(*session, out.path());
    ClaimPrintSend::Choice choice = logic.defaults();
    choice.folder = out.path();
    int billings = 0;
    const auto status = [&](std::int64_t n) { return claim(n).text(QStringLiteral("Claim Status 1")); };

    std::unique_ptr<QWidget> window(outputClaims(*session, nullptr, logic, choice, [&] { ++billings; }));
    auto* preview = qobject_cast<TformReportPreview*>(window.get());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->pageCount(), 2);
    EXPECT_TRUE(preview->hasProducer());
    saveShot(*preview, QStringLiteral("TformClaimFormsPreview"));
    EXPECT_EQ(status(first), QStringLiteral("1"));
    // Made Ready after the preview opened: not on these forms, so not billed by them.
    const std::int64_t later = addReadyClaim(QStringLiteral("KINGBE00"));

    const QString printed = out.filePath(QStringLiteral("printer.pdf"));
    auto* declined = new FilePrinter(printed, false);
    preview->setPrinter(std::unique_ptr<ReportPrinter>(declined));
    preview->print();
    EXPECT_EQ(declined->begun, 1);
    EXPECT_EQ(billings, 0);
    EXPECT_EQ(status(first), QStringLiteral("1"));
    EXPECT_TRUE(preview->hasProducer());

    preview->setPrinter(std::make_unique<FilePrinter>(printed, true));
    boxes.expectInform(QStringLiteral("Billed 2 claims in batch 1."));
    preview->print();
    boxes.verify();
    EXPECT_EQ(billings, 1);
    EXPECT_TRUE(QFile(printed).size() > 0);
    EXPECT_EQ(status(first), QStringLiteral("2"));
    EXPECT_EQ(status(second), QStringLiteral("2"));
    EXPECT_EQ(status(later), QStringLiteral("1"));
    // Another copy of the same pages bills nothing more.
    EXPECT_FALSE(preview->hasProducer());
    ASSERT_TRUE(preview->saveAsPdf(out.filePath(QStringLiteral("copy.pdf"))));
    EXPECT_EQ(billings, 1);
    EXPECT_EQ(claim(first).integer(QStringLiteral("Primary Submission Count")), 1);
    window.reset();

    // Saved as PDF from a fresh preview: the later claim, into the file chosen.
    window.reset(outputClaims(*session, nullptr, logic, choice, [&] { ++billings; }));
    preview = qobject_cast<TformReportPreview*>(window.get());
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->pageCount(), 1);
    const QString chosen = out.filePath(QStringLiteral("chosen.pdf"));
    boxes.expectInform(QStringLiteral("Billed 1 claim in batch 2.\n") + QDir::toNativeSeparators(chosen));
    ASSERT_TRUE(preview->saveAsPdf(chosen));
    boxes.verify();
    EXPECT_EQ(status(later), QStringLiteral("2"));
    window.reset();

    // Nothing left to print: said so, no window.
    boxes.expectInform(QString::fromLatin1(ClaimPrintSend::NothingToPrint));
    EXPECT_EQ(outputClaims(*session, nullptr, logic, choice), nullptr);
    boxes.verify();
}

} // namespace

TM_ENGINE_TEST_SUITE(ClaimFormsPreviewTest);
