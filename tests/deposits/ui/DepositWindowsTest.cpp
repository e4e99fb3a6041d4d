/*
 * Drives the deposit windows against the fixture's database, from a new deposit through payment
 * application to the Detail, print and CSV export, and the follow-ups a save can run. Each test
 * seeds rows with the fixture helpers, works the widgets or their logic() directly, then reads the
 * tables back. Message boxes are scripted beforehand with boxes.expect… and checked with
 * boxes.verify(). breaches() coming back empty is the fixture's practice check finding nothing.
 * saveShot takes screenshots along the way.
 */
#include "DepositWindows.h"

#include "DepositEntry.h"
#include "DepositFixture.h"
#include "DepositList.h"
#include "CsvWriter.h"
#include "GridReport.h"
#include "GuiApplication.h"
#include "ListGrid.h"
#include "PostingRules.h"
#include "SchemaTable.h"
#include "Settings.h"
#include "TformClaimPrint.h"

#include "TcpQuery.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// Parameterised fixture over DepositTest, registered at the end with TM_ENGINE_TEST_SUITE. It adds
// only the GUI application for the suite and a lookup of grid columns by header text.
class DepositWindowsTest : public DepositTest
{
protected:
    // Widgets need a GUI application object before any is built, so the suite makes sure one
    // exists before its first test.
    static void SetUpTestSuite() { ensureGuiApplication(); }

    // Looks a column up by its header text, so the tests do not depend on column order; the first
    // matching header wins.
    int column(QTableWidget* grid, const QString& title)
    {
        for (int c = 0; c < grid->columnCount(); ++c)
            if (grid->horizontalHeaderItem(c)->text() == title)
                return c;
        // A missing header marks the test failed without stopping it, and column 0 is returned so
        // the caller still gets an index.
        ADD_FAILURE() << "no column " << title.toStdString();
        return 0;
    }
};

