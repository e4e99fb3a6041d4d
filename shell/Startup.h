#pragma once

#include <QStringList>

class ShellSession;
class ShellUi;

// The program's start-up, in order: settings migration, the main data module (root folder,
// connection, practice list), the command line, the practice used last (opened with login), and
// the first open when there was none: the Open Practice dialog, or on an empty list the Create Data
// question. Every failure ends start-up with the session's terminate flag set.
class Startup
{
public:
    // `arguments` without the program's name.
    Startup(ShellSession& session, ShellUi& ui, QStringList arguments);

    // True when the main window is to be shown: a practice is open and nothing ended start-up.
    bool run();

    static QString noDataMessage() { return QStringLiteral("No data has been set up, press Ok to Exit the program"); }

private:
    bool processCommandLine();
    void openCurrentPractice();
    void firstOpen();
    bool chooseFromList();
    void createData();
    bool openTutorial();
    bool convert(bool windowsData);
    bool finish();

    ShellSession& m_session;
    ShellUi& m_ui;
    QStringList m_arguments;
};
