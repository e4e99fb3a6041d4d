#pragma once

#include "RecordLock.h"

#include <QString>
#include <cstdint>

class Connection;

// The practice's table of logged-in users (KVLOG): one row per running session with a user logged
// in. A live session holds a record lock on its row, which the operating system or the server frees
// when the program ends in any way, and refreshes the row's `Modified` time (server time) every
// RefreshSeconds. Another session sees a row as stale, ignores it and deletes it, when its lock is
// free or when it was not refreshed for `staleMinutes`.
class LoggedInUsers
{
public:
    static constexpr int RefreshSeconds = 60;
    static constexpr int DefaultStaleMinutes = 5;

    LoggedInUsers(Connection& c, QString program, QString workstation, int staleMinutes = DefaultStaleMinutes);
    ~LoggedInUsers();   // releases the row lock; the row itself goes with leave()
    LoggedInUsers(const LoggedInUsers&) = delete;
    LoggedInUsers& operator=(const LoggedInUsers&) = delete;

    // A live row of the user (any case) in this program on another workstation.
    bool loggedInElsewhere(const QString& user);

    // This session now has `user` logged in: its row is written (or rewritten) and locked.
    void enter(const QString& user);
    // The session's heartbeat; keeps the row from going stale.
    void refresh();
    // The session's user logged out: its row is deleted and the lock freed.
    void leave();

    bool entered() const { return m_rowid != 0; }
    const QString& sessionId() const { return m_sessionId; }

private:
    bool tableExists();

    Connection& m_c;
    QString m_program;
    QString m_workstation;
    int m_staleMinutes;
    QString m_sessionId;
    QString m_user;
    LockOwner m_owner;
    std::int64_t m_rowid = 0;
};
