/*
 * The program's main window: a workspace of child windows above a shortcut line, with menus, a
 * tool bar, a side bar and a status line, all built from MainCommands' command table. Each menu
 * command runs through runCommand, which checks its permission, calls the handler bound to its id,
 * refreshes the title, panels and check marks from the session, and closes the window if the
 * session has ended. Three timers run alongside: idle logoff, refreshing a logged-in security
 * session, and flashing the override-mode panel. An application-wide event filter reports activity
 * to idle logoff, hides tooltips when hints are off, and fits dialogs on the screen.
 */
#include "PracticeOptions.h"
#include "TMainForm.h"

#include "Clock.h"
#include "CommandIcons.h"
#include "HintLine.h"
#include "LoginLogic.h"
#include "MessageBoxes.h"
#include "QtShellUi.h"
#include "Settings.h"
#include "ShellSession.h"
#include "TformHelp.h"
#include "TformLogin.h"
#include "TformOptions.h"
#include "TformSetProgramDate.h"
#include "TformSplashCommon.h"
#include "WindowPlacement.h"
#include "WorkspaceWindows.h"
#include "WorkspaceKeys.h"

#include "Dates.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Under the program's key: the bars shown, by name ("Tool Bar,Side Bar").
const QString BarsValue = QStringLiteral("BarsToShow");
} // namespace

void PanelLabel::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first. Then clicked is emitted on every press, not on release.
    QLabel::mousePressEvent(event);
    emit clicked();
}

TMainForm::TMainForm(ShellSession& session, QtShellUi& ui, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_ui(ui)
{
    setObjectName(QStringLiteral("TMainForm"));
    // Every window without an icon of its own (the workspace's, the dialogs) takes the program's.
    QApplication::setWindowIcon(CommandIcons::programIcon());
    setWindowIcon(CommandIcons::programIcon());
    // Made before the menus, because the handlers bound next call into it.
    m_commands = std::make_unique<MainCommands>(session, ui, *this);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_workspace = new QMdiArea(central);
    m_workspace->setObjectName(QStringLiteral("mdiWorkspace"));
    m_workspace->setBackground(QColor(0x3a, 0x5f, 0x82));
    // A window that cannot shrink to the workspace (a small screen at a large scale) is scrolled
    // into view rather than cut off.
    m_workspace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_workspace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_workspace, 1);
    // Starts with the full shortcut text. workingShortcuts narrows it once the actions exist and
    // their enabled state is known.
    m_shortcutBar = new HintLine(MainCommands::shortcutBar(), central);
    layout->addWidget(m_shortcutBar);
    setCentralWidget(central);

    // The order matters. buildMenus enables an action only if bindCommands gave it a handler.
    // buildBars places actions that buildMenus created. workingShortcuts reads their shortcuts and
    // enabled state.
    bindCommands();
    buildMenus();
    // Inside a workspace window its own Alt+letter keys win over the menu bar's.
    m_mnemonics = std::make_unique<MenuMnemonics>(menuBar());
    connect(m_workspace, &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* sub) { m_mnemonics->yieldTo(sub ? sub->widget() : nullptr); });
    buildBars();
    buildStatusLine();
    m_shortcutBar->setSegments(workingShortcuts());

    m_idleTimer = new QTimer(this);
    // The tick length is in seconds and is converted to milliseconds for QTimer.
    m_idleTimer->setInterval(IdleLogoff::TickSeconds * 1000);
    connect(m_idleTimer, &QTimer::timeout, this, &TMainForm::idleTick);
    m_idleTimer->start();
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(LoggedInUsers::RefreshSeconds * 1000);
    connect(m_refreshTimer, &QTimer::timeout, this, [this] {
        // Only a logged-in security session is refreshed. Without one the tick does nothing.
        if (SecuritySession* s = m_session.security(); s && s->state() == SecuritySession::State::LoggedIn)
            s->refresh();
    });
    m_refreshTimer->start();
    // Not started here. refresh starts it when the mode panel has text and stops it when the text
    // is empty.
    m_flashTimer = new QTimer(this);
    m_flashTimer->setInterval(600);
    connect(m_flashTimer, &QTimer::timeout, this, &TMainForm::flashModePanel);

    // Which bars were shown when the program last closed.
    const QString bars = session.settings().readString(QString(), BarsValue);
    // An empty value leaves both bars as built, which is shown. Otherwise a bar stays visible only
    // if its title is in the list, and the Show Side Bar check mark follows the side bar.
    // isVisibleTo is used because the main window itself is not shown yet.
    if (!bars.isEmpty()) {
        const QStringList shown = bars.split(u',', Qt::SkipEmptyParts);
        m_toolBar->setVisible(shown.contains(m_toolBar->windowTitle()));
        m_sideBar->setVisible(shown.contains(m_sideBar->windowTitle()));
        m_actions.value(QStringLiteral("ShowSideBar"))->setChecked(m_sideBar->isVisibleTo(this));
    }

    // Activity for idle logoff, tooltips and dialog placement for the whole program all pass
    // through eventFilter.
    qApp->installEventFilter(this);
    // A default size, which any saved placement replaces next.
    resize(1180, 760);
    WindowPlacement::restore(this, session.settings(), objectName());
    // Wholly on the screen, whatever it was saved on: a small screen or a large scale gets the room
    // there is, less the frame's.
    WindowPlacement::fitOnScreen(this);
    // From here on the shell's dialogs open over this window.
    ui.setParentWindow(this);
    refresh();
}

