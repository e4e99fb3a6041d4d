/*
 * Turns Enter into Tab for a window. install puts one filter on the window, and watch with
 * ChildAdded extends it to every widget below. eventFilter replaces a qualifying Enter press with
 * a Tab sent to the focused widget. The filter is parented to the window, so it is destroyed with
 * it.
 */
#include "EnterAsTab.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

EnterAsTab* EnterAsTab::install(QWidget* window, bool on)
{
    if (!window || !on)
        return nullptr;
    auto* filter = new EnterAsTab(window);
    filter->watch(window);
    return filter;
}

void EnterAsTab::exempt(QWidget* widget)
{
    if (widget)
        m_exempt << widget;
}

void EnterAsTab::watch(QObject* object)
{
    object->installEventFilter(this);
    for (QObject* child : object->children())
        if (child->isWidgetType())
            watch(child);
}

bool EnterAsTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildAdded) {
        // Widgets made after the window (pages filled on demand) are watched too.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child && child->isWidgetType())
            watch(child);
        return false;
    }
    if (!m_on || event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Only plain or keypad Enter, with or without Shift, qualifies; combinations with Ctrl or Alt
    // pass through.
    if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // A key press that a child ignores travels on to its parents, which are watched too. Acting
    // only for the focus widget keeps one Enter from being turned into two Tabs.
    if (!w || w != QApplication::focusWidget())
        return false;
    for (QObject* o = w; o; o = o->parent())
        if (m_exempt.contains(o))
            return false;
    if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)
        || qobject_cast<QAbstractItemView*>(w))
        return false;
    // An editable combo's line edit has the combo as its parent, so an open list is found here too
    // and Enter still picks from it.
    if (auto* combo = qobject_cast<QComboBox*>(w->parentWidget() ? w->parentWidget() : w); combo && combo->view()->isVisible())
        return false;
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->view()->isVisible())
        return false;
    // A Tab of our own: the widget moves on the way it does for Tab, finishing its edit on the way.
    const bool back = key->modifiers() & Qt::ShiftModifier;
    QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(w, &tab);
    return true;
}
