#pragma once

#include <QList>
#include <QString>

// The patient's relationship to the policy holder, as the case window offers it for each policy:
// a name shown in the list and the two-character code stored in "Insured Relationship Code #n".
struct RelationshipCode {
    QString name;
    QString code;
};

// The list in the order it is offered. Some codes appear twice ("Adopted Child" shares "19" with
// "Child"), so a code does not always lead back to one name.
const QList<RelationshipCode>& relationshipCodes();

// The code of a name of the list; empty for a name not in it.
QString relationshipCode(const QString& name);

// The short relationship stored in "Insured Relationship #n": an empty choice means "Self";
// "Self", "Spouse" and "Child" stay; "Adopted Child" is a "Child"; every other name is "Other".
QString shortRelationship(const QString& name);

// What a new case starts with for each policy.
inline const QString NewCaseRelationship = QStringLiteral("Self");
inline const QString NewCaseRelationshipCode = QStringLiteral("18");
