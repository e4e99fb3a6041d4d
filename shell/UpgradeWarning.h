/*
 * Holds the fixed texts of the upgrade warning window and the three answers it can give.
 * ShellUi::askUpgrade reports the user's answer as a Choice.
 */
#pragma once

#include <QString>

// The "Warning" window shown before the data of an older version is brought up to date.
class UpgradeWarning
{
public:
    // One answer per button, matching continueCaption, backUpCaption and cancelCaption.
    enum class Choice { ContinueWithoutBackup, BackUpNow, Cancel };

    static QString caption() { return QStringLiteral("Warning"); }
    static QString heading() { return QStringLiteral("Warning!"); }
    // backupText and noReturnText end in two spaces, so they run on as one paragraph when appended
    // to one another.
    static QString text()
    {
        return QStringLiteral("This data must be upgraded to work with this newer version of the program.  It will now be "
                              "automatically converted to work with the current version of Tollmark for Windows.");
    }
    static QString backupText() { return QStringLiteral("You should back up your data before proceeding with this conversion.  "); }
    static QString noReturnText()
    {
        return QStringLiteral("Once converted you will no longer be able to use this data with any previous versions of Tollmark.  ");
    }
    static QString continueCaption() { return QStringLiteral("Continue w/o Backup"); }
    // The ampersand marks the B as the button's keyboard accelerator.
    static QString backUpCaption() { return QStringLiteral("&Back Up Data Now"); }
    static QString cancelCaption() { return QStringLiteral("Cancel"); }
};