TMainForm::~TMainForm() { qApp->removeEventFilter(this); }

void TMainForm::bindCommands()
{
    // Handlers by command id. A command without a handler stays disabled in the menus, whatever
    // its availability.
    m_handlers = {
        {QStringLiteral("OpenPractice"), [this] { m_commands->openPractice(); }},
        {QStringLiteral("NewPractice"), [this] { m_commands->newPractice(); }},
        {QStringLiteral("ConvertData"), [this] { m_commands->convertData(); }},
        {QStringLiteral("ProgramOptions"), [this] { showOptions(); }},
        {QStringLiteral("SetProgramDate"), [this] { showProgramDate(); }},
        {QStringLiteral("LogInAsAnotherUser"), [this] { m_commands->logInAsAnotherUser(); }},
        {QStringLiteral("UndoOverride"), [this] { m_commands->undoOverride(); }},
        {QStringLiteral("Exit"), [this] {
             // Exit leaves override mode first and then closes. closeEvent may still refuse the
             // close.
             m_commands->undoOverride();
             close();
         }},
        {QStringLiteral("Cut"), [this] { editCommand("cut"); }},
        {QStringLiteral("Copy"), [this] { editCommand("copy"); }},
        {QStringLiteral("Paste"), [this] { editCommand("paste"); }},
        {QStringLiteral("Delete"), [this] { editCommand("del"); }},
        {QStringLiteral("CloseAllWindows"), [this] { m_workspace->closeAllSubWindows(); }},
        {QStringLiteral("MinimizeAll"), [this] {
             // Every workspace window is minimized, whatever its state.
             for (QMdiSubWindow* w : m_workspace->subWindowList())
                 w->showMinimized();
         }},
        {QStringLiteral("TileHorizontally"), [this] { tile(Qt::Horizontal); }},
        {QStringLiteral("TileVertically"), [this] { tile(Qt::Vertical); }},
        {QStringLiteral("ShowSideBar"), [this] { m_sideBar->setVisible(m_actions.value(QStringLiteral("ShowSideBar"))->isChecked()); }},
        {QStringLiteral("ClearWindowPositions"), [this] {
             // A message shows only when the commands report that something was cleared. It
             // disappears after five seconds.
             if (m_commands->clearWindowPositions())
                 statusBar()->showMessage(QStringLiteral("Window positions have been cleared."), 5000);
         }},
        {QStringLiteral("ClearMessageBoxSelections"), [this] {
             if (m_commands->clearMessageBoxSelections())
                 statusBar()->showMessage(QStringLiteral("Message box selections have been cleared."), 5000);
         }},
        {QStringLiteral("ShowShortcutKeys"), [this] { m_shortcutBar->setVisible(m_actions.value(QStringLiteral("ShowShortcutKeys"))->isChecked()); }},
        {QStringLiteral("ShowHints"), [this] { m_showHints = m_actions.value(QStringLiteral("ShowHints"))->isChecked(); }},
        {QStringLiteral("HelpContents"), [this] {
             const QMdiSubWindow* active = m_workspace->activeSubWindow();
             // Opens help for the active workspace window's page, keyed by its object name, or for
             // the main window when no workspace window is active.
             showHelp(TformHelp::pageFor(active && active->widget() ? active->widget()->objectName() : objectName()));
         }},
        {QStringLiteral("GettingStarted"), [this] { showHelp(QStringLiteral("getting-started.html")); }},
        {QStringLiteral("About"), [this] {
             // Shown application-modal without exec, so the handler returns at once. The window
             // deletes itself when closed.
             auto* about = new TformSplashCommon(true, this);
             about->setAttribute(Qt::WA_DeleteOnClose);
             about->setWindowModality(Qt::ApplicationModal);
             about->show();
         }},
    };
    // Windows of other modules, by command.
    for (const MenuCommand& c : MainCommands::commands())
        if (!m_handlers.contains(c.id) && WorkspaceWindows::find(c.id))
            m_handlers.insert(c.id, [this, id = c.id] { openWindow(id); });
}

