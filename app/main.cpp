// tollmark: the desktop program.
//
// Start-up runs as the shell's logic lays it down (settings, root folder, command line, the
// practice used last and its login); this file only builds the workstation's services, shows the
// splash window while start-up runs, and then the main window.
//
// TOLLMARK_START_TUTORIAL=1 in the environment says that nobody is there to answer start-up's
// questions: a first start then takes the default root data folder and makes and opens the
// tutorial practice (scripts/run.sh sets it).

#include "BackupWindows.h"
#include "ConfigFolder.h"
#include "DepositWindows.h"
#include "LastConnection.h"
#include "ClaimWindows.h"
#include "CollectionWindows.h"
#include "MasterFileWindows.h"
#include "PracticeDatabase.h"
#include "QtMessageBoxes.h"
#include "QtShellUi.h"
#include "ReportWindows.h"
#include "SecurityWindows.h"
#include "Settings.h"
#include "ShellSession.h"
#include "StatementWindows.h"
#include "Startup.h"
#include "TMainForm.h"
#include "TformBackupData.h"
#include "TformQuickBalance.h"
#include "TformSplashCommon.h"
#include "TransactionWindows.h"
#include "TutorialData.h"
#include "TutorialPractice.h"
#include "WorkListWindows.h"

#include "Clock.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace {

// The program's folder when this user may write there (the unclean-shutdown marker and
// "LastCon.cfg" live beside the program), else the user's configuration folder.
QString workstationFolder(const QString& programFolder)
{
    const QFileInfo info(programFolder);
    if (info.isDir() && info.isWritable())
        return programFolder;
    QDir().mkpath(userConfigFolder());
    return userConfigFolder();
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tollmark"));
    QApplication::setApplicationVersion(QStringLiteral(TOLLMARK_VERSION));
    QApplication::setApplicationDisplayName(TformSplashCommon::productName());

    QDir().mkpath(userConfigFolder());
    Settings settings;
    QtMessageBoxes boxes(userConfigFolder());
    SystemClock clock;
    PracticeDatabase::registerProcedures();
    TutorialPractice::setGenerator(&installTutorialData);
    registerRecordWindows();
    registerCodeWindows();
    registerTransactionWindows();
    registerDepositWindows();
    registerReportWindows();
    registerBalanceWindows();
    registerClaimWindows();
    registerCollectionWindows();
    registerStatementWindows();
    registerWorkListWindows();
    registerSecurityWindows();
    registerBackupWindows();

    ShellEnvironment env;
    env.settings = &settings;
    env.boxes = &boxes;
    env.clock = &clock;
    env.programFolder = QApplication::applicationDirPath();
    env.workstationFolder = workstationFolder(env.programFolder);
    env.lockFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("tollmark-locks"));
    env.conninfo = LastConnection(env.workstationFolder).conninfo();
    env.defaultRootPath = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Tollmark/Data"));
    env.startTutorial = qEnvironmentVariable("TOLLMARK_START_TUTORIAL") == u"1";
    env.backup = &backUpWithWindow;

    QPointer<TformSplashCommon> splash = new TformSplashCommon(false);
    splash->setAttribute(Qt::WA_DeleteOnClose);
    splash->show();
    QApplication::processEvents();

    ShellSession session(env);
    QtShellUi ui(settings, boxes);
    ui.setSplash(splash);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const bool started = Startup(session, ui, arguments).run();
    if (splash)
        splash->close();
    if (!started) {
        // Start-up ended (cancelled, refused or failed, each with its message): no main window.
        session.shutdown();
        return 0;
    }

    TMainForm mainForm(session, ui);
    mainForm.show();
    mainForm.scheduleStartupWindows();
    return app.exec();
}
