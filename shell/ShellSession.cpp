/*
 * Holds one shell run: the root connection and practice list, then the open practice with its
 * connection, options, security session, instance guard, unclean-shutdown marker and idle log-off
 * interval. connectRoot() must succeed first, since openPractice(), tutorial() and practiceInUse()
 * use the store and list it makes. openPractice() checks rights, the conversion lock, content,
 * data version and options on a new connection, and only then closes the old practice and swaps in
 * the new one. After that come the shutdown check, the security session, login and applyOptions().
 * closePractice() tears these down in reverse dependency order, and shutdown() also removes the
 * marker this run owns.
 */
#include "ShellSession.h"

#include "Clock.h"
#include "DataError.h"
#include "ExternalProgram.h"
#include "InstanceGuard.h"
#include "LastConnection.h"
#include "LoginLogic.h"
#include "MessageBoxes.h"
#include "NewPractice.h"
#include "OpenPractice.h"
#include "PracticeDatabase.h"
#include "ServiceSecrets.h"
#include "Settings.h"
#include "ShellUi.h"
#include "ShutdownMarker.h"
#include "TcpQuery.h"
#include "TutorialPractice.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

const QString ShellSession::DataKey = QStringLiteral("Software\\Tollmark");
const QString ShellSession::RootPathValue = QStringLiteral("Root Data Path");
const QString ShellSession::CurrentPracticeValue = QStringLiteral("Current Practice");
const QString ShellSession::UseServerTimeValue = QStringLiteral("Use Server Time");

namespace {
const QString RightsMessage = QStringLiteral("You do not have rights to this data path.");
const QString ConversionLockMessage = QStringLiteral("Autoconversion in progress.  Cannot open data.");
const QString ConversionLockFile = QStringLiteral("autoconv.lck");

std::unique_ptr<QLockFile> conversionLock(const QString& folder)
{
    auto lock = std::make_unique<QLockFile>(QDir(folder).filePath(ConversionLockFile));
    // A stale lock time of 0 turns off the age test, so a lock held through a long conversion is
    // not taken over for its age.
    lock->setStaleLockTime(0);
    return lock;
}

// Another workstation or instance is bringing this folder's data up to date.
bool conversionRunning(const QString& folder)
{
    auto lock = conversionLock(folder);
    // tryLock(0) does not wait. Only LockFailedError means another holder; any other error, such
    // as an unwritable folder, is treated as no conversion running.
    if (!lock->tryLock(0))
        return lock->error() == QLockFile::LockFailedError;
    // The probe released its own lock at once, so it never blocks a conversion that starts
    // afterwards.
    lock->unlock();
    return false;
}
} // namespace

ShellSession::ShellSession(ShellEnvironment environment) : m_env(std::move(environment))
{
    Q_ASSERT(m_env.settings && m_env.boxes && m_env.clock);
    m_programDate = m_env.clock->today();
}

ShellSession::~ShellSession()
{
    // Exceptions are swallowed because a destructor must not throw; closePractice() can still
    // throw from the connection or security teardown.
    try {
        closePractice();
    } catch (...) {
    }
}

QString ShellSession::captionFor(const QString& dataSetName) { return QStringLiteral("Tollmark Advanced - ") + dataSetName; }

QString ShellSession::caption() const { return captionFor(m_name); }

QString ShellSession::currentPractice() const { return m_env.settings->readString(DataKey, CurrentPracticeValue); }

bool ShellSession::connectRoot(ShellUi& ui, ServerType type)
{
    Settings& s = settings();
    // Holding F7 at start drops the stored root path, so the user is asked for it again below.
    if (ui.f7Held())
        s.removeValue(DataKey, RootPathValue);
    try {
        m_store = std::make_unique<PracticeStore>(type, m_env.conninfo, m_env.schemaPrefix);
    } catch (const DataError& e) {
        boxes().error(e.text());
        terminate();
        return false;
    }
    LastConnection(m_env.workstationFolder).setType(type);

    QString root = s.readString(DataKey, RootPathValue).trimmed();
    if (root.isEmpty()) {
        // A tutorial start never asks and uses the default root path.
        if (m_env.startTutorial) {
            root = m_env.defaultRootPath;
        } else {
            const std::optional<QString> answer = ui.askRootDataPath(m_env.defaultRootPath);
            if (!answer) {
                terminate();
                return false;
            }
            root = answer->trimmed();
        }
        // A bare drive name such as "D:" gets a slash so that it names the drive's root folder.
        if (root.endsWith(u':'))
            root += u'/';
        // A folder named for the first time is made; one that cannot be made is reported by the
        // connection loop like any other unreachable folder.
        if (!root.isEmpty())
            QDir().mkpath(root);
        s.writeString(DataKey, RootPathValue, DataConnector::normalizePath(root));
    }
    const QString stored = DataConnector::normalizePath(root);
    m_root = m_store->connectRoot(root, ui);
    if (!m_root) {
        terminate();
        return false;
    }
    if (root != stored)
        s.writeString(DataKey, RootPathValue, root);
    s.sync();
    m_rootPath = root;
    try {
        // When the practice list cannot be read, the root connection is dropped as well, so no
        // half-connected root stays behind.
        m_list = std::make_unique<PracticeList>(*m_root);
    } catch (const DataError& e) {
        boxes().error(e.text());
        m_root.reset();
        terminate();
        return false;
    }
    return true;
}

