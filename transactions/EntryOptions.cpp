#include "EntryOptions.h"

#include "Connection.h"
#include "TcpTable.h"

#include <algorithm>

EntryOptions EntryOptions::read(Connection& c)
{
    EntryOptions o;
    o.posting = PostingOptions::read(c);
    if (!c.hasTable(QStringLiteral("KVOPT")))
        return o;
    TcpTable t(c);
    t.setTableName(QStringLiteral("KVOPT"));
    t.open();
    t.first();
    if (!t.hasRecord())
        return o;
    auto has = [&](const char* name) { return t.fieldExists(QString::fromLatin1(name)); };
    if (has("Case Default") && t.field(QStringLiteral("Case Default")).asInteger() == 1)
        o.caseDefault = CaseDefault::Oldest;
    if (has("Number_of_Diagnosis") && !t.field(QStringLiteral("Number_of_Diagnosis")).isNull())
        o.numberOfDiagnosis = int(std::clamp<std::int64_t>(t.field(QStringLiteral("Number_of_Diagnosis")).asInteger(), 4, 8));
    if (has("Warn on Unapproved"))
        o.warnOnUnapproved = t.field(QStringLiteral("Warn on Unapproved")).asBoolean();
    if (has("Edit_Task"))
        o.editTask = t.field(QStringLiteral("Edit_Task")).asBoolean();
    return o;
}
