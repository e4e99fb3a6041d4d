// F6 on the document field and Alt+B in the entry window, offscreen on each engine: each opens
// its dialog only with a chart open, and the line chosen there takes effect in the window.
// With TOLLMARK_SHOTS set, both dialogs are saved there as pictures for a look by eye.

#include "GuiApplication.h"
#include "EntryFixture.h"

#include "EntryWindowEnv.h"
#include "Settings.h"
#include "TFormTransactionEntry.h"
#include "TformDocumentSearch.h"
#include "TformFindCase.h"
#include "Shots.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

class EntryFindersWindowTest : public EntryTest
{
protected:
    static void SetUpTestSuite() { ensureGuiApplication(); }

    void SetUp() override
    {
        EntryTest::SetUp();
        if (IsSkipped())
            return;
        settings = &sessionSettings();
        knee = addCase(chart, {{"Description", "Knee"}});
        addCharge(chart, caseNumber, 100.0, {{"Document Number", "2611020000"}, {"Date From", QDate(2026, 11, 2)}});
        addCharge(chart, knee, 150.0,
                  {{"Document Number", "2612050000"}, {"Date From", QDate(2026, 12, 5)}, {"Procedure Code", "99214"}});
    }

    EntryWindowEnv env()
    {
        return EntryWindowEnv{session()};
    }

    static void shoot(QWidget& w, const QString& name)
    {
        w.show();
        QApplication::processEvents();
        saveShot(w, name);
    }

    static void pressF6(TFormTransactionEntry& w)
    {
        QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
        QApplication::sendEvent(w.documentEdit(), &f6);
    }

    static void pressAltB(TFormTransactionEntry& w)
    {
        for (QShortcut* s : w.findChildren<QShortcut*>())
            if (s->key() == QKeySequence(Qt::ALT | Qt::Key_B))
                emit s->activated();
    }

    QTemporaryDir dir;
    Settings* settings = nullptr;
    std::int64_t knee = 0;
};

TEST_P(EntryFindersWindowTest, F6AndAltBPickADocumentAndACaseOfTheOpenChart)
{
    TFormTransactionEntry w(env());
    int documentDialogs = 0, caseDialogs = 0;
    QString pickCode;
    w.runDocumentSearch = [&](TformDocumentSearch& d) {
        ++documentDialogs;
        EXPECT_EQ(d.list()->rowCount(), 2);
        EXPECT_EQ(d.document(), QStringLiteral("2612050000"));   // the newest comes first
        EXPECT_TRUE(d.select(QStringLiteral("2611020000")));
        shoot(d, QStringLiteral("document_search"));
        return true;
    };
    w.runFindCase = [&](TformFindCase& d) {
        ++caseDialogs;
        d.dateEdit()->setText(QStringLiteral("13/45/2026"));
        EXPECT_FALSE(d.find());
        d.dateEdit()->clear();
        d.codeEdit()->setText(pickCode);
        EXPECT_TRUE(d.find());
        EXPECT_EQ(d.list()->rowCount(), 1);
        shoot(d, QStringLiteral("find_case"));
        return true;
    };

    // Without a chart neither opens.
    pressF6(w);
    pressAltB(w);
    EXPECT_EQ(documentDialogs + caseDialogs, 0);

    w.chartEdit()->setText(chart);
    emit w.chartEdit()->editingFinished();
    ASSERT_EQ(w.logic().chart(), chart);

    // Each case in turn, so that at least one pick changes the case whatever was chosen by default.
    for (const auto& [code, wanted] : {std::pair{QStringLiteral("99214"), knee}, std::pair{QStringLiteral("99213"), caseNumber}}) {
        pickCode = code;
        pressAltB(w);
        EXPECT_EQ(w.logic().caseNumber(), wanted);
        EXPECT_EQ(w.caseCombo()->currentData().toLongLong(), wanted);
    }
    EXPECT_EQ(caseDialogs, 2);

    pressF6(w);
    EXPECT_EQ(documentDialogs, 1);
    EXPECT_EQ(w.logic().typedDocumentNumber(), QStringLiteral("2611020000"));
    EXPECT_EQ(w.documentEdit()->text(), QStringLiteral("2611020000"));
    // The rows of that document are what the window now shows.
    ASSERT_EQ(w.logic().charges().size(), 1);
    EXPECT_EQ(w.logic().charges()[0].money(QStringLiteral("Amount")), Currency::fromUnits(100));
    w.close();
}

TM_ENGINE_TEST_SUITE(EntryFindersWindowTest);

} // namespace