namespace {
// A menu taller than the screen (File at 150 % on a laptop) scrolls instead of breaking into
// columns, so its sections stay in the order the user knows.
class ScrollingMenuStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

void TMainForm::buildMenus()
{
    // One style object serves every menu and sub-menu. It is owned by the window, so it outlives
    // the menus that use it.
    auto* menuStyle = new ScrollingMenuStyle;
    menuStyle->setParent(this);
    QHash<QString, QMenu*> menus;
    for (const QString& name : MainCommands::menus()) {
        // The leading '&' makes the menu name's first letter its Alt key.
        QMenu* menu = menuBar()->addMenu(u'&' + name);
        menu->setStyle(menuStyle);
        menu->setToolTipsVisible(true);
        menus.insert(name, menu);
    }
    for (const MenuCommand& c : MainCommands::commands()) {
        // Sub-menus are made on first use: "Reports/Agin&g Reports".
        QMenu* menu = menus.value(c.menu.section(u'/', 0, 0));
        if (c.menu.contains(u'/')) {
            // A reference into the hash, so a sub-menu made here is stored under its full path,
            // such as "Reports/Agin&g Reports", and later commands of that path find it.
            QMenu*& sub = menus[c.menu];
            if (!sub) {
                // A separator flagged on the first command of a sub-menu goes into the parent
                // menu, before the sub-menu's entry. Later flags go inside the sub-menu.
                if (c.separatorBefore)
                    menu->addSeparator();
                sub = menu->addMenu(c.menu.section(u'/', 1));
                sub->setStyle(menuStyle);
                sub->setToolTipsVisible(true);
            } else if (c.separatorBefore) {
                sub->addSeparator();
            }
            menu = sub;
        } else if (c.separatorBefore) {
            menu->addSeparator();
        }
        auto* action = new QAction(CommandIcons::icon(c.id, c.menu, c.caption), c.caption, this);
        action->setObjectName(c.id);
        // The icon is kept only for the tool bar and side bar buttons.
        action->setIconVisibleInMenu(false);
        if (!c.shortcut.isEmpty())
            action->setShortcut(QKeySequence(c.shortcut));
        const QString plain = CommandIcons::plainCaption(c.caption);
        // An action is enabled only when the command is available or has a workspace window, and
        // it also has a handler. Otherwise it stays in the menu, disabled, with the reason as its
        // tips.
        if ((c.available || WorkspaceWindows::find(c.id)) && m_handlers.contains(c.id)) {
            action->setToolTip(plain);
            action->setStatusTip(c.hint.isEmpty() ? plain : c.hint);
            connect(action, &QAction::triggered, this, [this, id = c.id] { runCommand(id); });
        } else {
            action->setEnabled(false);
            action->setToolTip(plain + QStringLiteral(" - ") + MainCommands::notAvailableTipFor(c));
            action->setStatusTip(MainCommands::notAvailableTipFor(c));
        }
        // The three view toggles start checked. The saved bars and refresh may uncheck them.
        if (c.id == u"ShowSideBar" || c.id == u"ShowShortcutKeys" || c.id == u"ShowHints") {
            action->setCheckable(true);
            action->setChecked(true);
        }
        menu->addAction(action);
        m_actions.insert(c.id, action);
    }
}

void TMainForm::buildBars()
{
    m_toolBar = addToolBar(QStringLiteral("Tool Bar"));
    m_toolBar->setObjectName(QStringLiteral("tbMain"));
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setMovable(false);
    // An empty id marks a separator. An id without an action is skipped.
    for (const QString& id : MainCommands::toolBar()) {
        if (id.isEmpty())
            m_toolBar->addSeparator();
        else if (QAction* a = m_actions.value(id))
            m_toolBar->addAction(a);
    }
    // The side bar: the most used commands as a column of buttons with their captions.
    m_sideBar = new QToolBar(QStringLiteral("Side Bar"), this);
    m_sideBar->setObjectName(QStringLiteral("tbSide"));
    m_sideBar->setMovable(false);
    addToolBar(Qt::LeftToolBarArea, m_sideBar);
    auto* panel = new QWidget(m_sideBar);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(2, 4, 2, 4);
    column->setSpacing(1);
    for (const QString& id : MainCommands::sideBar()) {
        if (id.isEmpty()) {
            auto* line = new QFrame(panel);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            column->addWidget(line);
            continue;
        }
        QAction* a = m_actions.value(id);
        if (!a)
            continue;
        auto* button = new QToolButton(panel);
        // The button follows its action: enabled state, tip and triggering all come from it.
        button->setDefaultAction(a);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(16, 16));
        button->setAutoRaise(true);
        // The caption is shown without its accelerator and trailing dots, e.g. "Open Practice".
        button->setText(CommandIcons::plainCaption(a->text()));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        column->addWidget(button);
    }
    column->addStretch();
    m_sideBar->addWidget(panel);
}

