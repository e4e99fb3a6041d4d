#pragma once

#include <QHash>
#include <QPointer>

class QAction;
class QMenuBar;
class QWidget;

// The keyboard of workspace windows.
namespace WorkspaceKeys {

// Puts the cursor into the window's first field (the first enabled, visible widget of its tab
// chain that takes focus by Tab), so that typing goes somewhere as soon as the window opens.
void focusFirstField(QWidget* window);

// The Alt+letter keys a window's own controls carry: buttons, labels with a buddy, group boxes,
// tabs.
QList<int> mnemonicKeys(const QWidget* window);

} // namespace WorkspaceKeys

// Lets the active workspace window's Alt+letter keys win over the main menu bar: a menu whose
// title shares a letter with a control of the window loses its underline while that window is
// active (the menu stays reachable by pressing and releasing Alt, and with the mouse), and gets it back afterwards.
class MenuMnemonics
{
public:
    explicit MenuMnemonics(QMenuBar* bar) : m_bar(bar) {}

    // The window that is active now; nullptr when none is.
    void yieldTo(const QWidget* window);

private:
    QPointer<QMenuBar> m_bar;
    QHash<QAction*, QString> m_titles;   // the menus' own titles, with their '&'
};
