#include "MasterFileOptions.h"

#include "TcpTable.h"

#include <algorithm>

MasterFileOptions MasterFileOptions::read(Connection& c)
{
    MasterFileOptions o;
    TcpTable t(c);
    t.setTableName(QStringLiteral("KVOPT"));
    if (!t.tryOpen() || !t.hasRecord())
        return o;
    if (t.fieldExists(QStringLiteral("Numeric")))
        o.numericChartNumbers = t.field(QStringLiteral("Numeric")).asBoolean();
    if (t.fieldExists(QStringLiteral("Number_of_Diagnosis"))) {
        const Value v = t.field(QStringLiteral("Number_of_Diagnosis")).value();
        if (!v.isEmpty())
            o.numberOfDiagnosis = std::clamp(int(v.toInt()), 4, 8);
    }
    return o;
}
