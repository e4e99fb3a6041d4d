#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Settings;

// Brings the workstation settings up to this version of the program at start.
//
// The program's key keeps "KSTMenuVersion": each version step removes the saved window, grid and
// bar settings whose shape changed in the next version and raises the value by one, until it is
// CurrentMenuVersion. A workstation without the key inherits the settings of the newest older
// version it still has, then takes the same steps.
class SettingsMigration
{
public:
    static constexpr int CurrentMenuVersion = 7;
    static const QString MenuVersionValue;   // "KSTMenuVersion"

    // Older versions, newest first; each lived under "Software\Tollmark\Patient Accounting <version>".
    static const QStringList& olderVersions();
    static QString olderVersionKey(const QString& version);

    // The keys (and "key|value" single values) removed by the step from `version` to version + 1.
    static QStringList resetList(int version);

    struct Result {
        QString copiedFrom;       // the older key whose settings were taken over, if any
        QList<int> stepsApplied;  // the versions that were reset, in order
        bool created = false;     // no settings at all: the key was made new
    };
    static Result run(Settings& settings);

private:
    static bool keyExists(Settings& settings, const QString& key);
    static void copyKey(Settings& settings, const QString& from, const QString& to);
    static void applyStep(Settings& settings, int version);
};
