/*
 * Gives the security tests a database holding only the security tables, and helpers that insert
 * users straight into KVSEC. The helpers also drive logins and read the KVLIO log back. session()
 * creates the test's one session on first use and starts it, and login() and the tests then share
 * it. TearDown releases that session before boxes.verify(), so the check sees everything the
 * session showed, including while it is destroyed.
 */
#include "SecurityFixture.h"

#include "SchemaTable.h"
#include "TcpTable.h"

#include <ostream>

void SecurityTest::SetUp()
{
    EngineTest::SetUp();
    // A skipped test stops here, so nothing touches db() for it.
    if (IsSkipped())
        return;
    for (const SchemaTable& t : securityTables())
        db().createTable(t.def);
}

void SecurityTest::TearDown()
{
    m_session.reset();
    boxes.verify();
    EngineTest::TearDown();
}

void SecurityTest::addUser(const NewUser& user)
{
    const PasswordHasher hasher(PasswordHasher::minimal());
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVSEC"));
    t.open();
    t.append();
    t[QStringLiteral("Code")].setValue(user.code);
    // The display name is derived from the code, e.g. "CLERK" gives "CLERK Name".
    t[QStringLiteral("Name")].setValue(user.code + QStringLiteral(" Name"));
    // The level is stored as text, e.g. 4 becomes "4".
    t[QStringLiteral("Access Level")].setValue(QString::number(user.level));
    t[QStringLiteral("Expire Date")].setValue(user.expireDate);
    t[QStringLiteral("Inactive")].setValue(user.inactive);
    t[QStringLiteral("Question")].setValue(user.question);
    // The answer is upper-cased in its ASCII letters before hashing, so answers differing only in
    // that case hash from the same text. An empty answer leaves the field unset.
    if (!user.answer.isEmpty())
        t[QStringLiteral("Answer")].setValue(hasher.hash(upperAscii(user.answer)));
    t.post();
    // The password is stored only after the KVSEC row is posted, through the policy with the
    // fixture clock. It is given both the exact and the upper-case hash from hashes().
    PasswordPolicy::storePassword(db(), clock, user.code, hasher.hashes(user.password));
}

std::unique_ptr<SecuritySession> SecurityTest::makeSession(const QString& workstation, Connection* connection,
                                                           MessageBoxes* messageBoxes)
{
    SecurityConfig config;
    config.workstation = workstation;
    config.hashLimits = PasswordHasher::minimal();
    // A null connection or box script falls back to the test's own db() and boxes.
    return std::make_unique<SecuritySession>(connection ? *connection : db(), clock,
                                             messageBoxes ? *messageBoxes : boxes, testSecrets(), config);
}

SecuritySession& SecurityTest::session()
{
    // Created once per test and started once; later calls return the same session, so logins and
    // overrides carry over between calls.
    if (!m_session) {
        m_session = makeSession(QStringLiteral("WS-A"));
        m_session->start();
    }
    return *m_session;
}

LoginLogic::Outcome SecurityTest::login(const QString& name, const QString& password)
{
    // Each call builds a fresh LoginLogic over the shared session.
    LoginLogic logic(session());
    return logic.attempt(name, password);
}

QList<SecurityTest::LogEntry> SecurityTest::logEntries()
{
    QList<LogEntry> out;
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVLIO"));
    t.open();
    for (t.first(); !t.eof(); t.next())
        out << LogEntry{t[QStringLiteral("User")].asString(), t[QStringLiteral("In Out")].asString(),
                        t[QStringLiteral("Successful")].asBoolean(), t[QStringLiteral("Note")].asString()};
    return out;
}

SecurityTest::LogEntry SecurityTest::lastLogEntry()
{
    const QList<LogEntry> all = logEntries();
    // An empty log gives a default entry (empty strings, not successful), so a comparison fails
    // instead of reading past the end.
    return all.isEmpty() ? LogEntry{} : all.last();
}

// Lets gtest print a row in failure messages, e.g. {CLERK, In, ok, "Success"}.
void PrintTo(const LoginLogRow& e, std::ostream* os)
{
    *os << '{' << e.user.toStdString() << ", " << e.inOut.toStdString() << ", "
        << (e.successful ? "ok" : "failed") << ", \"" << e.note.toStdString() << "\"}";
}

bool ScriptedLoginPrompt::run(LoginLogic& login)
{
    ++runs;
    EXPECT_EQ(login.mode(), LoginLogic::Mode::Override);
    // std::exchange empties the queue, so each queue serves one run only; a later run with nothing
    // queued tries nothing and returns false, standing for Cancel.
    const QList<Try> queued = std::exchange(tries, {});
    for (const Try& t : queued) {
        // Failed tries before a success still go through attempt() and show their boxes, which the
        // test must script.
        if (login.attempt(t.name, t.password) == LoginLogic::Outcome::Success)
            return true;
    }
    return false;
}
