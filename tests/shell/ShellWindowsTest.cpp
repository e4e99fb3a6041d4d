// Every window of the shell opens, binds to its logic and closes (offscreen). With
// TOLLMARK_SHOTS set, each window is also saved there as a picture for a look by eye.

#include "PracticeOptions.h"
#include "GuiApplication.h"
#include "ShellFixture.h"

#include "DataConversion.h"
#include "LoginLogic.h"
#include "MainCommands.h"
#include "ProgramOptions.h"
#include "QtShellUi.h"
#include "CommandIcons.h"
#include "TMainForm.h"
#include "TformHelp.h"
#include "WorkspaceKeys.h"
#include "TformAskConvert.h"
#include "TformBackupReminder.h"
#include "TformDataNotFound.h"
#include "TformForgotPassword.h"
#include "TformLogin.h"
#include "TformNewDatabase.h"
#include "TformOpenDatabase.h"
#include "TformOptions.h"
#include "TformRootDataDir.h"
#include "TformSetProgramDate.h"
#include "TformSplashCommon.h"
#include "TformWarnBackup.h"
#include "TformWhichConversion.h"
#include "TutorialPractice.h"
#include "WindowPlacement.h"
#include "Shots.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QKeySequence>
#include <QDialog>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QCheckBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QPushButton>

namespace {

// Derives from ShellTest, so each window test gets its own temporary installation.
class ShellWindowsTest : public ShellTest
{
protected:
    // Runs once for the suite, before any widget is made.
    static void SetUpTestSuite()
    {
        ensureGuiApplication();
    }

    // Shows the window, lets it lay out, saves its picture when asked to, and closes it.
    void openAndClose(QWidget& window, const QString& name)
    {
        // processEvents lets the show and layout events be handled before visibility is checked
        // and the picture is taken.
        window.show();
        QApplication::processEvents();
        EXPECT_TRUE(window.isVisible()) << name.toStdString();
        saveShot(window, name);
        // Processing events after close lets the window actually hide before the check.
        window.close();
        QApplication::processEvents();
        EXPECT_FALSE(window.isVisible()) << name.toStdString();
    }

    // The main window of these tests closes without the backup reminder.
    void noBackupReminder(ShellSession& session)
    {
        // A failed ASSERT here only leaves this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        session.programOptions().setValue(QStringLiteral("Remind to Backup on Close"), false);
        ASSERT_TRUE(session.programOptions().save(boxes, false));
    }