// The new-deposit window checks the amount first, then the payment code, then the payor, and each
// refusal writes nothing. Only with all three filled does save() write the KVDEP row.
TEST_P(DepositWindowsTest, TheEntryWindowRefusesAtTheFieldAndSaves)
{
    // Entry number 0 opens the window on a new deposit, hence the "(new)" title.
    TformDepositEntry w(*session, 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Deposit: (new)"));
    // "12..5" has two decimal points, so the amount check refuses it before any other check is
    // reached.
    w.field(QStringLiteral("Payment Amount"))->setText(QStringLiteral("12..5"));
    boxes.expectWarning(QStringLiteral("\"12..5\" is not a valid amount.  Enter a number such as 125.00."));
    EXPECT_FALSE(w.save());
    w.field(QStringLiteral("Payment Amount"))->setText(QStringLiteral("250.00"));
    // The unapplied label is only updated when editing finishes, so the signal is emitted by hand,
    // as leaving the field would emit it.
    emit w.field(QStringLiteral("Payment Amount"))->editingFinished();
    // A new deposit leaves its whole payment unapplied, and says so.
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lblUnapplied"))->text(), QStringLiteral("250.00"));
    boxes.expectWarning(DepositEntry::NeedPaymentCodeText);   // the code is checked before the payor
    EXPECT_FALSE(w.save());
    // A refusal leaves focus on the field at fault.
    EXPECT_EQ(w.focusWidget(), w.field(QStringLiteral("Payment Code")));
    w.field(QStringLiteral("Payment Code"))->setText(QStringLiteral("INSPAY"));
    boxes.expectWarning(DepositEntry::NeedCarrierText);
    EXPECT_FALSE(w.save());
    // None of the three refusals wrote a deposit row.
    EXPECT_EQ(count(QStringLiteral("KVDEP")), 0);
    w.field(QStringLiteral("Payor"))->setText(QStringLiteral("MED"));
    saveShot(w, QStringLiteral("deposit-entry"));
    ASSERT_TRUE(w.save());
    // The saved row keeps the whole 250 unapplied, as the label showed.
    EXPECT_EQ(depositRow(w.logic().entryNumber()).money("Unapplied Amount"), Currency::fromUnits(250));
    boxes.verify();
}

// A new insurance deposit, applied from the list to a claim's two charges with write-offs, leaves
// the claim done, the charges paid, the deposit fully applied and the practice check clean.
TEST_P(DepositWindowsTest, FromANewDepositToASettledClaim)
{
    const std::int64_t claim = addClaim(chart, caseNumber);
    const std::int64_t a = addCharge(chart, caseNumber, 100.0, {{"Claim Number", claim}});
    const std::int64_t b = addCharge(chart, caseNumber, 60.0, {{"Claim Number", claim}, {"Date From", QDate(2026, 3, 3)}});
    // A zero-amount deposit is also in the list, so goToKey has to pick the new deposit by its
    // key.
    addDeposit({{"Description", "EOB only"}, {"Payment Amount", 0.0}, {"Unapplied Amount", 0.0}});

    TformDepositEntry entry(*session, 0);
    entry.field(QStringLiteral("Payment Amount"))->setText(QStringLiteral("120.00"));
    entry.field(QStringLiteral("Payor"))->setText(QStringLiteral("MED"));
    entry.field(QStringLiteral("Description"))->setText(QStringLiteral("Medicare EOB"));
    entry.field(QStringLiteral("Check Number"))->setText(QStringLiteral("5531"));
    ASSERT_TRUE(entry.save());
    const std::int64_t dep = entry.logic().entryNumber();

    TformDepositList list(*session);
    list.resize(900, 300);
    // goToKey moves the list's current row to the deposit's entry number; applyDeposit below works
    // on that row.
    ASSERT_TRUE(list.grid()->goToKey(QString::number(dep)));
    saveShot(list, QStringLiteral("deposit-list"));
    TformPaymentApplication* app = list.applyDeposit();
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->choosePatient(chart));
    QTableWidget* grid = app->grid();
    ASSERT_EQ(grid->rowCount(), 2);
    app->typeAmount(0, QStringLiteral("Payment"), QStringLiteral("75"));
    app->typeAmount(0, QStringLiteral("Adjustment"), QStringLiteral("25"));
    app->typeAmount(1, QStringLiteral("Payment"), QStringLiteral("50"));
    // Remaining counts payments only: 120 - 75 - 50 = -5.00, and the 25 adjustment plays no part.
    // An overdraw shows in red.
    EXPECT_EQ(app->remainingLabel()->text(), QStringLiteral("-5.00"));   // shown red
    EXPECT_TRUE(app->remainingLabel()->styleSheet().contains(QStringLiteral("red")));
    // With the second payment lowered to 45, remaining is 120 - 75 - 45 = 0. The write-offs close
    // each charge: 75 + 25 = 100 and 45 + 15 = 60.
    app->typeAmount(1, QStringLiteral("Payment"), QStringLiteral("45"));
    app->typeAmount(1, QStringLiteral("Adjustment"), QStringLiteral("15"));
    // Amounts typed as positive numbers are shown negative in the grid.
    EXPECT_EQ(grid->item(1, column(grid, QStringLiteral("Payment")))->text(), QStringLiteral("-45.00"));
    // The last column holds each row's check box, ticked here on both rows.
    for (int row : {0, 1})
        grid->item(row, grid->columnCount() - 1)->setCheckState(Qt::Checked);
    EXPECT_EQ(app->remainingLabel()->text(), QStringLiteral("0.00"));
    saveShot(*app, QStringLiteral("payment-application"));

    // Closing with the entries pending asks first.
    boxes.expectAsk(PaymentApplication::AbandonQuestion, MessageBoxes::No);
    // reject() with entries not yet saved asks the abandon question. Answering No keeps the dialog
    // open.
    app->reject();
    EXPECT_TRUE(app->isVisible());
    // The save goes through the logic. After it, the second reject() closes with no box expected.
    ASSERT_TRUE(app->logic().save().saved);
    app->reject();
    // Runs the events the close queued before the tables are read.
    QApplication::processEvents();

    EXPECT_EQ(claimRow(claim).text("Claim Status 1"), QStringLiteral("6"));
    for (std::int64_t charge : {a, b}) {
        EXPECT_TRUE(transaction(charge).flag("Insurance 1 Paid"));
        // Each charge's remainder is zero, the default Currency.
        EXPECT_EQ(Posting::remainder(transaction(charge)), Currency());
    }
    EXPECT_EQ(depositRow(dep).money("Unapplied Amount"), Currency());
    EXPECT_EQ(breaches(), QStringList());
    boxes.verify();
}

