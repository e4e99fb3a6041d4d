/*
 * Plugs Qt's QMessageBox into the MessageBoxes service. Every box is set up by prepare() with its
 * icon, plain text with normalised line breaks and its caption, is parented through
 * parentWidget(), and runs modally with exec(). Standard-button questions turn the service's flags
 * into Qt buttons through the StandardButtons table and map the clicked button back, using
 * closedAnswer() when no mapped button was pressed. choose() adds custom push buttons instead and
 * answers with an index.
 */
#include "QtMessageBoxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Both directions search this table; a Button with no entry maps to QMessageBox::NoButton and is
// never shown.
constexpr std::pair<MessageBoxes::Button, QMessageBox::StandardButton> StandardButtons[] = {
    {MessageBoxes::Yes, QMessageBox::Yes},
    {MessageBoxes::YesToAll, QMessageBox::YesToAll},
    {MessageBoxes::No, QMessageBox::No},
    {MessageBoxes::NoToAll, QMessageBox::NoToAll},
    {MessageBoxes::Ok, QMessageBox::Ok},
    {MessageBoxes::Retry, QMessageBox::Retry},
    {MessageBoxes::Ignore, QMessageBox::Ignore},
    {MessageBoxes::Abort, QMessageBox::Abort},
    {MessageBoxes::Cancel, QMessageBox::Cancel},
};

QMessageBox::StandardButton toQt(MessageBoxes::Button b)
{
    for (const auto& [ours, qt] : StandardButtons) {
        if (ours == b)
            return qt;
    }
    return QMessageBox::NoButton;
}

MessageBoxes::Button fromQt(QMessageBox::StandardButton b)
{
    for (const auto& [ours, qt] : StandardButtons) {
        if (qt == b)
            return ours;
    }
    return MessageBoxes::NoButton;
}

} // namespace

QtMessageBoxes::QtMessageBoxes(const QString& configFolder, QWidget* parent)
    : MessageBoxes(configFolder)
    , m_parent(parent)
{
}

QString QtMessageBoxes::displayText(const QString& text)
{
    QString s = text;
    // "\r\n" is replaced first so that it becomes one break, not two: "a\r\nb" gives "a\nb",
    // whereas replacing the lone '\r' first would give "a\n\nb".
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    return s;
}

QWidget* QtMessageBoxes::parentWidget() const
{
    // An explicit parent wins. Otherwise the active modal dialog is used, so the box stacks above
    // an open dialog; failing that, the active window, which may be null and leaves the box
    // top-level.
    if (m_parent)
        return m_parent;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

namespace {

void prepare(QMessageBox& box, QMessageBox::Icon icon, const QString& text, const QString& title)
{
    box.setIcon(icon);
    // Plain text always: a message quoting user data must not turn into markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(QtMessageBoxes::displayText(text));
    // An empty title falls back to the application's display name.
    box.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
}

void show(QWidget* parent, QMessageBox::Icon icon, const QString& text, const QString& title)
{
    QMessageBox box(parent);
    prepare(box, icon, text, title);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

MessageBoxes::Button run(QMessageBox& box, MessageBoxes::Buttons buttons,
                         MessageBoxes::Button defaultButton, MessageBoxes::Button closed)
{
    QMessageBox::StandardButtons qtButtons;
    for (const auto& [ours, qt] : StandardButtons) {
        if (buttons.testFlag(ours))
            qtButtons |= qt;
    }
    box.setStandardButtons(qtButtons);
    // The default is set only when it is offered; otherwise Qt picks one.
    if (buttons.testFlag(defaultButton))
        box.setDefaultButton(toQt(defaultButton));
    box.exec();
    // When the box is closed without a mapped button, standardButton() gives NoButton and the
    // caller's `closed` answer is returned instead.
    const MessageBoxes::Button answer = fromQt(box.standardButton(box.clickedButton()));
    return answer == MessageBoxes::NoButton ? closed : answer;
}

} // namespace

void QtMessageBoxes::inform(const QString& text, const QString& title)
{
    show(parentWidget(), QMessageBox::Information, text, title);
}

void QtMessageBoxes::warning(const QString& text, const QString& title)
{
    show(parentWidget(), QMessageBox::Warning, text, title);
}

void QtMessageBoxes::error(const QString& text, const QString& title)
{
    show(parentWidget(), QMessageBox::Critical, text, title);
}

MessageBoxes::Button QtMessageBoxes::ask(const QString& text, const QString& title,
                                         Buttons buttons, Button defaultButton)
{
    QMessageBox box(parentWidget());
    prepare(box, QMessageBox::Question, text, title);
    return run(box, buttons, defaultButton, closedAnswer(buttons, defaultButton));
}

MessageBoxes::Button QtMessageBoxes::askSilenceable(int, const QString& text, const QString& title,
                                                    Buttons buttons, Button defaultButton,
                                                    bool& dontShowAgain)
{
    QMessageBox box(parentWidget());
    prepare(box, QMessageBox::Question, text, title);
    // The box owns the check box through its parent. It is read after exec() while the box, a
    // local variable, is still alive.
    auto* check = new QCheckBox(QStringLiteral("Don't show this message again"), &box);
    box.setCheckBox(check);
    const Button answer = run(box, buttons, defaultButton, closedAnswer(buttons, defaultButton));
    // Set even when the answer is Cancel; confirm() decides what is remembered.
    dontShowAgain = check->isChecked();
    return answer;
}

int QtMessageBoxes::choose(const QString& text, const QString& title, const QStringList& captions,
                           int defaultIndex)
{
    QMessageBox box(parentWidget());
    prepare(box, QMessageBox::Question, text, title);
    QList<QPushButton*> pushButtons;
    for (const QString& caption : captions) {
        // A "Cancel" button is what Escape and the close button press.
        const bool cancel = QString(caption).remove(u'&').compare(u"Cancel", Qt::CaseInsensitive) == 0;
        pushButtons.append(box.addButton(caption, cancel ? QMessageBox::RejectRole : QMessageBox::ActionRole));
    }
    // An index out of range, such as -1, leaves the box without a default button.
    if (defaultIndex >= 0 && defaultIndex < pushButtons.size())
        box.setDefaultButton(pushButtons[defaultIndex]);
    box.exec();
    QAbstractButton* pressed = box.clickedButton();
    // With nothing clicked, the escape button stands in; if there is none, pressed stays null and
    // indexOf() gives -1.
    if (!pressed)
        pressed = box.escapeButton();
    return int(pushButtons.indexOf(static_cast<QPushButton*>(pressed)));
}