    // A session on the tutorial practice, as an unattended first start leaves it.
    std::unique_ptr<ShellSession> tutorialSession()
    {
        // Unlike tutorialPractice, this uses EXPECT throughout, so it always returns the session,
        // and it leaves the backup reminder on.
        settings().writeString(ShellSession::DataKey, ShellSession::RootPathValue, rootPath());
        auto session = makeSession(true);
        EXPECT_TRUE(session->connectRoot(ui, serverType()));
        EXPECT_TRUE(session->tutorial()->install());
        EXPECT_EQ(session->openPractice(TutorialPractice::folder(rootPath()), true, ui), ShellSession::OpenResult::Opened);
        return session;
    }
};

TEST_P(ShellWindowsTest, StartUpDialogsOpenAndClose)
{
    // The same form is built with false and with true, and both must open and close.
    TformSplashCommon splash(false);
    splash.setStatus(QStringLiteral("Connecting to local server..."));
    openAndClose(splash, QStringLiteral("splash"));
    TformSplashCommon about(true);
    openAndClose(about, QStringLiteral("about"));

    TformRootDataDir root(rootPath());
    EXPECT_EQ(root.path(), rootPath());
    openAndClose(root, QStringLiteral("root-data-directory"));

    DataNotFoundPrompt prompt(rootPath(), true);
    TformDataNotFound notFound(prompt);
    notFound.show();
    QApplication::processEvents();
    // The height is taken before toggleDetails, so the check shows that the details make the
    // window taller and show lblDetails.
    const int shortHeight = notFound.height();
    notFound.toggleDetails();
    QApplication::processEvents();
    EXPECT_GT(notFound.height(), shortHeight);
    EXPECT_TRUE(notFound.findChild<QLabel*>(QStringLiteral("lblDetails"))->isVisible());
    openAndClose(notFound, QStringLiteral("data-files-not-found"));

    TformAskConvert ask;
    // Before the user acts, the answer is Cancel.
    EXPECT_EQ(ask.answer().choice, ShellUi::CreateChoice::Cancel);
    openAndClose(ask, QStringLiteral("create-data"));

    TformWarnBackup warn;
    openAndClose(warn, QStringLiteral("upgrade-warning"));
    TformBackupReminder reminder;
    openAndClose(reminder, QStringLiteral("backup-reminder"));
    {
        TformBackupReminder escaped;
        escaped.show();
        // Escape sent straight to the reminder records Cancel and hides the window.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&escaped, &esc);
        EXPECT_EQ(escaped.choice(), BackupReminder::Choice::Cancel);
        EXPECT_FALSE(escaped.isVisible());
    }

    TformSetProgramDate date(QDate(2026, 3, 2), QDate(2026, 3, 2));
    EXPECT_EQ(date.date(), QDate(2026, 3, 2));
    openAndClose(date, QStringLiteral("set-program-date"));

    DataConversion conversion(path(QStringLiteral("Program")), boxes);
    TformWhichConversion which(conversion, false);
    openAndClose(which, QStringLiteral("which-conversion"));
}

TEST_P(ShellWindowsTest, PracticeDialogsBindToTheirLogicAndKeepTheirPlace)
{
    // The list should hold two practices: "Main" made here and the installed tutorial.
    auto session = connectedSession();
    makePractice(*session, QStringLiteral("Main"), QStringLiteral("Main Street Family Practice"));
    ASSERT_TRUE(session->tutorial()->install());

    OpenPractice open(*session);
    TformOpenDatabase openWindow(open, settings(), {});
    auto* list = openWindow.findChild<QListWidget*>(QStringLiteral("lstDataSets"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 2);
    openWindow.show();
    // The window is moved and resized before it closes; closing saves its geometry under the class
    // name. Only the size is checked afterwards.
    openWindow.move(40, 50);
    openWindow.resize(600, 380);
    openAndClose(openWindow, QStringLiteral("open-practice"));
    const auto saved = settings().readWindowGeometry(QStringLiteral("TformOpenDatabase"));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), QSize(600, 380));

    NewPractice creation(*session);
    TformNewDatabase newWindow(creation, settings());
    // The fields are filled but the dialog is only opened and closed; no practice is created.
    newWindow.findChild<QLineEdit*>(QStringLiteral("edDataTitle"))->setText(QStringLiteral("Lakeside Clinic"));
    newWindow.findChild<QLineEdit*>(QStringLiteral("edDataPath"))->setText(QStringLiteral("Lakeside"));
    openAndClose(newWindow, QStringLiteral("new-practice"));

    // "Clear Windows Positions" forgets them.
    settings().clearWindowPositions();
    EXPECT_FALSE(settings().readWindowGeometry(QStringLiteral("TformOpenDatabase")).has_value());
}

TEST_P(ShellWindowsTest, GridColumnsAreKeptPerWindowAndGrid)
{
    QTableWidget grid(2, 3);
    // Column 0 is widened to 140, and column 2 is moved to the first visual place.
    grid.horizontalHeader()->resizeSection(0, 140);
    grid.horizontalHeader()->moveSection(2, 0);
    WindowPlacement::saveGrid(grid.horizontalHeader(), settings(), QStringLiteral("TformOptions"), QStringLiteral("grdAuditTables"));

    QTableWidget again(2, 3);
    // A grid with the same columns gets the saved layout: width 140, and logical column 2 shown
    // first.
    WindowPlacement::restoreGrid(again.horizontalHeader(), settings(), QStringLiteral("TformOptions"), QStringLiteral("grdAuditTables"));
    EXPECT_EQ(again.horizontalHeader()->sectionSize(0), 140);
    EXPECT_EQ(again.horizontalHeader()->logicalIndex(0), 2);
    // Another set of columns does not take the layout.
    QTableWidget other(2, 4);
    WindowPlacement::restoreGrid(other.horizontalHeader(), settings(), QStringLiteral("TformOptions"), QStringLiteral("grdAuditTables"));
    EXPECT_EQ(other.horizontalHeader()->logicalIndex(0), 0);
}

