/*
 * Maps names of the patient-to-insured relationship to their two-character codes and to a short
 * relationship name. The list is a function-local static, built once on first use and then read by
 * relationshipCode. shortRelationship works from fixed names alone and does not consult the list.
 */
#include "RelationshipCodes.h"

const QList<RelationshipCode>& relationshipCodes()
{
    // Names are unique but codes repeat: "19", "17" and "G8" each belong to two names.
    static const QList<RelationshipCode> list = {
        {QStringLiteral("Self"), QStringLiteral("18")},
        {QStringLiteral("Spouse"), QStringLiteral("01")},
        {QStringLiteral("Child"), QStringLiteral("19")},
        {QStringLiteral("Other"), QStringLiteral("G8")},
        {QStringLiteral("Grandfather or Grandmother"), QStringLiteral("04")},
        {QStringLiteral("Grandson or Granddaughter"), QStringLiteral("05")},
        {QStringLiteral("Nephew or Niece"), QStringLiteral("07")},
        {QStringLiteral("Adopted Child"), QStringLiteral("19")},
        {QStringLiteral("Foster Child"), QStringLiteral("10")},
        {QStringLiteral("Ward"), QStringLiteral("15")},
        {QStringLiteral("Stepson"), QStringLiteral("17")},
        {QStringLiteral("Stepdaughter"), QStringLiteral("17")},
        {QStringLiteral("Employee"), QStringLiteral("20")},
        {QStringLiteral("Unknown"), QStringLiteral("21")},
        {QStringLiteral("Handicapped Dependent"), QStringLiteral("22")},
        {QStringLiteral("Sponsored Dependent"), QStringLiteral("23")},
        {QStringLiteral("Dependent of a Minor Dependent"), QStringLiteral("24")},
        {QStringLiteral("Significant Other"), QStringLiteral("29")},
        {QStringLiteral("Mother"), QStringLiteral("32")},
        {QStringLiteral("Father"), QStringLiteral("33")},
        {QStringLiteral("Other Adult"), QStringLiteral("G8")},
        {QStringLiteral("Emancipated Minor"), QStringLiteral("36")},
        {QStringLiteral("Organ Donor"), QStringLiteral("39")},
        {QStringLiteral("Cadaver Donor"), QStringLiteral("40")},
        {QStringLiteral("Injured Plaintiff"), QStringLiteral("41")},
        {QStringLiteral("Child Where Insured Has No Financial Responsibility"), QStringLiteral("43")},
    };
    return list;
}

QString relationshipCode(const QString& name)
{
    // Linear scan with exact, case-sensitive comparison; "self" in lower case finds nothing and
    // yields an empty code.
    for (const RelationshipCode& r : relationshipCodes())
        if (r.name == name)
            return r.code;
    return {};
}

QString shortRelationship(const QString& name)
{
    // An empty name gives "Self" here, while relationshipCode("") returns an empty code.
    if (name.isEmpty())
        return QStringLiteral("Self");
    if (name == u"Self" || name == u"Spouse" || name == u"Child")
        return name;
    if (name == u"Adopted Child")
        return QStringLiteral("Child");
    // Any other input, listed or not, ends here: "Stepson", "Other Adult" and an unknown name all
    // give "Other".
    return QStringLiteral("Other");
}
