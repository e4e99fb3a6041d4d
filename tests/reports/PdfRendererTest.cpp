// PDF output through Qt Gui alone (this program links no widgets).

#include "PagePainter.h"
#include "PdfRenderer.h"
#include "ReportBuilder.h"
#include "ReportPrinter.h"

#include <QBuffer>
#include <QFile>
#include <QPdfWriter>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Report;

namespace {

// Fixture for each test: gives it a fresh temporary directory for output files, which is removed
// when the test ends.
class PdfRendererTest : public ::testing::Test
{
protected:
    // QPdfWriter and font measurement need a QGuiApplication, so one is created for the whole
    // suite if none exists; argc and argv are static because the application keeps references to
    // them for its lifetime.
    static void SetUpTestSuite()
    {
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char name[] = "reports_render_tests";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
    }

    // Builds a report whose title and column headings should appear on every page and whose footer
    // carries a page count; the dates cycle over 300 days, and the description is long enough that
    // every row should be cut short with an ellipsis.
    static Document longTable(int rows)
    {
        ReportBuilder b(QStringLiteral("Long table"));
        b.headerLine({QStringLiteral("Riverside Medical Group"), {}, QStringLiteral("Printed 12/12/2026"), FontRole::Small});
        b.headerLine({{}, QStringLiteral("Long Table"), {}, FontRole::Title, true});
        b.footerLine({{}, {}, QStringLiteral("Page {page} of {pages}"), FontRole::Small});
        TableBuilder& t = b.table();
        t.column(QStringLiteral("Date"), ColumnType::Date).column(QStringLiteral("Description"), ColumnType::Text, 4)
            .column(QStringLiteral("Amount"), ColumnType::Money, 1, true);
        for (int i = 0; i < rows; ++i)
            t.row({QDate(2026, 1, 1).addDays(i % 300), QStringLiteral("Row number %1 with a description long enough to be cut short at the column's edge, "
                                                                 "even when that column takes all the width the date and the amount leave free").arg(i),
                   Currency::fromCents(i)});
        t.totals();
        return b.build();
    }

    // Deleted with its contents when each test's fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(PdfRendererTest, ALongTableMakesOnePdfPagePerLaidOutPageWithTheHeadersOnEach)
{
    const Document d = longTable(400);
    const FontMeasure measure;
    // The layout's page count comes from run with a callback that does nothing; save must report
    // the same number.
    const int laidOut = ReportLayout(d, measure).run([](LaidOutPage&) {});
    ASSERT_GT(laidOut, 4);

    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    QString error;
    // save returns the number of pages it wrote, or -1 with error filled in when the file cannot
    // be written.
    ASSERT_EQ(PdfRenderer::save(d, path, &error), laidOut) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-1."));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    // Page objects (not the page tree).
    const auto pages = QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")).globalMatch(QString::fromLatin1(pdf));
    int count = 0;
    // Counts the matches by stepping a copy of the iterator.
    for (auto it = pages; it.hasNext(); it.next())
        ++count;
    EXPECT_EQ(count, laidOut);

    // The text as a PDF reader extracts it, when poppler's pdftotext is installed.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Without the tool, the test stops after the structural checks and still passes.
    if (pdftotext.isEmpty()) {
        std::cout << "pdftotext not installed: the PDF's text is not read back\n";
        return;
    }
    // Checks the first page, a middle page and the last page for the title, a column heading, the
    // filled-in page count and an ellipsis marking truncated text.
    for (int page : {1, 3, laidOut}) {
        SCOPED_TRACE(page);
        QProcess p;
        p.start(pdftotext, {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                            QString::number(page), path, QStringLiteral("-")});
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(text.contains(QStringLiteral("Long Table")));
        EXPECT_TRUE(text.contains(QStringLiteral("Description")));
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(laidOut)));
        EXPECT_TRUE(text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026)));
    }
}

TEST_F(PdfRendererTest, AFileThatCannotBeWrittenLeavesNothingBehind)
{
    // The parent folder does not exist, so the file cannot be opened.
    const QString path = dir.filePath(QStringLiteral("missing folder/out.pdf"));
    QString error;
    EXPECT_EQ(PdfRenderer::save(longTable(3), path, &error), -1);
    EXPECT_FALSE(error.isEmpty());
    // A failed save must not leave a partial file.
    EXPECT_FALSE(QFile::exists(path));
}

// A printer whose paper is a PDF in memory; or one the user declined to choose.
class MemoryPrinter final : public ReportPrinter
{
public:
    explicit MemoryPrinter(bool chosen) : m_chosen(chosen) {}
    // Returning nullptr means the user declined, and the caller paints nothing; otherwise the
    // buffer is opened before the writer is built on it, and the document's page setup is applied.
    QPagedPaintDevice* begin(const Document& document) override
    {
        if (!m_chosen)
            return nullptr;
        m_buffer.open(QIODevice::WriteOnly);
        m_writer = std::make_unique<QPdfWriter>(&m_buffer);
        applyPageSetup(*m_writer, document.page);
        return m_writer.get();
    }
    void end() override
    {
        // Releases the writer before bytes() is read; ended records that print called end.
        m_writer.reset();
        ended = true;
    }
    QByteArray bytes() const { return m_buffer.data(); }
    bool ended = false;

private:
    bool m_chosen;
    QBuffer m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
};

TEST_F(PdfRendererTest, PrintingPaintsEveryPageOnTheChosenPrinterAndNothingWhenNoneIsChosen)
{
    Document d = longTable(120);
    d.page.orientation = Orientation::Landscape;
    const FontMeasure measure;
    const int laidOut = ReportLayout(d, measure).run([](LaidOutPage&) {});
    MemoryPrinter printer(true);
    // print returns the number of pages painted, which must match the layout.
    EXPECT_EQ(print(d, printer), laidOut);
    EXPECT_TRUE(printer.ended);
    EXPECT_TRUE(printer.bytes().startsWith("%PDF-"));
    // Landscape letter: the media box is 792 by 612 points.
    EXPECT_TRUE(printer.bytes().contains("/MediaBox [0 0 792.000000 612.000000]"));

    MemoryPrinter declined(false);
    // When the printer is declined, print paints nothing, returns 0, and never calls end.
    EXPECT_EQ(print(d, declined), 0);
    EXPECT_FALSE(declined.ended);
}

} // namespace
