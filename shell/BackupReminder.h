#pragma once

#include <QString>
#include <functional>

// The "Backup Reminder" shown when the program closes while the practice asks for it.
class BackupReminder
{
public:
    enum class Choice { BackUpNow, ExitProgram, Cancel, Closed };

    static QString caption() { return QStringLiteral("Backup Reminder"); }
    static QString text();
    static QString dailyText();
    static QString pleaseText() { return QStringLiteral("PLEASE, BACK UP YOUR DATA!"); }
    static QString backUpCaption() { return QStringLiteral("&Back Up Data Now"); }
    static QString exitCaption() { return QStringLiteral("E&xit Program"); }
    static QString cancelCaption() { return QStringLiteral("Cancel"); }

    // Asks until an answer decides. "Back Up Data Now" runs the backup and closes when it worked
    // (a backup that could not run asks again); "Exit Program" closes; "Cancel" keeps the program
    // open; a window closed otherwise asks again. True: the program closes.
    static bool decide(const std::function<Choice()>& ask, const std::function<bool()>& backUp);
};
