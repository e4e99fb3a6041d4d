/*
 * Reads one user row from the KVSEC table by an exact primary-key match and interprets two of its
 * fields. findUpper copies every column into a SecurityUser; accessLevel and expiredOn then work
 * on that copy alone, with no further database access.
 */
#include "SecurityUser.h"

#include "TcpTable.h"

using namespace Qt::StringLiterals;

int SecurityUser::accessLevel() const
{
    const QString t = accessLevelText.trimmed();
    // Only a single character from 1 to 5 after trimming counts: "3" gives 3, while "12", "05",
    // "0", "" or "A" all fall through to 5.
    if (t.size() == 1 && t[0] >= u'1' && t[0] <= u'5')
        return t[0].digitValue();
    return 5;
}

bool SecurityUser::expiredOn(const QDate& today) const
{
    // An invalid expire date means the user never expires by date, so only the inactive flag can
    // refuse such a user.
    return inactive || (expireDate.isValid() && expireDate < today);
}

std::optional<SecurityUser> SecurityUser::findUpper(Connection& c, const QString& code)
{
    const QString key = code.trimmed();
    // A blank or whitespace-only code returns nothing without opening the table.
    if (key.isEmpty())
        return std::nullopt;
    TcpTable t(c);
    t.setTableName(u"KVSEC"_s);
    t.setIndexName(u"PRIMARY"_s);
    t.setExactMatch(true);
    t.open();
    if (!t.findKey({key}))
        return std::nullopt;
    SecurityUser u;
    u.code = t[u"Code"_s].asString();
    u.name = t[u"Name"_s].asString();
    u.passwordHash = t[u"Password"_s].asString();
    u.passwordUpperHash = t[u"Password Upper"_s].asString();
    u.accessLevelText = t[u"Access Level"_s].asString();
    u.expireDate = t[u"Expire Date"_s].asDate();
    u.inactive = t[u"Inactive"_s].asBoolean();
    u.question = t[u"Question"_s].asString();
    u.answerHash = t[u"Answer"_s].asString();
    u.groupId = t[u"Group_ID"_s].asString();
    u.ePrescribingUsername = t[u"ePrescribing Username"_s].asString();
    u.ePrescribingPasswordSealed = t[u"ePrescribing Password"_s].asString();
    u.cmUsername = t[u"CM_Username"_s].asString();
    u.cmPasswordSealed = t[u"CM_Password"_s].asString();
    u.cmEnable = t[u"CM_Enable"_s].asBoolean();
    return u;
}