// The dialogs of payment application and the list: List Only narrows the grid (a bad date is
// refused at its field), View So Far marks the amounts without a code, F12 quick-applies, the
// Detail shows the deposit's payments and the list prints and exports.
TEST_P(DepositWindowsTest, TheApplicationDialogsDetailPrintAndExport)
{
    // 80 percent coverage on carrier 1 of every case drives the Quick Apply split below.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVCAS SET [Percent Covered A #1] = 80"));
    // Allowed 100 on a 120 charge. Document numbers D1 and D2 let List Only pick one charge.
    const std::int64_t a = addCharge(chart, caseNumber, 120.0, {{"Allowed Amount", 100.0}, {"Document Number", "D1"}});
    addCharge(chart, caseNumber, 60.0, {{"Date From", QDate(2026, 4, 3)}, {"Document Number", "D2"}});
    // An empty withhold code lets View So Far flag a withhold entered without a code.
    const std::int64_t dep = addDeposit({{"Description", "Medicare EOB"}, {"Payment Amount", 200.0}, {"Unapplied Amount", 200.0},
                                         {"Withhold Code", ""}});
    TformDepositList list(*session);
    list.resize(900, 300);
    ASSERT_TRUE(list.grid()->goToKey(QString::number(dep)));
    TformPaymentApplication* app = list.applyDeposit();
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->choosePatient(chart));
    QTableWidget* grid = app->grid();
    ASSERT_EQ(grid->rowCount(), 2);

    // The dialog works on the logic's List Only criteria. They take effect only through
    // setListOnly followed by refresh.
    TformPayAppListOnly only(boxes, app->logic().listOnly());
    // February 30 does not exist, so criteria() warns and returns nothing.
    only.field(QStringLiteral("edDateFrom"))->setText(QStringLiteral("2/30/2026"));
    boxes.expectWarning(QStringLiteral("\"2/30/2026\" is not a valid date."));
    EXPECT_FALSE(only.criteria());
    only.field(QStringLiteral("edDateFrom"))->setText(QString());
    only.field(QStringLiteral("edDocument"))->setText(QStringLiteral("D1"));
    saveShot(only, QStringLiteral("payment-application-list-only"));
    const auto k = only.criteria();
    ASSERT_TRUE(k);
    app->logic().setListOnly(*k);
    app->refresh();
    ASSERT_EQ(grid->rowCount(), 1);

    // The popup names the row's rejection code.
    auto popup = [&](int row) {
        QMenu menu;
        QStringList commands;
        if (app->fillMenu(menu, row))
            for (const QAction* a : menu.actions())
                commands << a->text();
        return commands;
    };
    EXPECT_TRUE(popup(0).contains(QStringLiteral("Claim Rejection Message: (new)"))) << popup(0).join(u'|').toStdString();
    // Row 5 lies past the one remaining row, so there is no menu.
    EXPECT_TRUE(popup(5).isEmpty());

    grid->setCurrentCell(0, column(grid, QStringLiteral("Payment")));
    app->quickApply();
    // From the 80 percent coverage and the 100 allowed on the 120 charge, Quick Apply fills -80.00
    // as payment and -20.00 as adjustment.
    EXPECT_EQ(grid->item(0, column(grid, QStringLiteral("Payment")))->text(), QStringLiteral("-80.00"));
    EXPECT_EQ(grid->item(0, column(grid, QStringLiteral("Adjustment")))->text(), QStringLiteral("-20.00"));
    app->typeAmount(0, QStringLiteral("Withhold"), QStringLiteral("5"));
    // The rejection code is set on the logic, so refresh() is needed before the grid and the popup
    // show it.
    app->logic().setRejection(a, QStringLiteral("CO45"));
    app->refresh();
    EXPECT_EQ(grid->item(0, column(grid, QStringLiteral("Rejection")))->text(), QStringLiteral("CO45"));
    EXPECT_TRUE(popup(0).contains(QStringLiteral("Claim Rejection Message: CO45"))) << popup(0).join(u'|').toStdString();
    // The popup is only shown for a screenshot when TOLLMARK_SHOTS is set.
    if (!qEnvironmentVariable("TOLLMARK_SHOTS").isEmpty()) {
        QMenu menu;
        app->fillMenu(menu, 0);
        saveShot(menu, QStringLiteral("payment-application-popup"));
        menu.hide();
    }
    saveShot(*app, QStringLiteral("payment-application-quick-apply"));

    // Three rows, one for each amount entered so far: payment, adjustment and withhold. The
    // withhold row's third column carries NeedCodeText.
    TformViewSoFar soFar(app->logic().viewSoFar());
    ASSERT_EQ(soFar.grid()->rowCount(), 3);
    EXPECT_EQ(soFar.grid()->item(2, 2)->text(), PaymentApplication::NeedCodeText);   // the withhold has no code
    saveShot(soFar, QStringLiteral("payment-application-view-so-far"));

    // Clearing the withhold keeps it out of the save.
    app->typeAmount(0, QStringLiteral("Withhold"), QString());
    ASSERT_TRUE(app->logic().save().saved);
    // The save carries the rejection code onto the charge.
    EXPECT_EQ(transaction(a).text("Claim Rejection Code"), QStringLiteral("CO45"));
    app->reject();
    QApplication::processEvents();

    // Refreshed so that the Detail opened from the current row sees the applied amounts.
    list.refresh();
    ASSERT_TRUE(list.grid()->goToKey(QString::number(dep)));
    TformDepositDetail* detail = list.showDetail();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->windowTitle(), QStringLiteral("Deposit Detail"));
    EXPECT_EQ(detail->grid()->rowCount(), 4);   // the payment and the write-off, each with its charge
    saveShot(*detail, QStringLiteral("deposit-detail"));
    // Print Grid: the grid's rows and texts, as CSV from the same document.
    QWidget* printed = detail->printGrid();
    ASSERT_TRUE(printed);
    saveShot(*printed, QStringLiteral("deposit-detail-print-grid"));
    // The test deletes the widget printGrid returned.
    delete printed;
    const QString gridCsv = dir.filePath(QStringLiteral("detail.csv"));
    // The CSV is built from the same document the print uses, made from the detail grid's model,
    // and is written to the test directory.
    ASSERT_TRUE(CsvWriter::save(GridReport::document(*session, QStringLiteral("Deposit Detail"), *detail->grid()->model()), gridCsv));
    QFile g(gridCsv);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const QStringList csvLines = QString::fromUtf8(g.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // One header line plus one line per grid row. SkipEmptyParts drops the empty piece after the
    // final newline.
    ASSERT_EQ(csvLines.size(), 1 + detail->grid()->rowCount());
    EXPECT_TRUE(csvLines[0].startsWith(detail->grid()->horizontalHeaderItem(0)->text()));
    // The text in column 7 of the grid's first row must appear in the first data line.
    EXPECT_TRUE(csvLines[1].contains(detail->grid()->item(0, 7)->text())) << csvLines[1].toStdString();
    detail->close();

    QWidget* report = list.print();
    ASSERT_TRUE(report);
    saveShot(*report, QStringLiteral("deposit-list-report"));
    delete report;
    const QString csv = dir.filePath(QStringLiteral("deposits.csv"));
    ASSERT_TRUE(list.exportCsv(csv));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("Medicare EOB,Medicare,Insurance,200.00,120.00")));
    EXPECT_EQ(breaches(), QStringList());
    boxes.verify();
}

