#pragma once

#include "BackupReminder.h"
#include "DataConnector.h"
#include "UpgradeWarning.h"

#include <QString>
#include <optional>

class DataConversion;
class LoginPrompt;
class NewPractice;
class OpenPractice;

// What start-up and the practice commands need from the screen. The desktop program shows its
// windows, each bound to the logic object handed over; tests script the answers.
class ShellUi : public ConnectorUi
{
public:
    // "Enter the Root Data Directory": the folder typed or chosen, nothing when cancelled.
    virtual std::optional<QString> askRootDataPath(const QString& suggestion) = 0;
    // Whether F7 is held down while the data module starts (forget the root folder).
    virtual bool f7Held() { return false; }

    // The Open Practice dialog, modal. True on OK; the choice is dialog.chosenPath().
    virtual bool runOpenPractice(OpenPractice& dialog) = 0;
    // The New Practice dialog, modal. True when a practice was created (or existing data chosen);
    // the folder is dialog.folder().
    virtual bool runNewPractice(NewPractice& dialog) = 0;

    // The Create Data question.
    enum class CreateChoice { NewData, ConvertWindows, ConvertExisting, Cancel };
    struct CreateDataAnswer {
        CreateChoice choice = CreateChoice::Cancel;
        bool addTutorial = false;
    };
    virtual CreateDataAnswer askCreateData() = 0;

    // "Which Conversion?", modal. True on OK with a conversion started.
    virtual bool runConversion(DataConversion& conversion) = 0;

    // The upgrade warning.
    virtual UpgradeWarning::Choice askUpgrade() = 0;
    // The backup reminder when the program closes.
    virtual BackupReminder::Choice askBackupReminder() = 0;

    // A practice was opened (its name), before its login.
    virtual void practiceOpened(const QString& /*dataSetName*/) {}

    // The login window for start-up and "Log In As Another User".
    virtual LoginPrompt& loginPrompt() = 0;
    // The last login window was left with "Change Practice".
    virtual bool loginChoseChangePractice() { return false; }
};

// Open windows as the practice commands see them. Transaction entry reports unsaved work through
// it; the main window counts and closes its other windows.
class OpenWindowsGuard
{
public:
    virtual ~OpenWindowsGuard() = default;
    // Transaction entry holds transactions not yet saved or applied.
    virtual bool transactionsUnsaved() const { return false; }
    // Windows other than the main window that are open.
    virtual int openWindowCount() const { return 0; }
    // Closes them; false when one refused.
    virtual bool closeAll() { return true; }
};

// A window that may hold transactions not yet saved or applied (transaction entry implements it);
// the main window asks each of its open windows before the practice or the user changes.
class UnsavedTransactions
{
public:
    virtual ~UnsavedTransactions() = default;
    virtual bool transactionsUnsaved() const = 0;
};
