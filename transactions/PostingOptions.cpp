#include "PostingOptions.h"

#include "Connection.h"
#include "TcpTable.h"

PostingOptions PostingOptions::read(Connection& c)
{
    PostingOptions o;
    if (!c.hasTable(QStringLiteral("KVOPT")))
        return o;
    TcpTable t(c);
    t.setTableName(QStringLiteral("KVOPT"));
    t.open();
    t.first();
    if (!t.hasRecord())
        return o;
    auto flag = [&](const char* name, bool& out) {
        const QString n = QString::fromLatin1(name);
        if (t.fieldExists(n))
            out = t.field(n).asBoolean();
    };
    auto text = [&](const char* name, QString& out) {
        const QString n = QString::fromLatin1(name);
        if (t.fieldExists(n))
            out = t.field(n).asString().trimmed();
    };
    flag("Multiply Units Times Amt.", o.multiplyUnitsTimesAmount);
    text("Default Location Code", o.defaultLocationCode);
    flag("Force Payment Application", o.forcePaymentApplication);
    flag("Enforce Accept Assignment", o.enforceAcceptAssignment);
    flag("Auto Calculate Tax", o.autoCalculateTax);
    text("Default Tax Code", o.defaultTaxCode);
    flag("Suppress_Copayment_Message", o.suppressCopaymentMessage);
    flag("Use Serialized Superbills", o.useSerializedSuperbills);
    return o;
}
