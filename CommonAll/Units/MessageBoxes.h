#pragma once

#include "MessageBoxSelections.h"

#include <QFlags>
#include <QString>
#include <QStringList>

// The one door from logic to the user. Logic never opens a window itself: it informs, warns,
// reports errors and asks through this service; the desktop program plugs in Qt message boxes,
// tests plug in a script.
//
// Texts are shown exactly as given; "\r" and "\n" inside them are line breaks.
class MessageBoxes
{
public:
    enum Button {
        NoButton = 0,
        Ok = 0x0001,
        Cancel = 0x0002,
        Yes = 0x0004,
        No = 0x0008,
        Retry = 0x0010,
        Abort = 0x0020,
        Ignore = 0x0040,
        YesToAll = 0x0080,
        NoToAll = 0x0100,
    };
    Q_DECLARE_FLAGS(Buttons, Button)

    // `configFolder` holds "MsgBox.ini", the remembered answers of silenced confirmations.
    explicit MessageBoxes(const QString& configFolder);
    virtual ~MessageBoxes();
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    // An empty title leaves the caption to the implementation (the program's name).
    virtual void inform(const QString& text, const QString& title = {}) = 0;
    virtual void warning(const QString& text, const QString& title = {}) = 0;
    virtual void error(const QString& text, const QString& title = {}) = 0;

    // A question with standard buttons. Closing the box without pressing a button answers
    // Cancel when it is offered, else No when offered, else the default button.
    virtual Button ask(const QString& text, const QString& title, Buttons buttons,
                       Button defaultButton) = 0;
    Button askYesNo(const QString& text, const QString& title = {}, Button defaultButton = Yes)
    {
        return ask(text, title, Buttons(Yes) | No, defaultButton);
    }

    // A question whose buttons carry their own captions ("&Back Up Data Now", "E&xit Program",
    // "Cancel"). Answers the index of the button pressed, or -1 when the box was closed.
    virtual int choose(const QString& text, const QString& title, const QStringList& captions,
                       int defaultIndex) = 0;

    // A confirmation the user may silence with "Don't show this message again". `id` is the
    // message's identity: once silenced, the remembered answer is returned without asking, until
    // clearSelections(). A Cancel answer is never remembered: it means "not now".
    Button confirm(int id, const QString& text, const QString& title, Buttons buttons,
                   Button defaultButton);

    // "Clear Message Box Selections": every silenced confirmation is asked again.
    void clearSelections() { m_selections.clear(); }
    MessageBoxSelections& selections() { return m_selections; }

    static QString buttonName(Button button);
    static Button buttonFromName(QStringView name);

protected:
    // Shows a silenceable confirmation; sets `dontShowAgain` when the user ticked the box.
    virtual Button askSilenceable(int id, const QString& text, const QString& title,
                                  Buttons buttons, Button defaultButton, bool& dontShowAgain) = 0;

    // The answer for a box closed without a button press (see ask()).
    static Button closedAnswer(Buttons buttons, Button defaultButton);

private:
    MessageBoxSelections m_selections;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MessageBoxes::Buttons)
