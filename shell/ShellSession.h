#pragma once

#include "Connection.h"
#include "DataConnector.h"
#include "IdleLogoff.h"
#include "PracticeList.h"
#include "PracticeStore.h"
#include "ProgramOptions.h"
#include "PracticeOptions.h"
#include "SecuritySession.h"
#include "Session.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

class Clock;
class InstanceGuard;
class MessageBoxes;
class Settings;
class ShellUi;
class TutorialPractice;

// What the program runs in: the workstation's services and folders.
struct ShellEnvironment {
    Settings* settings = nullptr;
    MessageBoxes* boxes = nullptr;
    const Clock* clock = nullptr;
    QString programFolder;       // companion programs
    QString workstationFolder;   // the unclean-shutdown marker
    QString lockFolder;          // which practices this workstation's instances have open
    QString conninfo;            // the PostgreSQL database of a REMOTE installation
    QString schemaPrefix;        // keeps installations sharing one PostgreSQL database apart
    QString defaultRootPath;     // offered when no root data folder is stored yet
    // Nobody is there to answer start-up questions: a first start takes the default root folder
    // and makes and opens the tutorial practice instead of asking.
    bool startTutorial = false;
    SecurityConfig security;
};

// The state of one run of the program, without any window: the root connection and practice list,
// the open practice with its security session, cached options and program date, and the terminate
// flag of start-up. Logic of other windows receives it as their Session.
class ShellSession final : public Session
{
public:
    explicit ShellSession(ShellEnvironment environment);
    ~ShellSession();
    ShellSession(const ShellSession&) = delete;
    ShellSession& operator=(const ShellSession&) = delete;

    // Session
    Connection& connection() override { return *m_practice; }
    Settings& settings() override { return *m_env.settings; }
    MessageBoxes& boxes() override { return *m_env.boxes; }
    const Clock& clock() const override { return *m_env.clock; }
    QString userCode() const override;
    QDate programDate() const override;
    bool allowed(int item) override { return checkPermission(item); }
    // Built from the options row as the options window last read or saved it.
    const PracticeOptions& options() override;
    void reloadOptions() override;

    const ShellEnvironment& environment() const { return m_env; }

    // Once set, no further start-up step runs and the program ends without its main window.
    bool terminated() const { return m_terminated; }
    void terminate() { m_terminated = true; }

    // "Software\Tollmark": "Root Data Path", "Current Practice", "Use Server Time".
    static const QString DataKey;
    static const QString RootPathValue;
    static const QString CurrentPracticeValue;
    static const QString UseServerTimeValue;

    // The main data module's creation: F7, the server type, the root folder (asked for when none is
    // stored), the connection loop and the practice list. False (terminated) when cancelled.
    bool connectRoot(ShellUi& ui, ServerType type);
    bool rootConnected() const { return m_root != nullptr; }
    const QString& rootPath() const { return m_rootPath; }
    PracticeStore& store() { return *m_store; }
    PracticeList& practiceList() { return *m_list; }
    std::unique_ptr<TutorialPractice> tutorial();

    // Opening a practice, with its checks; withLogin logs the user in afterwards.
    enum class OpenResult { Opened, Failed, Terminated };
    OpenResult openPractice(const QString& folder, bool withLogin, ShellUi& ui);
    // The login of start-up and "Log In As Another User". A login that fails without "Change
    // Practice" ends the program.
    bool login(ShellUi& ui);
    void closePractice();

    bool hasPractice() const { return m_practice != nullptr; }
    Connection& practice() { return *m_practice; }
    const QString& practiceFolder() const { return m_folder; }
    const QString& dataSetName() const { return m_name; }
    // "Tollmark Advanced - " + the practice's name.
    QString caption() const;
    static QString captionFor(const QString& dataSetName);
    int dataVersion() const { return m_version; }
    SecuritySession* security() { return m_security.get(); }
    // The options window's editor of the options row.
    ProgramOptions& programOptions() { return *m_options; }
    bool practiceHasUsers() const { return m_security && m_security->securityOn(); }

    // Every guarded command asks first (allowed when no practice is open).
    bool checkPermission(int item);

    // The default date of new entries.
    void setProgramDate(const QDate& date) { m_programDate = date; }

    // The idle log-off as the practice's options set it (off without security).
    IdleLogoff& idleLogoff() { return m_idle; }
    // After the options or the user changed: the idle log-off follows them.
    void optionsChanged()
    {
        reloadOptions();
        applyOptions();
    }

    // Whether a practice folder is open here or in another instance on this workstation.
    bool practiceInUse(const QString& folder);

    // The backup program of the practice's options; false (with a message) when it cannot run.
    bool runBackup(Connection* practice = nullptr);

    // Closing goes ahead: the user's logout, the practice closed, the marker removed.
    void shutdown();

    // The path stored as "Current Practice".
    QString currentPractice() const;

private:
    // The data version check and, for older data, the upgrade after its warning. `version`: the
    // version the data is at afterwards.
    bool upgradeCheck(Connection& c, const QString& folder, ShellUi& ui, int& version);
    void uncleanShutdownCheck();
    void removeMarker();
    void applyOptions();

    ShellEnvironment m_env;
    bool m_terminated = false;
    QString m_rootPath;
    std::unique_ptr<PracticeStore> m_store;
    std::unique_ptr<Connection> m_root;
    std::unique_ptr<PracticeList> m_list;

    std::unique_ptr<Connection> m_practice;
    QString m_folder;
    QString m_name;
    int m_version = 0;
    std::unique_ptr<SecuritySession> m_security;
    std::unique_ptr<ProgramOptions> m_options;
    std::optional<PracticeOptions> m_practiceOptions;
    int m_practiceOptionsRevision = -1;
    std::unique_ptr<InstanceGuard> m_instance;
    bool m_ownsMarker = false;
    QDate m_programDate;
    IdleLogoff m_idle;
};