std::unique_ptr<TutorialPractice> ShellSession::tutorial()
{
    // Needs connectRoot() to have succeeded, since it dereferences the store and list; the lambda
    // lets the tutorial ask whether a folder is open anywhere.
    return std::make_unique<TutorialPractice>(*m_store, *m_list, settings(), m_rootPath, boxes(),
                                              [this](const QString& folder) { return practiceInUse(folder); }, m_env.clock);
}

bool ShellSession::practiceInUse(const QString& folder)
{
    const QString dir = PracticeList::normalizedPath(folder);
    // A folder is in use when this session has it open, or when any instance holds the caption
    // lock for its data set's name.
    if (hasPractice() && m_folder == dir)
        return true;
    // Without a list, or for a folder not in it, only this session's own practice counts.
    const auto entry = m_list ? m_list->findByPath(dir) : std::nullopt;
    return entry && InstanceGuard::captionInUse(m_env.lockFolder, captionFor(entry->name));
}

QString ShellSession::userCode() const
{
    return m_security ? m_security->userCode() : QString();
}

QDate ShellSession::programDate() const
{
    // An invalid program date falls back to the clock's today.
    return m_programDate.isValid() ? m_programDate : clock().today();
}

const PracticeOptions& ShellSession::options()
{
    // -1 stands for no options, so closing a practice forces a rebuild into defaults. For example,
    // a load gives revision 1 and a save revision 2, so the cache is rebuilt from savedValues() on
    // the next call. The returned reference stays valid only until the next rebuild.
    const int revision = m_options ? m_options->revision() : -1;
    if (!m_practiceOptions || revision != m_practiceOptionsRevision) {
        m_practiceOptions = m_options ? PracticeOptions(m_options->savedValues()) : PracticeOptions();
        m_practiceOptionsRevision = revision;
    }
    return *m_practiceOptions;
}

void ShellSession::reloadOptions()
{
    // Another workstation may have saved them: read the row again (an editor with unsaved changes
    // keeps them).
    if (m_options && !m_options->modified()) {
        try {
            m_options->load();
        } catch (const DataError& e) {
            // A failed read keeps the values already loaded; the cache is still reset below so it
            // is rebuilt from them.
            qWarning().noquote() << "The program options could not be read again:" << e.text();
        }
    }
    m_practiceOptions.reset();
}

bool ShellSession::checkPermission(int item)
{
    // Without a security session every item is allowed.
    if (!m_security)
        return true;
    return m_security->checkPermission(item);
}

