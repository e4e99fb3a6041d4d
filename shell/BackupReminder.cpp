/*
 * Supplies the reminder's fixed texts and the loop that turns the user's answers into a decision
 * to close or stay open.
 */
#include "BackupReminder.h"

QString BackupReminder::text()
{
    return QStringLiteral("Your data should be kept safe.  A backup of your data should be made on a different disk or tape.  "
                          "A backup is a copy of your data files that can be used if your working data files are lost or "
                          "damaged.  IF YOUR DATA BECOMES DAMAGED, YOUR ONLY RECOURSE IS TO RESTORE YOUR DATA FROM A BACKUP "
                          "THAT YOU HAVE MADE.");
}

QString BackupReminder::dailyText()
{
    return QStringLiteral("A backup of your data should be made on a DAILY basis, using a different diskette (or tape) for "
                          "each day of the week.");
}

bool BackupReminder::decide(const std::function<Choice()>& ask, const std::function<bool()>& backUp)
{
    // Only BackUpNow with a successful backup, ExitProgram or Cancel leave the loop; anything else
    // calls ask again.
    for (;;) {
        switch (ask()) {
        case Choice::BackUpNow:
            // A backup that reports failure falls through to the break, so the reminder is shown
            // once more instead of the program closing.
            if (backUp())
                return true;
            break;
        case Choice::ExitProgram:
            return true;
        case Choice::Cancel:
            return false;
        // A window closed without a button decides nothing and asks again.
        case Choice::Closed:
            break;
        }
    }
}
