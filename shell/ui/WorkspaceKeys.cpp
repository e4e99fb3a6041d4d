/*
 * Keyboard helpers for workspace windows. focusFirstField puts focus on a window's first field.
 * mnemonicKeys collects the Alt+letter keys that a window's controls use. MenuMnemonics::yieldTo
 * compares that list with the menu bar's titles: it strips the mnemonic from any title whose key
 * clashes, and it puts back the remembered title once the clash is gone.
 */
#include "WorkspaceKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>

namespace WorkspaceKeys {

void focusFirstField(QWidget* window)
{
    if (!window)
        return;
    // A window that chose its own first field (setFocus or a focus proxy before it was shown) keeps it.
    if (QWidget* chosen = window->focusWidget(); chosen && chosen != window && window->isAncestorOf(chosen))
        return chosen->setFocus(Qt::OtherFocusReason);
    // Walks the focus chain once around from the window, stopping when it returns to the window or
    // meets a null link.
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        // Widgets that take focus only by click are skipped. isVisibleTo(window) lets this work
        // before the window itself is shown.
        if (window->isAncestorOf(w) && w->isEnabled() && w->isVisibleTo(window) && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    // When no widget qualifies, the window takes focus itself.
    window->setFocus(Qt::OtherFocusReason);
}

QList<int> mnemonicKeys(const QWidget* window)
{
    QList<int> keys;
    if (!window)
        return keys;
    const auto add = [&](const QString& text) {
        const QKeySequence k = QKeySequence::mnemonic(text);
        // Only the first key of the sequence is kept, as a combined int, and repeats are dropped;
        // text without a mnemonic gives an empty sequence and adds nothing.
        if (!k.isEmpty() && !keys.contains(k[0].toCombined()))
            keys << k[0].toCombined();
    };
    for (const QAbstractButton* b : window->findChildren<QAbstractButton*>())
        add(b->text());
    // A label counts only when it has a buddy.
    for (const QLabel* l : window->findChildren<QLabel*>())
        if (l->buddy())
            add(l->text());
    for (const QGroupBox* g : window->findChildren<QGroupBox*>())
        add(g->title());
    for (const QTabBar* t : window->findChildren<QTabBar*>())
        for (int i = 0; i < t->count(); ++i)
            add(t->tabText(i));
    return keys;
}

} // namespace WorkspaceKeys

void MenuMnemonics::yieldTo(const QWidget* window)
{
    // The QPointer becomes null once the menu bar is deleted, and then nothing is done.
    if (!m_bar)
        return;
    // A null window gives an empty list, so every menu gets its own title back.
    const QList<int> taken = WorkspaceKeys::mnemonicKeys(window);
    for (QAction* menu : m_bar->actions()) {
        // A menu's title is recorded the first time the menu is seen, before this code ever alters
        // it, so every later call starts from the menu's own title.
        if (!m_titles.contains(menu))
            m_titles.insert(menu, menu->text());
        const QString own = m_titles.value(menu);
        const QKeySequence k = QKeySequence::mnemonic(own);
        const bool clash = !k.isEmpty() && taken.contains(k[0].toCombined());
        QString shown = own;
        if (clash)
            shown.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', QStringLiteral("&&"));
        // setText is called only on a change, so repeated calls for the same window leave the
        // actions untouched.
        if (menu->text() != shown)
            menu->setText(shown);
    }
}
