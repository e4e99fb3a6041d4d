/*
 * Runs start-up as a chain of steps on the shared ShellSession. Each later step returns early on
 * the session's terminate flag or a failed result, so the first failure or cancel stops everything
 * after it. run migrates settings, connects the root, checks the command line, may run the time
 * program, then opens the last practice or falls into the first-open branch. Every exit goes
 * through finish, which turns the session's state into the result.
 */
#include "Startup.h"

#include "CommandLine.h"
#include "DataConversion.h"
#include "DataError.h"
#include "ExternalProgram.h"
#include "MessageBoxes.h"
#include "NewPractice.h"
#include "OpenPractice.h"
#include "Settings.h"
#include "SettingsMigration.h"
#include "ShellSession.h"
#include "ShellUi.h"
#include "TutorialPractice.h"

#include <QDebug>

Startup::Startup(ShellSession& session, ShellUi& ui, QStringList arguments)
    : m_session(session), m_ui(ui), m_arguments(std::move(arguments))
{
}

bool Startup::run()
{
    SettingsMigration::run(m_session.settings());

    const CommandLine line = CommandLine::parse(m_arguments);
    // The command line is parsed here only for the server type. Its errors are reported after the
    // root connects, by processCommandLine, which parses it again.
    if (!m_session.connectRoot(m_ui, line.remoteServer() ? ServerType::Remote : ServerType::Local))
        return finish();
    if (!processCommandLine())
        return finish();

    // Only the exact stored string "1" runs the time program; any other value, or none, skips it.
    if (m_session.settings().readString(ShellSession::DataKey, ShellSession::UseServerTimeValue) == u"1") {
        // The workstation's clock is set from the server's by the network time program, if installed.
        const ExternalProgram netTime(m_session.environment().programFolder, QStringLiteral("NetTime"));
        if (netTime.available())
            netTime.run({}, 30000);
    }
    openCurrentPractice();
    firstOpen();
    return finish();
}

// Both conditions must hold: a practice that is open while the flag is set still gives false.
bool Startup::finish() { return !m_session.terminated() && m_session.hasPractice(); }

bool Startup::processCommandLine()
{
    const CommandLine line = CommandLine::parse(m_arguments);
    if (line.errors().isEmpty())
        return true;
    for (const QString& error : line.errors())
        qWarning().noquote() << error;
    m_session.boxes().error(line.errors().join(u'\n'));
    m_session.terminate();
    return false;
}

void Startup::openCurrentPractice()
{
    const QString current = m_session.currentPractice();
    if (current.isEmpty() || m_session.terminated())
        return;
    // The result is ignored. A failed open leaves no practice, and firstOpen then offers the list
    // or Create Data.
    m_session.openPractice(current, true, m_ui);
}

void Startup::firstOpen()
{
    if (m_session.terminated() || m_session.hasPractice())
        return;
    bool listEmpty = true;
    try {
        // A database error while reading the list ends start-up with its message rather than being
        // treated as an empty list.
        listEmpty = m_session.practiceList().isEmpty();
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
        m_session.terminate();
        return;
    }
    // The unattended tutorial start is chosen even when practices are listed, ahead of the dialog
    // and the question.
    if (m_session.environment().startTutorial) {
        openTutorial();
        return;
    }
    if (!listEmpty)
        chooseFromList();
    else
        createData();
}

bool Startup::chooseFromList()
{
    // The dialog comes back after a practice that could not be opened, until one opens or the
    // user gives up.
    while (!m_session.terminated() && !m_session.hasPractice()) {
        OpenPractice dialog(m_session);
        if (!m_ui.runOpenPractice(dialog)) {
            m_session.terminate();
            return false;
        }
        // A failed open comes back round to a fresh dialog. The loop ends only once the flag is
        // set or a practice is open.
        m_session.openPractice(dialog.chosenPath(), true, m_ui);
    }
    return m_session.hasPractice();
}

void Startup::createData()
{
    const ShellUi::CreateDataAnswer answer = m_ui.askCreateData();
    switch (answer.choice) {
    case ShellUi::CreateChoice::NewData: {
        NewPractice dialog(m_session);
        if (!m_ui.runNewPractice(dialog)) {
            m_session.terminate();
            return;
        }
        if (m_session.openPractice(dialog.folder(), true, m_ui) != ShellSession::OpenResult::Opened)
            m_session.terminate();
        return;
    }
    case ShellUi::CreateChoice::ConvertWindows:
    case ShellUi::CreateChoice::ConvertExisting:
        convert(answer.choice == ShellUi::CreateChoice::ConvertWindows);
        return;
    case ShellUi::CreateChoice::Cancel:
        if (answer.addTutorial)
            openTutorial();
        else
            m_session.terminate();
        return;
    }
}

bool Startup::convert(bool /*windowsData*/)
{
    DataConversion conversion(m_session.environment().programFolder, m_session.boxes());
    m_ui.runConversion(conversion);
    // A converter lists what it converted; the list is read again.
    bool listEmpty = true;
    // Unlike in firstOpen, a read error here is swallowed and counts as an empty list, which ends
    // start-up with the no-data message.
    try {
        listEmpty = m_session.practiceList().isEmpty();
    } catch (const DataError&) {
    }
    if (listEmpty) {
        m_session.boxes().inform(noDataMessage());
        m_session.terminate();
        return false;
    }
    return chooseFromList();
}

bool Startup::openTutorial()
{
    bool ready = false;
    try {
        auto tutorial = m_session.tutorial();
        // A complete tutorial is only listed if it is missing from the list; otherwise it is
        // built, which also lists it.
        ready = tutorial->installed() ? tutorial->ensureListed() : tutorial->install();
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    // The open is not tried when installing or listing failed, and either failure ends start-up.
    if (!ready || m_session.openPractice(TutorialPractice::folder(m_session.rootPath()), true, m_ui)
                      != ShellSession::OpenResult::Opened) {
        m_session.terminate();
        return false;
    }
    return true;
}
