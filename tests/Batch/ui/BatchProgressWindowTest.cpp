// The progress window of batch runs, offscreen: its button stops the run before the next unit,
// closing the window does the same, and notes of failed units show in it.
#include "BatchProgressWindow.h"
#include "GuiApplication.h"
#include "Shots.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

class BatchProgressWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { ensureGuiApplication(); }
};

TEST_F(BatchProgressWindowTest, AbortButtonAndCloseStopTheRun)
{
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "closed" : "button");
        BatchProgressWindow w(QStringLiteral("Creating Claims"));
        EXPECT_EQ(w.stopButton()->text(), QStringLiteral("&Abort"));
        w.start(QStringLiteral("Creating claims for 40 cases"), 40);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.captionLabel()->text(), QStringLiteral("Creating claims for 40 cases"));
        EXPECT_EQ(w.bar()->maximum(), 40);
        EXPECT_TRUE(w.advance(10));
        EXPECT_EQ(w.bar()->value(), 10);
        EXPECT_FALSE(w.notes()->isVisibleTo(&w));

        w.note(QStringLiteral("Case 17: database is locked"));
        EXPECT_TRUE(w.notes()->isVisibleTo(&w));
        EXPECT_EQ(w.notes()->toPlainText(), QStringLiteral("Case 17: database is locked"));
        if (!byClose)
            saveShot(w, QStringLiteral("BatchProgressWindow"));

        if (byClose)
            w.close();
        else
            w.stopButton()->click();
        EXPECT_TRUE(w.stopRequested());
        EXPECT_FALSE(w.advance(1));
        EXPECT_FALSE(w.stopButton()->isEnabled());
    }
}

// A pass that offers skipping names its button so; a run without a known total shows a busy bar.
TEST_F(BatchProgressWindowTest, OwnButtonTextAndUnknownTotal)
{
    BatchProgressWindow w(QStringLiteral("Please Wait..."), nullptr, QStringLiteral("&Skip"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Please Wait..."));
    EXPECT_EQ(w.stopButton()->text(), QStringLiteral("&Skip"));
    w.start(QStringLiteral("Accumulating the Practice Totals"), 0);
    EXPECT_EQ(w.bar()->maximum(), 0);
    EXPECT_TRUE(w.advance(500));
}
