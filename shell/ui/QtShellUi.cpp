/*
 * Answers the shell's user-interface requests with Qt windows. Most requests hide the splash
 * window first, run a modal window bound to the logic object passed in, and return what that
 * window recorded. Windows open over the window given to setParentWindow, which also reparents the
 * login prompt. An application-wide event filter follows the F7 key, so start-up can ask whether
 * it is held. askCreateData and runConversion share one flag: choosing the Windows conversion
 * preselects it in the next conversion window, which then uses it up.
 */
#include "QtShellUi.h"

#include "DataConversion.h"
#include "NewPractice.h"
#include "OpenPractice.h"
#include "TformAskConvert.h"
#include "TformBackupReminder.h"
#include "TformDataNotFound.h"
#include "TformNewDatabase.h"
#include "TformOpenDatabase.h"
#include "TformRootDataDir.h"
#include "TformSplashCommon.h"
#include "TformWarnBackup.h"
#include "TformWhichConversion.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>

// Whether F7 is held down: key presses and releases reaching the program since it started.
class QtShellUi::F7Watcher final : public QObject
{
public:
    // The filter is installed on the application, so it sees key events for every window. It is
    // removed when the watcher is destroyed.
    F7Watcher() { qApp->installEventFilter(this); }
    ~F7Watcher() override { qApp->removeEventFilter(this); }
    bool held() const { return m_down; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Auto-repeats are ignored, so holding the key keeps it down. Only a real press sets
            // the state and only a release clears it.
            if (key->key() == Qt::Key_F7 && !key->isAutoRepeat())
                m_down = event->type() == QEvent::KeyPress;
        }
        // Returning false lets the key still reach the widget it was meant for.
        return false;
    }

private:
    bool m_down = false;
};

QtShellUi::QtShellUi(Settings& settings, MessageBoxes& boxes)
    : m_settings(settings), m_boxes(boxes), m_f7(std::make_unique<F7Watcher>())
{
}

QtShellUi::~QtShellUi() = default;

void QtShellUi::setParentWindow(QWidget* parent)
{
    m_parent = parent;
    m_login.setParent(parent);
}

void QtShellUi::beforeDialog()
{
    if (m_splash)
        m_splash->hide();
}

void QtShellUi::status(const QString& text)
{
    // Status text is dropped while no splash window is shown.
    if (m_splash && m_splash->isVisible())
        m_splash->setStatus(text);
}

DataNotFoundPrompt::Outcome QtShellUi::dataNotFound(DataNotFoundPrompt& prompt)
{
    beforeDialog();
    TformDataNotFound window(prompt, m_parent);
    window.exec();
    return window.outcome();
}

std::optional<QString> QtShellUi::chooseRootFolder(const QString& current)
{
    beforeDialog();
    // An empty result means the folder dialog was cancelled, and it becomes nullopt.
    const QString chosen = QFileDialog::getExistingDirectory(m_parent, QStringLiteral("Which Data Directory?"), current);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

std::optional<QString> QtShellUi::askRootDataPath(const QString& suggestion)
{
    beforeDialog();
    TformRootDataDir window(suggestion, m_parent);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.path();
}

bool QtShellUi::f7Held()
{
    // Pending events are processed first, so a press or release still in the queue reaches the
    // filter before the state is read.
    QApplication::processEvents();
    return m_f7->held();
}

bool QtShellUi::runOpenPractice(OpenPractice& dialog)
{
    beforeDialog();
    // The open-practice window can start a new practice through this callback. The callback goes
    // through runNewPractice, so it also hides the splash.
    TformOpenDatabase window(dialog, m_settings, [this](NewPractice& creation) { return runNewPractice(creation); }, m_parent);
    // Accepting the window is not enough: the dialog must also hold a chosen path.
    return window.exec() == QDialog::Accepted && !dialog.chosenPath().isEmpty();
}

bool QtShellUi::runNewPractice(NewPractice& dialog)
{
    beforeDialog();
    TformNewDatabase window(dialog, m_settings, m_parent);
    return window.exec() == QDialog::Accepted;
}

ShellUi::CreateDataAnswer QtShellUi::askCreateData()
{
    beforeDialog();
    TformAskConvert window(m_parent);
    window.exec();
    const CreateDataAnswer answer = window.answer();
    // Remembered so that runConversion can preselect the Windows conversion.
    m_convertWindows = answer.choice == CreateChoice::ConvertWindows;
    return answer;
}

bool QtShellUi::runConversion(DataConversion& conversion)
{
    beforeDialog();
    TformWhichConversion window(conversion, m_convertWindows, m_parent);
    // Cleared as soon as the window has taken it, so the preselection applies to this one
    // conversion window only.
    m_convertWindows = false;
    return window.exec() == QDialog::Accepted;
}

UpgradeWarning::Choice QtShellUi::askUpgrade()
{
    beforeDialog();
    TformWarnBackup window(m_parent);
    window.exec();
    return window.choice();
}

BackupReminder::Choice QtShellUi::askBackupReminder()
{
    // This request does not call beforeDialog, so the splash window is left as it is.
    TformBackupReminder window(m_parent);
    window.exec();
    return window.choice();
}