// A save from the window with the follow-ups on: the secondary's claim the save made ready (and
// only that one) goes to claim output, whose outcome shows as Print/Send Claims shows it; the
// patient's remainder statement is printed; the check boxes are kept when the window closes.
TEST_P(DepositWindowsTest, TheFollowUpsRunAfterTheSaveAndTheChoicesAreKept)
{
    // Claim output and the printed statement read the practice's other tables.
    for (const SchemaTable& t : practiceSchema())
        if (!db().hasTable(t.def.name))
            db().createTable(t.def);
    // Statements for the remainder are printed only where the case allows it, so every case is
    // switched on.
    TcpQuery::exec(db(), QStringLiteral("UPDATE KVCAS SET [Print Patient Statements] = ?"), {true});
    // Both claims wait on the secondary carrier. Only `ready` has the charge the deposit pays, so
    // only it should go to claim output.
    const std::int64_t ready = addClaim(chart, caseNumber, {{"Insurance Carrier 2", "BCB"}, {"Claim Status 2", "1"},
                                                            {"Secondary Billing Method", "P"}, {"Amount", 100.0}});
    const std::int64_t untouched = addClaim(chart, caseNumber, {{"Insurance Carrier 2", "BCB"}, {"Claim Status 2", "1"},
                                                                {"Secondary Billing Method", "P"}, {"Amount", 40.0}});
    const std::int64_t charge = addCharge(chart, caseNumber, 100.0, {{"Claim Number", ready}});
    addCharge(chart, caseNumber, 40.0, {{"Claim Number", untouched}, {"Date From", QDate(2026, 4, 1)}});
    const std::int64_t dep = addDeposit({{"Payment Amount", 80.0}, {"Unapplied Amount", 80.0}});
    // Claim output writes into the test directory through its saved Folder setting.
    settings->writeString(Settings::dialogKey(QStringLiteral("Claim Print")), QStringLiteral("Folder"), dir.path());

    const auto deposit = PaymentApplication::Deposit::read(*session, dep);
    ASSERT_TRUE(deposit);
    TformPaymentApplication w(*session, *deposit);
    // pdfPath receives a suggested file name. Sending it into the test directory lets the
    // statement PDF be found below.
    w.pdfPath = [&](const QString& suggested) { return dir.filePath(suggested); };
    for (const char* name : {"ckBillRemaining", "ckPrintStatement"})
        w.findChild<QCheckBox*>(QString::fromLatin1(name))->setChecked(true);
    ASSERT_TRUE(w.choosePatient(chart));
    w.typeAmount(0, QStringLiteral("Payment"), QStringLiteral("80"));
    w.grid()->item(0, w.grid()->columnCount() - 1)->setCheckState(Qt::Checked);
    saveShot(w, QStringLiteral("payment-application-follow-ups"));

    // The claim scrubber holds the sample claim back (it has no provider); its list is closed.
    QString heldBack;
    // The held-back claims window opens modally inside save(). A 20 ms timer polls for it, keeps
    // its text and rejects it, so that save() can go on.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* held = qobject_cast<TformHeldBackClaims*>(QApplication::activeModalWidget())) {
            heldBack = held->text->toPlainText();
            held->reject();
        }
    });
    closer.start(20);
    // The summary after claim output: none billed, one held back.
    boxes.expectInform(QStringLiteral("Billed 0 claims.\n1 claim was held back."));
    w.save();
    closer.stop();
    // The trailing space stops claim 1 from matching "Claim 10".
    EXPECT_TRUE(heldBack.contains(QStringLiteral("Claim %1 ").arg(ready))) << heldBack.toStdString();
    EXPECT_FALSE(heldBack.contains(QStringLiteral("Claim %1 ").arg(untouched)));
    EXPECT_EQ(claimRow(ready).text("Claim Status 1"), QStringLiteral("6"));

    // The remainder statement's number is written onto the charge, and the PDF is named after that
    // number.
    const std::int64_t statement = transaction(charge).integer("Statement Number");
    ASSERT_GT(statement, 0);
    const QString pdf = dir.filePath(QStringLiteral("statement-%1.pdf").arg(statement));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    if (const QString shots = qEnvironmentVariable("TOLLMARK_SHOTS"); !shots.isEmpty())
        QFile::copy(pdf, QDir(shots).filePath(QStringLiteral("payment-application-statement.pdf")));

    // Closing the window writes the check boxes to the Payment Application settings as "1" or "0".
    // Show Done Claims was never ticked.
    w.reject();
    const QString key = Settings::dialogKey(QStringLiteral("Payment Application"));
    EXPECT_EQ(settings->readString(key, QStringLiteral("Bill Remaining Insurances")), QStringLiteral("1"));
    EXPECT_EQ(settings->readString(key, QStringLiteral("Print Remainder Statements")), QStringLiteral("1"));
    EXPECT_EQ(settings->readString(key, QStringLiteral("Show Done Claims")), QStringLiteral("0"));
    EXPECT_TRUE(breaches().isEmpty()) << breaches().join(u'\n').toStdString();
    boxes.verify();
}

TM_ENGINE_TEST_SUITE(DepositWindowsTest);

} // namespace
