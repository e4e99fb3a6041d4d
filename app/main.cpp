// tollmark: the desktop program.
//
// For now it only brings up the main window as it looks before a practice is
// open; start-up, login and the practice list move in with the shell.

#include <QApplication>
#include <QMainWindow>
#include <QStatusBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tollmark"));
    QApplication::setApplicationVersion(QStringLiteral(TOLLMARK_VERSION));

    QMainWindow mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("Tollmark Advanced Patient Accounting"));
    mainWindow.statusBar();
    mainWindow.resize(1024, 700);
    mainWindow.show();

    return app.exec();
}
