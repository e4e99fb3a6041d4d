#pragma once

#include <QDate>
#include <QString>

class Clock;
class Connection;
class MessageBoxes;
class PracticeOptions;
class Settings;

// What logic classes receive from the program: the open practice, the one door to the user, the
// clock, the workstation settings, who is logged in, the program date, the permission check and the
// practice's options. The user and the program date are read at each use, so a window that stays
// open follows "Log In As Another User" and "Set Program Date".
class Session
{
public:
    virtual ~Session() = default;

    virtual Connection& connection() = 0;
    virtual MessageBoxes& boxes() = 0;
    virtual const Clock& clock() const = 0;
    virtual Settings& settings() = 0;

    // The logged-in user's code; empty when the practice has no users.
    virtual QString userCode() const = 0;
    // The default date of new entries: the date set with "Set Program Date", else the clock's today.
    virtual QDate programDate() const = 0;

    // Asked by every guarded command before it acts. A refusal has already been shown (with the
    // chance to override) when this answers false; a practice without users allows everything.
    virtual bool allowed(int item) = 0;

    // The practice's options, read once and kept; the only reader of KVOPT.
    virtual const PracticeOptions& options() = 0;
    // After Program Options was saved (or another workstation changed them): read them again.
    virtual void reloadOptions() = 0;
};
