// The report preview window, offscreen: pages, navigation, zoom, and its file commands.

#include "GuiApplication.h"
#include "ScriptedMessageBoxes.h"

#include "ReportBuilder.h"
#include "Settings.h"
#include "TformReportPreview.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Report;

namespace {

// A report of rows rows. The names hold a comma and quotes, so the CSV export has to quote them,
// and amounts run 0, 10, 20… cents, followed by a totals row. The footer's {page} and {pages} are
// filled in by the preview.
Document sample(int rows)
{
    ReportBuilder b(QStringLiteral("Preview: sample"));
    b.headerLine({QStringLiteral("Practice"), QStringLiteral("Sample"), {}});
    b.footerLine({{}, {}, QStringLiteral("Page {page} of {pages}")});
    TableBuilder& t = b.table();
    t.column(QStringLiteral("Name"), ColumnType::Text, 3).column(QStringLiteral("Amount"), ColumnType::Money, 1, true);
    for (int i = 0; i < rows; ++i)
        t.row({QStringLiteral("Name %1, \"quoted\"").arg(i), Currency::fromCents(i * 10)});
    t.totals();
    return b.build();
}

// dir is declared before settings so the temporary folder exists when settings builds its file
// path from it. The settings file and every exported file live in that folder and go away with it.
class ReportPreviewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ensureGuiApplication(); }

    QTemporaryDir dir;
    Settings settings{QDir(dir.path()).filePath(QStringLiteral("settings.ini"))};
    ScriptedMessageBoxes boxes;
};

TEST_F(ReportPreviewTest, ShowsPagesWithNavigationAndZoomAndWritesPdfAndCsv)
{
    TformReportPreview preview(sample(180), boxes, settings);
    preview.resize(1000, 900);
    preview.show();
    // 180 rows must lay out on more than two pages, or the navigation checks below prove nothing.
    ASSERT_GT(preview.pageCount(), 2);
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Preview: sample"));
    EXPECT_EQ(preview.pageLabel()->text(), QStringLiteral("Page 1 of %1").arg(preview.pageCount()));
    auto* next = preview.findChild<QPushButton*>(QStringLiteral("btnNext"));
    auto* previous = preview.findChild<QPushButton*>(QStringLiteral("btnPrevious"));
    auto* last = preview.findChild<QPushButton*>(QStringLiteral("btnLast"));
    ASSERT_TRUE(next && previous && last);
    // On page 1 Previous is disabled; on the last page Next is.
    EXPECT_FALSE(previous->isEnabled());
    next->click();
    EXPECT_EQ(preview.currentPage(), 2);
    last->click();
    EXPECT_EQ(preview.currentPage(), preview.pageCount());
    EXPECT_FALSE(next->isEnabled());
    // A page past the end clamps to the last page instead of failing.
    preview.showPage(99);
    EXPECT_EQ(preview.currentPage(), preview.pageCount());

    // The page image grows with the zoom; "Page Width" fits the window.
    preview.setZoom(50);
    const int small = preview.pageView()->pixmap().width();
    preview.setZoom(150);
    // 150% is three times 50%, so the widths differ by a factor of 3, allowing 3 pixels for
    // rounding.
    EXPECT_NEAR(preview.pageView()->pixmap().width(), 3 * small, 3);
    // The zoom box's entry with data 0 is Page Width, and zoom() then reports 0.
    preview.zoomBox()->setCurrentIndex(preview.zoomBox()->findData(0));
    EXPECT_EQ(preview.zoom(), 0);
    EXPECT_LT(preview.pageView()->pixmap().width(), preview.width());
    preview.showPage(1);
    if (const QString shots = qEnvironmentVariable("TOLLMARK_SHOTS"); !shots.isEmpty())
        preview.grab().save(QDir(shots).filePath(QStringLiteral("TformReportPreview.png")));

    // Save as PDF and Export CSV ask for the file, write it, and remember the folder.
    QStringList asked;
    // Replaces the file dialog: it records the caption and the suggested file name, and answers
    // with a fixed path in the temporary folder.
    preview.setAskPath([&](const QString& caption, const QString&, const QString& suggested) {
        asked << caption + u'|' + QFileInfo(suggested).fileName();
        return QDir(dir.path()).filePath(caption == u"Save as PDF" ? QStringLiteral("out.pdf") : QStringLiteral("out.csv"));
    });
    EXPECT_TRUE(preview.saveAsPdf());
    EXPECT_TRUE(preview.exportCsv());
    // The suggested names come from the title, with the colon replaced by an underscore.
    EXPECT_EQ(asked, QStringList({QStringLiteral("Save as PDF|Preview_ sample.pdf"), QStringLiteral("Export CSV|Preview_ sample.csv")}));
    QFile pdf(QDir(dir.path()).filePath(QStringLiteral("out.pdf")));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // Every PDF file starts with the %PDF- signature.
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    QFile csv(QDir(dir.path()).filePath(QStringLiteral("out.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // No sample field holds a line break, so each '\n' ends one record: the 180 rows plus one more
    // line.
    EXPECT_EQ(csv.readAll().count('\n'), 181);
    // The folder of the last saved file is remembered as an absolute path.
    EXPECT_EQ(settings.readString(Settings::dialogKey(QStringLiteral("Report Preview")), QStringLiteral("Folder")),
              QDir(dir.path()).absolutePath());

    // Cancelled: nothing happens. A folder that does not exist: the message, no file.
    preview.setAskPath([](const QString&, const QString&, const QString&) { return QString(); });
    EXPECT_FALSE(preview.saveAsPdf());
    const QString bad = QDir(dir.path()).filePath(QStringLiteral("gone/out.pdf"));
    // A QSaveFile in a missing folder fails to open. Its errorString is the platform's own
    // wording, which the preview's message is expected to repeat between \r separators.
    QSaveFile probe(bad);
    ASSERT_FALSE(probe.open(QIODevice::WriteOnly));
    boxes.expectError(QStringLiteral("The PDF file could not be written:\r%1\r%2").arg(bad, probe.errorString()));
    // Passing the path directly skips asking for it.
    EXPECT_FALSE(preview.saveAsPdf(bad));
    boxes.verify();
    EXPECT_FALSE(QFile::exists(bad));
}

} // namespace
