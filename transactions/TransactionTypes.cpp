/*
 * Classifies transaction types by letter. A table gives each Class one or more inclusive letter
 * ranges. is() tests a type's first character against those ranges, and sql() turns the same
 * ranges into an SQL condition, so in-memory tests and queries share one definition. Classes
 * overlap: J counts as payment, patient payment, copayment and others. definedTypes() and text()
 * give display names by letter, and Payers maps payer values to a suffix and a carrier number.
 */
#include "TransactionTypes.h"

#include <QStringList>
#include <initializer_list>

namespace TransactionTypes {

namespace {

// Both ends are inclusive; a single letter is written with from equal to to.
struct Range {
    char16_t from, to;
};
struct Definition {
    Class cls;
    std::initializer_list<Range> ranges;
};
const Definition definitions[] = {
    {Class::Charge, {{u'A', u'H'}}},
    {Class::Payment, {{u'I', u'R'}}},
    {Class::PatientPayment, {{u'J', u'O'}, {u'Q', u'R'}}},
    {Class::LastPayment, {{u'I', u'O'}, {u'Q', u'R'}}},
    {Class::GuarantorPayment, {{u'J', u'O'}}},
    {Class::Adjustment, {{u'S', u'V'}}},
    {Class::RemovableAdjustment, {{u'S', u'Y'}}},
    {Class::Copayment, {{u'J', u'L'}}},
    {Class::Deductible, {{u'P', u'P'}}},
    {Class::TakeBack, {{u'V', u'V'}}},
    {Class::Comment, {{u'Z', u'Z'}}},
    {Class::Visit, {{u'A', u'A'}, {u'C', u'C'}}},
    {Class::ColouredPayment, {{u'I', u'P'}}},
};

// Searches the table linearly. A Class with no entry falls back to the first row, the Charge range
// A to H.
const Definition& definition(Class c)
{
    for (const Definition& d : definitions)
        if (d.cls == c)
            return d;
    return definitions[0];
}

// The type letter as stored; blank when empty or a blank.
QChar letter(QStringView type)
{
    // An empty type reads as a space. A space lies below 'A', so it matches no class but counts as
    // blank.
    return type.isEmpty() ? QChar(u' ') : type.front();
}

} // namespace

// Only the first character counts, so "A2" is a charge. The test is case-sensitive: 'a' sorts
// above 'Z' and matches nothing.
bool is(Class cls, QStringView type)
{
    const char16_t c = letter(type).unicode();
    for (const Range& r : definition(cls).ranges)
        if (c >= r.from && c <= r.to)
            return true;
    return false;
}

// Builds one condition per range, inserting column as given. For Charge and [Type] the result is
// ([Type] >= 'A' AND [Type] <= 'H'); for Visit it is ([Type] = 'A' OR [Type] = 'C').
QString sql(Class cls, const QString& column)
{
    QStringList parts;
    for (const Range& r : definition(cls).ranges) {
        if (r.from == r.to)
            parts << QStringLiteral("%1 = '%2'").arg(column, QChar(r.from));
        else
            parts << QStringLiteral("%1 >= '%2' AND %1 <= '%3'").arg(column, QChar(r.from), QChar(r.to));
    }
    if (parts.size() == 1)
        return QStringLiteral("(%1)").arg(parts.first());
    // Each AND pair is bracketed before the OR join, and the whole condition is bracketed so it
    // can be ANDed into a larger WHERE. For PatientPayment on column c: ((c >= 'J' AND c <= 'O')
    // OR (c >= 'Q' AND c <= 'R')).
    for (QString& p : parts)
        if (p.contains(QLatin1String(" AND ")))
            p = QStringLiteral("(%1)").arg(p);
    return QStringLiteral("(%1)").arg(parts.join(QStringLiteral(" OR ")));
}

bool isCharge(QStringView t) { return is(Class::Charge, t); }
bool isPayment(QStringView t) { return is(Class::Payment, t); }
bool isPatientPayment(QStringView t) { return is(Class::PatientPayment, t); }
bool isLastPaymentType(QStringView t) { return is(Class::LastPayment, t); }
bool isAdjustment(QStringView t) { return is(Class::Adjustment, t); }
bool isRemovableAdjustment(QStringView t) { return is(Class::RemovableAdjustment, t); }
bool isCopayment(QStringView t) { return is(Class::Copayment, t); }
bool isDeductible(QStringView t) { return is(Class::Deductible, t); }
bool isTakeBack(QStringView t) { return is(Class::TakeBack, t); }
bool isComment(QStringView t) { return is(Class::Comment, t); }
// True for an empty type and for any whitespace first character.
bool isBlank(QStringView t) { return letter(t).isSpace(); }
bool isVisit(QStringView t) { return is(Class::Visit, t); }
bool isGuarantorPayment(QStringView t) { return is(Class::GuarantorPayment, t); }

const QList<QPair<QString, QString>>& definedTypes()
{
    // Built once, on the first call. F, Q, R and W to Y fall inside class ranges but have no entry
    // here.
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

// Matches on the first character only; an unlisted letter or an empty type gives an empty name.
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

// Any value other than the five listed gives an empty suffix.
QString suffix(QStringView w)
{
    if (w == Primary) return QStringLiteral("-Primary");
    if (w == Secondary) return QStringLiteral("-Secondary");
    if (w == Tertiary) return QStringLiteral("-Tertiary");
    if (w == Guarantor) return QStringLiteral("-Guarantor");
    if (w == Attorney) return QStringLiteral("-Attorney");
    return {};
}

// Guarantor, Attorney and any other value give 0.
int carrierNumber(QStringView w)
{
    if (w == Primary) return 1;
    if (w == Secondary) return 2;
    if (w == Tertiary) return 3;
    return 0;
}

} // namespace Payers