void TMainForm::buildStatusLine()
{
    QStatusBar* bar = statusBar();
    // Left to right as added: mode, claims service, user, program date (the rightmost).
    m_modePanel = new PanelLabel(bar);
    m_modePanel->setObjectName(QStringLiteral("pnlMode"));
    m_modePanel->setToolTip(QStringLiteral("Click here to leave override mode."));
    m_claimsPanel = new QLabel(bar);
    m_claimsPanel->setObjectName(QStringLiteral("pnlClaimsManager"));
    m_claimsPanel->setToolTip(QStringLiteral("Messages of the electronic claims service (not part of this version)."));
    m_claimsPanel->setMinimumWidth(24);
    m_claimsPanel->setFrameShape(QFrame::NoFrame);
    m_userPanel = new PanelLabel(bar);
    m_userPanel->setObjectName(QStringLiteral("pnlUser"));
    m_userPanel->setToolTip(QStringLiteral("Click here to log in as another user."));
    m_datePanel = new PanelLabel(bar);
    m_datePanel->setObjectName(QStringLiteral("pnlDate"));
    m_datePanel->setToolTip(MainCommands::dateHint());
    // All four panels are permanent widgets, so status-bar messages never cover them. Only the
    // claims panel has no frame.
    for (QLabel* panel : {static_cast<QLabel*>(m_modePanel), m_claimsPanel, static_cast<QLabel*>(m_userPanel),
                          static_cast<QLabel*>(m_datePanel)}) {
        if (panel != m_claimsPanel)
            panel->setFrameShape(QFrame::StyledPanel);
        panel->setMargin(2);
        bar->addPermanentWidget(panel);
    }
    // Clicks go through runCommand, so the permission check and refresh apply exactly as for the
    // menu.
    connect(m_modePanel, &PanelLabel::clicked, this, [this] { runCommand(QStringLiteral("UndoOverride")); });
    connect(m_userPanel, &PanelLabel::clicked, this, [this] { runCommand(QStringLiteral("LogInAsAnotherUser")); });
    connect(m_datePanel, &PanelLabel::clicked, this, [this] { runCommand(QStringLiteral("SetProgramDate")); });
}