TEST_P(ShellWindowsTest, LoginWindowsOpenAndClose)
{
    auto session = tutorialSession();
    // Adding a user at level 1 is what makes security require a login.
    addUser(session->practice(), QStringLiteral("ANNA"), 1);
    ASSERT_EQ(session->security()->start(), SecuritySession::StartResult::LoginRequired);
    LoginLogic logic(*session->security());
    TformLogin login(logic, TformLogin::Purpose::Login, session->dataSetName());
    openAndClose(login, QStringLiteral("login"));
    // The Lock purpose is shown with the login name already filled in.
    TformLogin lock(logic, TformLogin::Purpose::Lock, session->dataSetName());
    lock.setLoginName(QStringLiteral("ANNA"));
    openAndClose(lock, QStringLiteral("login-locked"));
    TformForgotPassword forgot(logic, QStringLiteral("ANNA"), QStringLiteral("First pet?"));
    openAndClose(forgot, QStringLiteral("forgotten-password"));
}

TEST_P(ShellWindowsTest, OptionsWindowShowsEveryPageAndBringsAFailedCheckForward)
{
    auto session = tutorialSession();
    TformOptions window(session->programOptions(), boxes, false, settings());
    auto* tabs = window.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // The window has one tab per options page.
    ASSERT_EQ(tabs->count(), ProgramOptions::pages().size());
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // Each tab is made current and shown in turn; pictures are named options-1, options-2 and
        // so on.
        openAndClose(window, QStringLiteral("options-%1").arg(i + 1));
    }
    // The audit grid's columns fill its width: no empty heading area on the right.
    window.showPage(ProgramOptions::Page::Audit);
    window.show();
    QApplication::processEvents();
    const auto* audit = window.findChild<QTableWidget*>(QStringLiteral("grdAuditTables"));
    ASSERT_NE(audit, nullptr);
    // The header's total length equals the visible width, so the columns end exactly at the right
    // edge.
    EXPECT_EQ(audit->horizontalHeader()->length(), audit->viewport()->width());
    window.close();
    window.showPage(ProgramOptions::Page::General);
    // The field is set to 9 while the General page is showing, and the expected message is
    // scripted for the range 4 to 8. The failed save then brings the DataEntry page forward.
    window.findChild<QSpinBox*>(QStringLiteral("Number_of_Diagnosis"))->setValue(9);
    boxes.expectError(QStringLiteral("The Number of Diagnosis must at least 4 and no more than 8."));
    EXPECT_FALSE(window.save());
    EXPECT_EQ(window.currentPage(), ProgramOptions::Page::DataEntry);

    // A value of 6 is inside the range, so the save succeeds and the options hold the new value.
    window.findChild<QSpinBox*>(QStringLiteral("Number_of_Diagnosis"))->setValue(6);
    ASSERT_TRUE(window.save());
    EXPECT_EQ(session->programOptions().number(QStringLiteral("Number_of_Diagnosis")), 6);
}