ShellSession::OpenResult ShellSession::openPractice(const QString& folder, bool withLogin, ShellUi& ui)
{
    // The practice open now stays open until the new one has passed its checks.
    const QString dir = PracticeList::normalizedPath(folder);
    // An empty path, a path that is not a folder and a folder without rights all get the same
    // rights message.
    if (dir.isEmpty() || !QFileInfo(dir).isDir() || !DataConnector::checkRights(dir)) {
        boxes().error(RightsMessage);
        return OpenResult::Failed;
    }
    if (conversionRunning(dir)) {
        boxes().error(ConversionLockMessage);
        return OpenResult::Failed;
    }
    switch (m_store->content(dir)) {
    // No message is shown here for a folder with no data.
    case PracticeStore::Content::None:
        return OpenResult::Failed;
    case PracticeStore::Content::SchedulingOnly: {
        // Data of the scheduling program alone: its accounting data is made first.
        NewPractice creation(*this, dir);
        if (!ui.runNewPractice(creation))
            return OpenResult::Failed;
        break;
    }
    case PracticeStore::Content::Practice:
    // Invalid content goes on, so the version check and options load below decide what is
    // reported.
    case PracticeStore::Content::Invalid:
        break;
    }

    std::unique_ptr<Connection> c;
    auto options = std::unique_ptr<ProgramOptions>();
    try {
        c = m_store->openPractice(dir, false);
        c->setClock(m_env.clock);
    } catch (const DataError& e) {
        boxes().error(e.text());
        return OpenResult::Failed;
    }
    int version = 0;
    if (!upgradeCheck(*c, dir, ui, version))
        return terminated() ? OpenResult::Terminated : OpenResult::Failed;
    try {
        options = std::make_unique<ProgramOptions>(*c);
        options->load();
    } catch (const DataError& e) {
        // Any failure to read the options row is reported as incompatible data, and the real
        // reason goes only to the log.
        boxes().error(PracticeDatabase::incompatibleDataMessage());
        qWarning().noquote() << "The program options could not be read:" << e.text();
        return OpenResult::Failed;
    }
    try {
        // The audit triggers, as the practice's audit list wants them.
        ProgramOptions::applyAuditList(*c, options->auditList());
    } catch (const DataError& e) {
        // Audit trigger problems are logged only, and the practice still opens.
        qWarning().noquote() << "The audit triggers could not be checked:" << e.text();
    }

    // Each return above leaves the practice already open untouched, and the new connection is
    // released as `c` goes out of scope.
    closePractice();
    m_version = version;
    m_practice = std::move(c);
    m_options = std::move(options);
    m_practiceOptions.reset();
    m_folder = dir;
    m_name = m_list->dataSetName(dir);
    // Runs after m_folder and m_name are set, because the instance guard takes its caption from
    // m_name and the log entry uses m_folder.
    uncleanShutdownCheck();

    ServiceSecrets secrets = ServiceSecrets::fromSettings(settings());
    // Invalid service secrets only warn; the security session is built with them anyway.
    if (!secrets.isValid())
        boxes().warning(secrets.problem());
    m_security = std::make_unique<SecuritySession>(*m_practice, clock(), boxes(), std::move(secrets), m_env.security);
    m_security->setLoginPrompt(&ui.loginPrompt());
    m_programDate = clock().today();
    settings().writeString(DataKey, CurrentPracticeValue, dir);
    settings().sync();

    ui.practiceOpened(m_name);
    if (withLogin && !login(ui))
        return terminated() ? OpenResult::Terminated : (hasPractice() ? OpenResult::Opened : OpenResult::Failed);
    applyOptions();
    // Data a restore replaced was kept until the practice started again: it has.
    try {
        // Folders in m_keepSetAside keep their set-aside data; the others have theirs discarded
        // once opened.
        if (!m_keepSetAside.contains(dir))
            m_store->discardSetAside(dir);
    } catch (const DataError& e) {
        qWarning().noquote() << "The data set aside by a restore could not be removed:" << e.text();
    }
    return OpenResult::Opened;
}

bool ShellSession::upgradeCheck(Connection& c, const QString& dir, ShellUi& ui, int& current)
{
    std::optional<int> version;
    try {
        // A version that cannot be read stays empty and is judged by versionState() like any other
        // value.
        version = PracticeDatabase(c).dataVersion();
    } catch (const DataError&) {
    }
    switch (PracticeDatabase::versionState(version)) {
    case PracticeDatabase::VersionState::Incompatible:
        boxes().error(PracticeDatabase::incompatibleDataMessage());
        return false;
    case PracticeDatabase::VersionState::Current:
        current = *version;
        return true;
    case PracticeDatabase::VersionState::Upgradable:
        break;
    }
    for (;;) {
        const UpgradeWarning::Choice choice = ui.askUpgrade();
        if (choice == UpgradeWarning::Choice::ContinueWithoutBackup)
            break;
        // A backup leads back to the same question; only continuing goes on to the upgrade, and
        // any other choice ends the run.
        if (choice == UpgradeWarning::Choice::BackUpNow) {
            runBackup(&c, dir);
            continue;
        }
        removeMarker();
        terminate();
        return false;
    }
    // Other workstations are kept out while the data is converted.
    auto lock = conversionLock(dir);
    // A lock already held means another converter is at work: the open fails, but the run is not
    // terminated.
    if (!lock->tryLock(0)) {
        boxes().error(ConversionLockMessage);
        return false;
    }
    try {
        // Upgrade errors are only logged, because success is judged by reading the data version
        // again afterwards.
        PracticeDatabase(c).upgrade();
    } catch (const UpgradeError& e) {
        qWarning().noquote() << "The upgrade stopped:" << e.detail();
    } catch (const DataError& e) {
        qWarning().noquote() << "The upgrade stopped:" << e.text();
    }
    lock->unlock();
    try {
        version = PracticeDatabase(c).dataVersion();
    } catch (const DataError&) {
        version.reset();
    }
    if (!version || *version < PracticeDatabase::CurrentDataVersion) {
        boxes().error(PracticeDatabase::upgradeFailedMessage());
        removeMarker();
        terminate();
        return false;
    }
    current = *version;
    return true;
}

