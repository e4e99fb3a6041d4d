#pragma once

#include "MainCommands.h"
#include "ShellUi.h"

#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <memory>

class HintLine;
class TformHelp;
class MenuMnemonics;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QToolBar;
class QtShellUi;
class ShellSession;

// A status-line panel that reacts to a click.
class PanelLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The main window: "Tollmark Advanced - " and the practice's name; the menus, tool bar and side bar
// built from the command table; the workspace for the other windows; the shortcut bar; and the
// status line with the mode, claims-service, user and program-date panels. It binds the commands'
// logic and runs the idle log-off and the start-up windows.
class TMainForm : public QMainWindow, public OpenWindowsGuard
{
    Q_OBJECT
public:
    TMainForm(ShellSession& session, QtShellUi& ui, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Open windows, for the practice commands.
    bool transactionsUnsaved() const override;
    int openWindowCount() const override;
    bool closeAll() override;

    QAction* action(const QString& id) const { return m_actions.value(id); }
    QMdiArea* workspace() const { return m_workspace; }
    MainCommands& commands() { return *m_commands; }
    // The window of a registered command (see WorkspaceWindows): the open one brought to the front,
    // else a new one from its factory. No permission check here: runCommand makes it.
    QMdiSubWindow* openWindow(const QString& id);
    // Puts a window into the workspace (deleted on close, its place kept under its object name).
    QMdiSubWindow* addWindow(QWidget* widget);
    // The segments of the shortcut bar whose keys reach a command that works ("F1 Help!").
    QString workingShortcuts() const;
    // The guide at a page ("keys.html#TformPatientList"), in its one help window.
    void showHelp(const QString& page);
    TformHelp* helpWindow() const;
    // Runs a command as its menu item does.
    void runCommand(const QString& id);

    // The practice, user, date and options as the window shows them.
    void refresh();
    // The start-up windows the options ask for, two seconds after the window is shown.
    void scheduleStartupWindows();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildBars();
    void buildStatusLine();
    void bindCommands();
    void idleTick();
    void lockForIdle();
    void flashModePanel();
    void endIfTerminated();
    void tile(Qt::Orientation orientation);
    void editCommand(const char* method);
    void showOptions();
    void showProgramDate();

    ShellSession& m_session;
    QtShellUi& m_ui;
    std::unique_ptr<MainCommands> m_commands;
    std::unique_ptr<MenuMnemonics> m_mnemonics;
    QHash<QString, QAction*> m_actions;
    QHash<QString, std::function<void()>> m_handlers;
    QMdiArea* m_workspace = nullptr;
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_sideBar = nullptr;
    HintLine* m_shortcutBar = nullptr;
    PanelLabel* m_modePanel = nullptr;
    QLabel* m_claimsPanel = nullptr;
    PanelLabel* m_userPanel = nullptr;
    PanelLabel* m_datePanel = nullptr;
    QTimer* m_idleTimer = nullptr;
    QTimer* m_refreshTimer = nullptr;
    QTimer* m_flashTimer = nullptr;
    bool m_closingAlready = false;
    bool m_showHints = true;
    bool m_flashOn = false;
    QString m_optionsAppliedFor;
    QPointer<TformHelp> m_help;
};