void TMainForm::runCommand(const QString& id)
{
    const auto handler = m_handlers.constFind(id);
    // An id without a handler does nothing, not even a refresh.
    if (handler == m_handlers.constEnd())
        return;
    // The permission of the command first (the practice commands ask it themselves).
    static const QStringList askOwn = {QStringLiteral("OpenPractice"), QStringLiteral("NewPractice"),
                                       QStringLiteral("ConvertData"), QStringLiteral("SetProgramDate"),
                                       QStringLiteral("ClearWindowPositions"), QStringLiteral("ClearMessageBoxSelections")};
    // A refused command still refreshes, so the window shows the session's current state.
    if (!askOwn.contains(id) && !m_commands->allowed(id)) {
        // A refused toggle stays as it was.
        if (QAction* a = m_actions.value(id); a && a->isCheckable())
            a->setChecked(!a->isChecked());
        refresh();
        return;
    }
    (*handler)();
    refresh();
    endIfTerminated();
}

void TMainForm::refresh()
{
    // Without a practice, the title is the product name.
    setWindowTitle(m_session.hasPractice() ? m_session.caption() : TformSplashCommon::productName());
    const SecuritySession* security = m_session.security();
    QString user = QStringLiteral("Security off");
    // Logged in shows the user code, and logged out shows "Not logged in". No security session, or
    // any other state, shows "Security off".
    if (security && security->state() == SecuritySession::State::LoggedIn)
        user = QStringLiteral("User: ") + security->userCode();
    else if (security && security->state() == SecuritySession::State::LoggedOut)
        user = QStringLiteral("Not logged in");
    m_userPanel->setText(user);
    m_datePanel->setText(formatMdy(m_session.programDate()));
    const QString mode = security ? security->modePanelText() : QString();
    m_modePanel->setText(mode);
    m_modePanel->setVisible(!mode.isEmpty());
    // An empty mode text stops the flashing and clears any red left from a flash. A non-empty one
    // starts the timer only if it is not running, so the blinking keeps its rhythm.
    if (mode.isEmpty()) {
        m_flashTimer->stop();
        m_modePanel->setStyleSheet(QString());
    } else if (!m_flashTimer->isActive()) {
        m_flashTimer->start();
    }
    if (QAction* undo = m_actions.value(QStringLiteral("UndoOverride")))
        undo->setVisible(!mode.isEmpty());
    // A practice just opened brings its own choice of hints and shortcut bar; the Help menu
    // switches them for the rest of the run.
    if (m_session.hasPractice() && m_session.practiceFolder() != m_optionsAppliedFor) {
        m_optionsAppliedFor = m_session.practiceFolder();
        const PracticeOptions& options = m_session.options();
        m_actions.value(QStringLiteral("ShowShortcutKeys"))->setChecked(options.flag(QStringLiteral("Show Shortcuts")));
        m_actions.value(QStringLiteral("ShowHints"))->setChecked(options.flag(QStringLiteral("Show Hints")));
    }
    // The shortcut bar and the hint flag follow their check marks on every refresh.
    m_shortcutBar->setVisible(m_actions.value(QStringLiteral("ShowShortcutKeys"))->isChecked());
    m_showHints = m_actions.value(QStringLiteral("ShowHints"))->isChecked();
}

void TMainForm::flashModePanel()
{
    // Each 600 ms tick alternates between red and the default look.
    m_flashOn = !m_flashOn;
    m_modePanel->setStyleSheet(m_flashOn ? QStringLiteral("background: #c0392b; color: white;") : QString());
}

void TMainForm::scheduleStartupWindows()
{
    // Two seconds later, each start-up window's action is triggered if it exists and is enabled.
    // That runs it through runCommand with its permission check.
    QTimer::singleShot(2000, this, [this] {
        for (const QString& id : m_commands->startupWindows())
            if (QAction* a = m_actions.value(id); a && a->isEnabled())
                a->trigger();
    });
}

void TMainForm::showOptions()
{
    // optionsChanged is called after every exec, whether the window was accepted or not.
    TformOptions window(m_session.programOptions(), m_session.boxes(), m_session.practiceHasUsers(), m_session.settings(), this);
    window.exec();
    m_session.optionsChanged();
}

void TMainForm::showProgramDate()
{
    // The window opens only when setting the date is allowed. The new date is applied only on OK.
    if (!m_commands->maySetProgramDate())
        return;
    TformSetProgramDate window(m_session.programDate(), m_session.clock().today(), this);
    if (window.exec() == QDialog::Accepted)
        m_commands->setProgramDate(window.date());
}