// Opening the options and pressing OK changes nothing: empty colour settings show the colours the
// grids use, and are not stored as "off" or as a colour.
TEST_P(ShellWindowsTest, OptionsOpenedAndSavedUnchangedLeaveTheSettingsAsTheyWere)
{
    auto session = tutorialSession();
    ProgramOptions& options = session->programOptions();
    // Empties both colour settings and saves them, so the test starts from empty values.
    options.setValue(QStringLiteral("Use Color-coding"), Value());
    options.setValue(QStringLiteral("No Payment Color"), Value());
    ASSERT_TRUE(options.save(boxes, false));
    // Snapshot of the stored values before the window is opened.
    const QHash<QString, Value> before = options.savedValues();
    {
        TformOptions window(options, boxes, false, settings());
        window.showPage(ProgramOptions::Page::ColorCoding);
        QCheckBox* coloured = nullptr;
        for (QCheckBox* c : window.findChildren<QCheckBox*>())
            if (c->text().remove(u'&') == QStringLiteral("Use Color-Coding"))
                coloured = c;
        ASSERT_NE(coloured, nullptr);
        // The empty setting is shown as checked.
        EXPECT_TRUE(coloured->isChecked());
        ASSERT_TRUE(window.save());
    }
    const QHash<QString, Value> after = options.savedValues();
    // Every stored value must be unchanged except Date Modified, which is left out of the
    // comparison.
    for (auto it = before.begin(); it != before.end(); ++it)
        if (it.key() != u"Date Modified")
            EXPECT_EQ(after.value(it.key()), it.value())
                << qPrintable(it.key()) << ": " << qPrintable(after.value(it.key()).toString()) << " was "
                << qPrintable(it.value().toString());
    // In the practice's own stored options the setting is still empty.
    EXPECT_TRUE(PracticeOptions::read(session->connection()).value(QStringLiteral("Use Color-coding")).isNull());
}

TEST_P(ShellWindowsTest, MainWindowShowsThePracticeItsCommandsAndItsStatusLine)
{
    auto session = tutorialSession();
    ASSERT_NO_FATAL_FAILURE(noBackupReminder(*session));
    QtShellUi shellUi(settings(), boxes);
    {
        TMainForm window(*session, shellUi);
        // The title includes the open practice's name.
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Tollmark Advanced - Medical Group (Tutorial Data)"));
        // The menu bar has one entry per menu.
        EXPECT_EQ(window.menuBar()->actions().size(), MainCommands::menus().size());
        for (const MenuCommand& c : MainCommands::commands()) {
            QAction* a = window.action(c.id);
            ASSERT_NE(a, nullptr) << c.id.toStdString();
            // Commands of later windows are there, disabled, and say so.
            EXPECT_EQ(a->toolTip().contains(MainCommands::notAvailableTip()), !c.available) << c.id.toStdString();
            if (!c.available) {
                EXPECT_FALSE(a->isEnabled()) << c.id.toStdString();
                EXPECT_TRUE(a->toolTip().endsWith(QStringLiteral("It waits for ") + MainCommands::waitsFor(c) + u'.'))
                    << a->toolTip().toStdString();
            }
        }
        // Every command on the bars has a picture of its own: no two look alike.
        QHash<QByteArray, QString> seen;
        // seen maps each picture's pixel bytes to the command that drew it; the same bytes under
        // another id fail. Empty entries in the bar lists are skipped.
        for (const QStringList* bar : {&MainCommands::toolBar(), &MainCommands::sideBar()}) {
            for (const QString& id : *bar) {
                if (id.isEmpty())
                    continue;
                EXPECT_TRUE(CommandIcons::hasPicture(id)) << id.toStdString();
                const QImage image = window.action(id)->icon().pixmap(24, 24).toImage();
                EXPECT_FALSE(image.isNull()) << id.toStdString();
                const QByteArray bits(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
                const QString other = seen.value(bits);
                EXPECT_TRUE(other.isEmpty() || other == id) << id.toStdString() << " looks like " << other.toStdString();
                seen.insert(bits, id);
            }
        }
        {
            // A sheet of the tool bar's pictures at 48 pixels, to look at.
            QWidget sheet;
            // The layout and labels are parented to sheet and go away with it when the block ends.
            auto* row = new QHBoxLayout(&sheet);
            for (const QString& id : MainCommands::toolBar()) {
                if (id.isEmpty())
                    continue;
                auto* picture = new QLabel(&sheet);
                picture->setPixmap(window.action(id)->icon().pixmap(48, 48));
                row->addWidget(picture);
            }
            sheet.show();
            saveShot(sheet, QStringLiteral("toolbar-pictures"));
        }
        // The date comes from the fixed clock, 2 March 2026.
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("pnlDate"))->text(), QStringLiteral("3/2/2026"));
        // No user was added to this practice, and the status line reads "Security off".
        EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("pnlUser"))->text(), QStringLiteral("Security off"));
        EXPECT_EQ(window.openWindowCount(), 0);
        // Each menu drops down with its commands.
        window.show();
        for (QAction* top : window.menuBar()->actions()) {
            QMenu* menu = top->menu();
            ASSERT_NE(menu, nullptr);
            // Each menu pops up near the top left of the window, and its picture is named after
            // the menu title without &.
            menu->popup(window.mapToGlobal(QPoint(10, 30)));
            QApplication::processEvents();
            EXPECT_TRUE(menu->isVisible());
            EXPECT_FALSE(menu->actions().isEmpty());
            saveShot(*menu, QStringLiteral("menu-%1").arg(top->text().remove(u'&')));
            menu->hide();
        }
        {
            // A dialog that asks for more than the screen opens within the screen's free area.
            QDialog big(&window);
            // The dialog is far larger than any screen and placed off its top left. After show,
            // its geometry must lie within the screen's available area.
            big.resize(5000, 4000);
            big.move(-300, -300);
            big.show();
            const QRect free = big.screen()->availableGeometry();
            EXPECT_TRUE(free.contains(big.geometry())) << big.width() << "x" << big.height() << "+" << big.x() << "+" << big.y();
            big.hide();
        }
        // Closing the main window leaves the session without an open practice.
        openAndClose(window, QStringLiteral("main-window"));
        EXPECT_FALSE(session->hasPractice());
    }
    // The main window's geometry is stored by the time the window is destroyed.
    EXPECT_TRUE(settings().readWindowGeometry(QStringLiteral("TMainForm")).has_value());
}

