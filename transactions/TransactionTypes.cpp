#include "TransactionTypes.h"

namespace TransactionTypes {

namespace {
// The type letter as stored; blank when empty or a blank.
QChar letter(QStringView type)
{
    return type.isEmpty() ? QChar(u' ') : type.front();
}
bool inRange(QStringView type, char16_t from, char16_t to)
{
    const QChar c = letter(type);
    return c.unicode() >= from && c.unicode() <= to;
}
} // namespace

bool isCharge(QStringView t) { return inRange(t, u'A', u'H'); }
bool isPayment(QStringView t) { return inRange(t, u'I', u'R'); }
bool isPatientPayment(QStringView t) { return inRange(t, u'J', u'O') || inRange(t, u'Q', u'R'); }
bool isLastPaymentType(QStringView t) { return inRange(t, u'I', u'O') || inRange(t, u'Q', u'R'); }
bool isAdjustment(QStringView t) { return inRange(t, u'S', u'V'); }
bool isRemovableAdjustment(QStringView t) { return inRange(t, u'S', u'Y'); }
bool isCopayment(QStringView t) { return inRange(t, u'J', u'L'); }
bool isDeductible(QStringView t) { return letter(t) == u'P'; }
bool isTakeBack(QStringView t) { return letter(t) == u'V'; }
bool isComment(QStringView t) { return letter(t) == u'Z'; }
bool isBlank(QStringView t) { return letter(t).isSpace(); }

const QList<QPair<QString, QString>>& definedTypes()
{
    static const QList<QPair<QString, QString>> types = {
        {QStringLiteral("A"), QStringLiteral("Procedure charge")},
        {QStringLiteral("B"), QStringLiteral("Product charge")},
        {QStringLiteral("C"), QStringLiteral("Inside lab charge")},
        {QStringLiteral("D"), QStringLiteral("Outside lab charge")},
        {QStringLiteral("E"), QStringLiteral("Global Surgical Procedure")},
        {QStringLiteral("G"), QStringLiteral("Tax")},
        {QStringLiteral("H"), QStringLiteral("Billing charge")},
        {QStringLiteral("I"), QStringLiteral("Insurance payment")},
        {QStringLiteral("J"), QStringLiteral("Cash copayment")},
        {QStringLiteral("K"), QStringLiteral("Check copayment")},
        {QStringLiteral("L"), QStringLiteral("Credit card copayment")},
        {QStringLiteral("M"), QStringLiteral("Cash payment")},
        {QStringLiteral("N"), QStringLiteral("Check payment")},
        {QStringLiteral("O"), QStringLiteral("Credit card payment")},
        {QStringLiteral("P"), QStringLiteral("Deductible")},
        {QStringLiteral("S"), QStringLiteral("Adjustment")},
        {QStringLiteral("T"), QStringLiteral("Insurance Adjustment")},
        {QStringLiteral("U"), QStringLiteral("Insurance Withhold Adjustment")},
        {QStringLiteral("V"), QStringLiteral("Insurance Take Back Adjustment")},
        {QStringLiteral("Z"), QStringLiteral("Comment")},
    };
    return types;
}

QString text(QStringView type)
{
    if (type.isEmpty())
        return {};
    for (const auto& [code, name] : definedTypes())
        if (code.front() == type.front())
            return name;
    return {};
}

} // namespace TransactionTypes

namespace Payers {

QString suffix(QStringView w)
{
    if (w == Primary) return QStringLiteral("-Primary");
    if (w == Secondary) return QStringLiteral("-Secondary");
    if (w == Tertiary) return QStringLiteral("-Tertiary");
    if (w == Guarantor) return QStringLiteral("-Guarantor");
    if (w == Attorney) return QStringLiteral("-Attorney");
    return {};
}

int carrierNumber(QStringView w)
{
    if (w == Primary) return 1;
    if (w == Secondary) return 2;
    if (w == Tertiary) return 3;
    return 0;
}

} // namespace Payers