void TMainForm::editCommand(const char* method)
{
    // Invoked by name, e.g. "copy" on a line edit. A widget without that slot is left as it is.
    if (QWidget* focus = QApplication::focusWidget())
        QMetaObject::invokeMethod(focus, method);
}

void TMainForm::tile(Qt::Orientation orientation)
{
    const QList<QMdiSubWindow*> windows = m_workspace->subWindowList();
    if (windows.isEmpty())
        return;
    // Example: three windows tiled horizontally in a 900-pixel-high viewport get tops 0, 300 and
    // 600, each 300 high and full width.
    const QRect area = m_workspace->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        // Restored first, so a maximized or minimized window takes the new geometry.
        windows[i]->showNormal();
        if (orientation == Qt::Horizontal)
            windows[i]->setGeometry(0, area.height() * i / n, area.width(), area.height() / n);
        else
            windows[i]->setGeometry(area.width() * i / n, 0, area.width() / n, area.height());
    }
}

bool TMainForm::transactionsUnsaved() const
{
    // True if any workspace window that implements UnsavedTransactions reports unsaved work. Other
    // windows are not asked.
    for (QMdiSubWindow* w : m_workspace->subWindowList())
        if (const auto* unsaved = dynamic_cast<const UnsavedTransactions*>(w->widget()); unsaved && unsaved->transactionsUnsaved())
            return true;
    return false;
}

QMdiSubWindow* TMainForm::openWindow(const QString& id)
{
    // A window already open for this command is restored and brought forward instead of opening a
    // second one. The commandId property set below identifies it.
    for (QMdiSubWindow* w : m_workspace->subWindowList())
        if (w->widget() && w->widget()->property("commandId").toString() == id) {
            if (w->isMinimized())
                w->showNormal();
            m_workspace->setActiveSubWindow(w);
            return w;
        }
    const WorkspaceWindows::Factory* factory = WorkspaceWindows::find(id);
    // Without a factory, or without an open practice, nothing opens.
    if (!factory || !m_session.hasPractice())
        return nullptr;
    WorkspaceContext context{m_session, m_ui, *this};
    QWidget* widget = (*factory)(context);
    // A null widget means the factory did its work itself, as a modal window does, and nothing
    // goes into the workspace.
    if (!widget)
        return nullptr;
    // Tags the widget, so a second request for the same command finds this window.
    widget->setProperty("commandId", id);
    return addWindow(widget);
}

QString TMainForm::workingShortcuts() const
{
    // The bar advertises only keys whose command works in this program and for this practice.
    QString shown;
    for (const QString& segment : MainCommands::shortcutBar().split(u'!', Qt::SkipEmptyParts)) {
        const QKeySequence key(segment.section(u' ', 0, 0));
        for (const QAction* a : m_actions)
            if (a->isEnabled() && a->shortcut() == key) {
                shown += segment + u'!';
                break;
            }
    }
    return shown;
}

TformHelp* TMainForm::helpWindow() const { return m_help.data(); }