// A workspace window shaped as the patient list is: a search field under "Search &for" first, then
// its buttons.
QWidget* patientListLike()
{
    // Returned without a parent; addWindow is given it in the tests.
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("TformPatientList"));
    auto* layout = new QVBoxLayout(w);
    auto* label = new QLabel(QStringLiteral("Search &for:"), w);
    auto* search = new QLineEdit(w);
    search->setObjectName(QStringLiteral("edtSearch"));
    // The buddy makes the label's Alt+F move the cursor into the search field.
    label->setBuddy(search);
    layout->addWidget(label);
    layout->addWidget(search);
    layout->addWidget(new QPushButton(QStringLiteral("&Edit Patient"), w));
    layout->addWidget(new QPushButton(QStringLiteral("&New Patient"), w));
    return w;
}

// A workspace window takes the cursor into its first field when it opens, and its own Alt+letter
// keys win over the menu bar's while it is active; the menus get their keys back when it closes.
TEST_P(ShellWindowsTest, WorkspaceWindowsTakeTheCursorAndTheirOwnAltKeys)
{
    auto session = tutorialSession();
    ASSERT_NO_FATAL_FAILURE(noBackupReminder(*session));
    QtShellUi shellUi(settings(), boxes);
    TMainForm window(*session, shellUi);
    window.show();
    // Returns the menu's text including &, or an empty string when no menu has that plain title.
    const auto menuTitle = [&](const QString& plain) {
        for (QAction* a : window.menuBar()->actions())
            if (QString(a->text()).remove(u'&') == plain)
                return a->text();
        return QString();
    };
    // With no workspace window open, File and Edit keep their underlined keys.
    ASSERT_EQ(menuTitle(QStringLiteral("File")), QStringLiteral("&File"));
    ASSERT_EQ(menuTitle(QStringLiteral("Edit")), QStringLiteral("&Edit"));

    QWidget* list = patientListLike();
    QMdiSubWindow* sub = window.addWindow(list);
    QApplication::processEvents();
    // The program's own icon, on the main window and on the workspace's windows.
    EXPECT_EQ(window.windowIcon().cacheKey(), CommandIcons::programIcon().cacheKey());
    EXPECT_EQ(sub->windowIcon().cacheKey(), CommandIcons::programIcon().cacheKey());
    saveShot(window, QStringLiteral("main-with-window"));
    ASSERT_NE(list->focusWidget(), nullptr);
    // The first field, the search box, has the cursor.
    EXPECT_EQ(list->focusWidget()->objectName(), QStringLiteral("edtSearch"));
    // "Search &for" and "&Edit Patient" are the window's: File and Edit lose their underline.
    EXPECT_EQ(menuTitle(QStringLiteral("File")), QStringLiteral("File"));
    EXPECT_EQ(menuTitle(QStringLiteral("Edit")), QStringLiteral("Edit"));
    // No menu mnemonic may use a key that the window claims for itself.
    const QList<int> own = WorkspaceKeys::mnemonicKeys(list);
    for (QAction* a : window.menuBar()->actions()) {
        const QKeySequence k = QKeySequence::mnemonic(a->text());
        if (!k.isEmpty())
            EXPECT_FALSE(own.contains(k[0].toCombined())) << a->text().toStdString();
    }

    // After all windows close, the menus get their underlined keys back.
    window.closeAll();
    QApplication::processEvents();
    EXPECT_EQ(menuTitle(QStringLiteral("File")), QStringLiteral("&File"));
    EXPECT_EQ(menuTitle(QStringLiteral("Edit")), QStringLiteral("&Edit"));
}

