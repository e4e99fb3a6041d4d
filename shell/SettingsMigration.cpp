/*
 * Brings the workstation's saved settings up to this program's layout at start. run() first makes
 * sure the program's key exists: it copies the whole tree of the newest older version found, or,
 * when there is none, creates the key already marked current. It then walks the stored version
 * value up one step at a time. Each step removes that version's reset list and writes the next
 * version number, so a run that stops part-way resumes at the next step.
 */
#include "SettingsMigration.h"

#include "Settings.h"

const QString SettingsMigration::MenuVersionValue = QStringLiteral("KSTMenuVersion");

const QStringList& SettingsMigration::olderVersions()
{
    static const QStringList versions = {
        QStringLiteral("14 SP1"), QStringLiteral("14"),      QStringLiteral("12"),     QStringLiteral("11 SP3"),
        QStringLiteral("11 SP2"), QStringLiteral("11 SP1"),  QStringLiteral("11"),     QStringLiteral("10 SP2.1"),
        QStringLiteral("10 SP2"), QStringLiteral("10 SP1"),  QStringLiteral("10"),     QStringLiteral("9 SP 2"),
        QStringLiteral("9 SP 1"),
    };
    return versions;
}

QString SettingsMigration::olderVersionKey(const QString& version)
{
    return QStringLiteral("Software\\Tollmark\\Patient Accounting ") + version;
}

QStringList SettingsMigration::resetList(int version)
{
    // What changed shape between our menu versions. Keys are relative to the program's key; an
    // entry "key|value" removes one value only.
    switch (version) {
    case 0: return {QStringLiteral("MenuManager"), QStringLiteral("Menu Items")};
    case 1: return {QStringLiteral("Window Defaults\\TMainForm"), QStringLiteral("|BarsToShow")};
    case 2: return {QStringLiteral("Window Defaults\\TformOpenDatabase"), QStringLiteral("Window Defaults\\TformNewDatabase")};
    case 3: return {QStringLiteral("Grid Defaults\\TMainForm")};
    case 4: return {QStringLiteral("Window Defaults\\TformOptions")};
    case 5: return {QStringLiteral("MenuManager"), QStringLiteral("|BarsToShow")};
    case 6: return {QStringLiteral("Menu Items"), QStringLiteral("Window Defaults\\TformLogin")};
    default: return {};
    }
}

bool SettingsMigration::keyExists(Settings& settings, const QString& key)
{
    // A key counts as present when it holds at least one subkey or value, so an empty key left
    // behind is treated as absent.
    return !settings.subKeys(key).isEmpty() || !settings.valueNames(key).isEmpty();
}

void SettingsMigration::copyKey(Settings& settings, const QString& from, const QString& to)
{
    // Each value is read and written as text, and subkeys are copied depth first under the same
    // relative names.
    for (const QString& name : settings.valueNames(from))
        settings.writeString(to, name, settings.readString(from, name));
    for (const QString& sub : settings.subKeys(from))
        copyKey(settings, from + u'\\' + sub, to + u'\\' + sub);
}

void SettingsMigration::applyStep(Settings& settings, int version)
{
    for (const QString& entry : resetList(version)) {
        // An entry such as "|BarsToShow" has the bar at 0, so the value is removed from the
        // program's key itself (empty relative key) rather than removing a whole subkey.
        const qsizetype bar = entry.indexOf(u'|');
        if (bar >= 0)
            settings.removeValue(entry.left(bar), entry.mid(bar + 1));
        else
            settings.removeKey(entry);
    }
    // Written after each step, so the stored version always names the next step still owed.
    settings.writeInt(QString(), MenuVersionValue, version + 1);
}

SettingsMigration::Result SettingsMigration::run(Settings& settings)
{
    Result result;
    if (!keyExists(settings, Settings::RootKey)) {
        // Newest first, and the loop stops at the first key found, so only one older version is
        // ever copied.
        for (const QString& version : olderVersions()) {
            const QString key = olderVersionKey(version);
            if (keyExists(settings, key)) {
                copyKey(settings, key, Settings::RootKey);
                result.copiedFrom = key;
                break;
            }
        }
        if (result.copiedFrom.isEmpty()) {
            // Fresh settings hold no saved layouts to reset, so the key is marked current and no
            // steps run.
            settings.writeInt(QString(), MenuVersionValue, CurrentMenuVersion);
            result.created = true;
            settings.sync();
            return result;
        }
    }
    // A missing value reads as 0. From a stored 5, steps 5 and 6 run and the value ends at 7; a
    // value above 7 runs no steps.
    int version = settings.readInt(QString(), MenuVersionValue, 0);
    if (version < 1)
        version = 0;
    // A value from a newer program is left as it is: its settings are not ours to reset.
    while (version < CurrentMenuVersion) {
        applyStep(settings, version);
        result.stepsApplied << version;
        ++version;
    }
    settings.sync();
    return result;
}