void TMainForm::showHelp(const QString& page)
{
    if (!m_help) {
        // Made on first use and reused while it exists. It deletes itself when closed, so a later
        // call makes a new one.
        m_help = new TformHelp(this);
        m_help->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_help->showPage(page);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

QMdiSubWindow* TMainForm::addWindow(QWidget* widget)
{
    widget->setAttribute(Qt::WA_DeleteOnClose);
    // The size the window chose for itself; a window that chose none asks for what it needs.
    const QSize wanted = widget->testAttribute(Qt::WA_Resized) ? widget->size() : widget->sizeHint();
    QMdiSubWindow* sub = m_workspace->addSubWindow(widget);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(widget->windowIcon());
    // The placement key is the object name, or the class name when the object has none.
    const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : widget->objectName();
    WindowPlacement::keep(sub, m_session.settings(), name);
    // A saved geometry means the user placed this window before, so only a window never placed
    // gets its own wanted size.
    const bool placedBefore = m_session.settings().readWindowGeometry(name).has_value();
    sub->show();
    // The first time, a window gets the size it asked for (the workspace would give it its
    // smallest one); a window larger than the workspace (a small screen, a large scale) opens
    // fitted into it, wholly in view.
    const QSize room = m_workspace->viewport()->size();
    if (!placedBefore && sub->widget())
        sub->resize(wanted + (sub->size() - sub->widget()->size()));
    // Fitting is skipped while the viewport is 100 pixels or less either way.
    if (room.width() > 100 && room.height() > 100) {
        const QSize fitted = sub->size().boundedTo(room);
        if (fitted != sub->size())
            sub->resize(fitted);
        // A window still larger than the room (its smallest size is) keeps its top left corner
        // in view.
        const int x = std::max(0, std::min(sub->x(), room.width() - sub->width()));
        const int y = std::max(0, std::min(sub->y(), room.height() - sub->height()));
        if (QPoint(x, y) != sub->pos())
            sub->move(x, y);
    }
    WorkspaceKeys::focusFirstField(widget);
    return sub;
}

int TMainForm::openWindowCount() const { return int(m_workspace->subWindowList().size()); }

bool TMainForm::closeAll()
{
    m_workspace->closeAllSubWindows();
    // True only if every window closed. A window can refuse its close, and then this returns
    // false.
    return m_workspace->subWindowList().isEmpty();
}

void TMainForm::idleTick()
{
    // Checked only with a practice open. The idle logoff decides from the current time whether the
    // limit has passed.
    if (m_session.hasPractice() && m_session.idleLogoff().due(m_session.clock().now()))
        lockForIdle();
}

void TMainForm::lockForIdle()
{
    SecuritySession* security = m_session.security();
    // Locking applies only to a logged-in user. Otherwise the tick passes without effect.
    if (!security || security->state() != SecuritySession::State::LoggedIn)
        return;
    // The idle timer stops while the lock prompt is up, so no further tick locks again. It
    // restarts only once the user is back.
    m_idleTimer->stop();
    QWidget* active = QApplication::activeWindow();
    showMinimized();
    QtLoginPrompt prompt(nullptr);
    prompt.setPurpose(TformLogin::Purpose::Lock);
    prompt.setPracticeName(m_session.dataSetName());
    prompt.setLoginName(security->userCode());
    // Cancelling the lock asks for confirmation only when workspace windows are open.
    prompt.setConfirmCancel(openWindowCount() > 0);
    LoginLogic logic(*security);
    const bool back = prompt.run(logic);
    // If the user does not come back, the program closes. m_closingAlready is passed to the
    // commands' close check.
    if (!back) {
        m_closingAlready = true;
        close();
        return;
    }
    // Coming back counts as activity, so the next tick does not lock again at once.
    m_session.idleLogoff().activity(m_session.clock().now());
    showNormal();
    // The window that was active before the lock gets focus back.
    if (active)
        active->activateWindow();
    m_idleTimer->start();
    refresh();
}

void TMainForm::endIfTerminated()
{
    if (!m_session.terminated())
        return;
    m_closingAlready = true;
    close();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        // Any key, click or wheel turn anywhere in the program resets the idle clock. The event
        // still goes on to its target.
        m_session.idleLogoff().activity(m_session.clock().now());
        break;
    case QEvent::ToolTip:
        // Tooltip events are swallowed while hints are off, so no tooltip shows anywhere.
        if (!m_showHints)
            return true;
        break;
    case QEvent::Show:
        // Dialogs open wholly on the screen, however large they asked to be.
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
            WindowPlacement::fitOnScreen(dialog);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The commands decide whether closing may go on. A refusal keeps the window open and saves
    // nothing.
    if (!m_commands->close(m_closingAlready)) {
        event->ignore();
        return;
    }
    WindowPlacement::save(this, m_session.settings(), objectName());
    QStringList bars;
    // The visible bars are saved by title, e.g. "Tool Bar,Side Bar", for the constructor to read
    // back.
    for (const QToolBar* bar : {m_toolBar, m_sideBar})
        if (bar->isVisibleTo(this))
            bars << bar->windowTitle();
    m_session.settings().writeString(QString(), BarsValue, bars.join(u','));
    // Flushed now, since the program ends after this close.
    m_session.settings().sync();
    event->accept();
}
