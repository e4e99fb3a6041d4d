#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class OpenWindowsGuard;
class ShellSession;
class ShellUi;

// One command of the main window's menus, tool bar and side bar.
struct MenuCommand {
    QString id;
    QString menu;          // "File", or a sub-menu path "Reports/Agin&g Reports"
    QString caption;       // as the menu shows it, with its accelerator
    QString shortcut;      // "F11", "Ctrl+Q"; empty for none
    int permission = -1;   // the permission item asked first; -1: none
    bool available = false;  // false: its window is not part of this version yet
    bool separatorBefore = false;
    QString hint = {};     // the status-line hint
};

// The main window's commands as logic: the command table the window builds its menus, tool bar
// and side bar from, and the commands that do their work here (practice changes, program date,
// login as another user, clearing saved positions and selections, closing). Every command asks
// its permission item first.
class MainCommands
{
public:
    MainCommands(ShellSession& session, ShellUi& ui, OpenWindowsGuard& windows);

    static const QList<MenuCommand>& commands();
    static const MenuCommand* find(const QString& id);
    // The menu bar, in order.
    static const QStringList& menus();
    // Command ids of the tool bar and the side bar, in order; "" is a separator.
    static const QStringList& toolBar();
    static const QStringList& sideBar();
    // "F1 Help!F7 Ledger!F11 Quick Balance!": segments separated by "!".
    static QString shortcutBar() { return QStringLiteral("F1 Help!F7 Ledger!F11 Quick Balance!"); }
    static QString notAvailableTip() { return QStringLiteral("Not available yet: this window is not part of this version of Tollmark."); }
    // The part of the program a command that is not built yet waits for: "the claims module".
    static QString waitsFor(const MenuCommand& command);
    // notAvailableTip() and what the command waits for, for its tooltip.
    static QString notAvailableTipFor(const MenuCommand& command);
    static QString dateHint() { return QStringLiteral("Click here to change the default date for transaction entry."); }

    // The permission check of a command; true for commands without an item.
    bool allowed(const QString& id);

    // File, Open Practice: refusals, the dialog, then the chosen practice opened with login.
    bool openPractice();
    // File, New Practice: the dialog, then the new practice opened with login.
    bool newPractice();
    // File, Convert Data.
    bool convertData();
    // File, Log In As Another User.
    bool logInAsAnotherUser();
    // File, Set Program Date: after the permission check, the dialog sets the date.
    bool maySetProgramDate() { return allowed(QStringLiteral("SetProgramDate")); }
    void setProgramDate(const QDate& date);
    // Window commands.
    bool clearWindowPositions();
    bool clearMessageBoxSelections();
    // File, Undo Override (Ctrl+Q), and a click on the mode panel.
    void undoOverride();

    // Closing the main window: false keeps the program open. `closingAlready` skips the backup
    // reminder (start-up ended, idle log-off cancelled). When it goes ahead the session shuts down.
    bool close(bool closingAlready);

    // The windows the options ask for after start-up (the 2-second timer): command ids.
    QStringList startupWindows();

    static QString unsavedForPracticeMessage()
    {
        return QStringLiteral("There are transactions that need to be saved or applied before you can open another practice.");
    }
    static QString openWindowsMessage() { return QStringLiteral("You must close all open windows before opening a new practice."); }
    static QString closeFailedMessage() { return QStringLiteral("All windows must be closed before changing practices."); }
    // "Log In As Another User" in a practice without users.
    static QString noUsersMessage()
    {
        return QStringLiteral("This practice has no users, so there is no other user to log in as.\n"
                              "Users are added under File, Security Setup.");
    }
    static QString unsavedForLoginMessage()
    {
        return QStringLiteral("There are transactions that need to be saved or applied before you can log in as another user.");
    }

private:
    bool mayChangePractice();

    ShellSession& m_session;
    ShellUi& m_ui;
    OpenWindowsGuard& m_windows;
};
