#pragma once

#include <QList>
#include <QString>

class Settings;

// The fixed database users and groups every practice is created with: the program connects as
// "Startup" before a person logs in, the interface engine as "HL7User", and so on. Their passwords
// are installation secrets kept in the workstation settings, never in the source.
struct DictionaryUser {
    QString name;
    QString group;
};

// The administrator of a practice's database.
QString dictionaryAdministrator();
// "HL7User", "Startup", "User", "Secure" and the program's own user, with their groups.
const QList<DictionaryUser>& dictionaryUsers();
// "Users", "Security", "Kestrelco".
const QStringList& dictionaryGroups();

// "Software\Tollmark\Dictionary Users": one value per user (the administrator included) holding its
// password. A user without one gets a new random password, saved there. Workstations that connect
// as these users need the same values.
QString dictionaryUserPassword(Settings& settings, const QString& user);
inline const QString DictionaryUsersKey = QStringLiteral("Software\\Tollmark\\Dictionary Users");