void ShellSession::uncleanShutdownCheck()
{
    m_instance = std::make_unique<InstanceGuard>(m_env.lockFolder, caption());
    // A second instance on the same practice leaves the check, and the marker, to the first.
    if (!m_instance->first() || m_ownsMarker)
        return;
    ShutdownMarker marker(m_env.workstationFolder);
    // The marker is removed on a normal shutdown, so finding it at start means the last run did
    // not end that way.
    if (marker.exists()) {
        // Logged before the warning is shown, so a run that dies on the warning still counts it.
        ShutdownMarker::logUncleanShutdown(m_folder, clock().now());
        boxes().warning(ShutdownMarker::warningText());
    } else {
        marker.create();
    }
    m_ownsMarker = true;
}

void ShellSession::removeMarker()
{
    // A second instance never removes the marker. With no instance guard yet, as when an upgrade
    // is refused before one is made, it is removed.
    if (m_instance && !m_instance->first())
        return;
    ShutdownMarker(m_env.workstationFolder).remove();
    m_ownsMarker = false;
}

bool ShellSession::login(ShellUi& ui)
{
    if (!m_security)
        return false;
    // Override mode is left first, so the checks below see the ordinary state.
    if (m_security->overrideMode())
        m_security->leaveOverride();
    // An already logged-in session skips start() and goes straight to the prompt.
    if (m_security->state() != SecuritySession::State::LoggedIn) {
        switch (m_security->start()) {
        case SecuritySession::StartResult::SecurityOff:
            applyOptions();
            return true;
        case SecuritySession::StartResult::Failed:
            removeMarker();
            terminate();
            return false;
        case SecuritySession::StartResult::LoginRequired:
            break;
        }
    }
    bool loggedIn = false;
    {
        LoginLogic logic(*m_security);
        loggedIn = ui.loginPrompt().run(logic);
    }
    if (loggedIn) {
        applyOptions();
        return true;
    }
    if (ui.loginChoseChangePractice()) {
        OpenPractice dialog(*this);
        if (ui.runOpenPractice(dialog))
            return openPractice(dialog.chosenPath(), true, ui) == OpenResult::Opened;
    }
    removeMarker();
    terminate();
    return false;
}

void ShellSession::applyOptions()
{
    int minutes = 0;
    // The interval stays 0, meaning no auto log-off, without options, without users, or with the
    // flag off; otherwise it is "Log Off Min" minutes.
    if (m_options && practiceHasUsers() && m_options->flag(QStringLiteral("Auto Log Off")))
        minutes = m_options->number(QStringLiteral("Log Off Min"));
    m_idle.setInterval(minutes);
    // Counts as activity now, so a new interval starts from this moment rather than from earlier
    // input.
    m_idle.activity(clock().now());
}

void ShellSession::closePractice()
{
    if (m_security && m_security->state() == SecuritySession::State::LoggedIn) {
        try {
            m_security->logout();
        } catch (const DataError& e) {
            qWarning().noquote() << "The logout could not be recorded:" << e.text();
        }
    }
    // Security and options are dropped before the connection, because each was built on a
    // reference to it.
    m_security.reset();
    m_options.reset();
    m_practiceOptions.reset();
    m_practice.reset();
    // The marker and m_ownsMarker are left alone; only shutdown() and removeMarker() deal with
    // them.
    m_instance.reset();
    m_folder.clear();
    m_name.clear();
    m_version = 0;
    m_idle.setInterval(0);
}

void ShellSession::shutdown()
{
    // Read before closePractice(), so the marker is removed only when this run owned it.
    const bool owned = m_ownsMarker;
    closePractice();
    if (owned)
        ShutdownMarker(m_env.workstationFolder).remove();
    m_ownsMarker = false;
}

bool ShellSession::runBackup(Connection* c, const QString& folder)
{
    // An injected backup hook replaces the external program entirely; an empty folder means the
    // open practice's folder.
    if (m_env.backup) {
        const QString dir = folder.isEmpty() ? m_folder : folder;
        return !dir.isEmpty() && m_env.backup(*this, dir);
    }
    // An explicit connection, as during an upgrade before the practice is installed, is used
    // before the open one.
    Connection* db = c ? c : m_practice.get();
    QString program = PracticeDatabase::defaultBackupProgram();
    QString commandLine;
    if (db) {
        try {
            TcpQuery q(*db);
            q.setSql(QStringLiteral("SELECT [Backup Program], [Backup Command Line] FROM KVOPT"));
            q.open();
            if (!q.eof()) {
                if (!q.value(0).isEmpty())
                    program = q.value(0).toString().trimmed();
                commandLine = q.value(1).toString();
            }
        } catch (const DataError&) {
        }
    }
    const ExternalProgram backup(m_env.programFolder, program);
    if (!backup.available()) {
        boxes().error(ExternalProgram::notInstalledMessage(program));
        return false;
    }
    if (!backup.run(QProcess::splitCommand(commandLine))) {
        boxes().error(QStringLiteral("The backup program \"%1\" did not complete.").arg(program));
        return false;
    }
    return true;
}