// F1 opens the program's own guide at the keys of the active window; every page of its contents is
// there and its links lead to pages of the guide.
TEST_P(ShellWindowsTest, F1OpensTheGuideAtTheActiveWindowsKeys)
{
    auto session = tutorialSession();
    ASSERT_NO_FATAL_FAILURE(noBackupReminder(*session));
    QtShellUi shellUi(settings(), boxes);
    TMainForm window(*session, shellUi);
    window.show();
    ASSERT_TRUE(window.action(QStringLiteral("HelpContents"))->isEnabled());
    // The shortcut bar shows F1 and no key whose command is not built into this program.
    EXPECT_TRUE(window.workingShortcuts().startsWith(QStringLiteral("F1 Help!"))) << window.workingShortcuts().toStdString();
    EXPECT_FALSE(window.workingShortcuts().contains(QStringLiteral("F11"))) << window.workingShortcuts().toStdString();
    EXPECT_EQ(window.action(QStringLiteral("HelpContents"))->shortcut(), QKeySequence(Qt::Key_F1));

    // Help opens at keys.html with the active window's object name as anchor: TMainForm when
    // nothing is open, TformPatientList after the list is added. A name with no entry falls back
    // to index.html.
    window.runCommand(QStringLiteral("HelpContents"));
    ASSERT_NE(window.helpWindow(), nullptr);
    EXPECT_EQ(window.helpWindow()->currentPage(), QStringLiteral("keys.html#TMainForm"));

    window.addWindow(patientListLike());
    window.runCommand(QStringLiteral("HelpContents"));
    EXPECT_EQ(window.helpWindow()->currentPage(), QStringLiteral("keys.html#TformPatientList"));
    EXPECT_EQ(TformHelp::pageFor(QStringLiteral("NoSuchWindow")), QStringLiteral("index.html"));

    // Each contents page must exist in the resources with its title; index.html uses the guide's
    // own title instead.
    for (const auto& [file, title] : TformHelp::pages()) {
        QFile page(QStringLiteral(":/help/") + file);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << file.toStdString();
        const QString html = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(html.contains(QStringLiteral("<title>") + (file == u"index.html" ? QStringLiteral("Tollmark guide") : title)))
            << file.toStdString();
        // The capture stops at a quote or #, so links that are only an anchor do not match, and
        // the others are checked without their anchor.
        static const QRegularExpression link(QStringLiteral("href=\"([^\"#]+)"));
        for (auto m = link.globalMatch(html); m.hasNext();)
            EXPECT_TRUE(QFile::exists(QStringLiteral(":/help/") + m.next().captured(1))) << file.toStdString();
    }
    window.runCommand(QStringLiteral("GettingStarted"));
    EXPECT_EQ(window.helpWindow()->currentPage(), QStringLiteral("getting-started.html"));
    saveShot(*window.helpWindow(), QStringLiteral("help-getting-started"));
    window.closeAll();
}

// These window tests are instantiated for SQLite only, named through engineName.
INSTANTIATE_TEST_SUITE_P(Offscreen, ShellWindowsTest, ::testing::Values(TestEngine::Sqlite), engineName);

} // namespace
