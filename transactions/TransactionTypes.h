#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>
#include <cstdint>

// The one-letter Transaction Type of a KVTRN row (the Type of the code posted) and the classes the
// posting rules test. Classes go by letter range, so letters that have no text of their own (F, Q,
// R, W, X, Y) still fall into a class wherever stored data holds them. Letters are compared as
// stored, like the queries do; a blank type belongs to no class.
namespace TransactionTypes {

// The classes, each defined once (TransactionTypes.cpp) by its letter ranges; the tests below and
// the SQL conditions of sql() are both rendered from that one definition.
enum class Class {
    Charge,                // "A" to "H"
    Payment,               // "I" to "R"
    PatientPayment,        // "J" to "O", "Q", "R"
    LastPayment,           // "I" to "O", "Q", "R"
    GuarantorPayment,      // "J" to "O": the payments whose payer is the guarantor
    Adjustment,            // "S" to "V"
    RemovableAdjustment,   // "S" to "Y"
    Copayment,             // "J" to "L"
    Deductible,            // "P"
    TakeBack,              // "V"
    Comment,               // "Z"
    Visit,                 // "A", "C": the lines the visit series counts
    ColouredPayment,       // "I" to "P": the payment lines the entry grid colours by their unapplied amount
};
bool is(Class c, QStringView type);
// The class as an SQL condition on `column` (bracketed, or any expression such as
// "UPPER([Transaction Type])"), parenthesised: "([Transaction Type] >= 'A' AND [Transaction Type] <= 'H')".
// A null or blank type belongs to no class, in SQL as in C++.
QString sql(Class c, const QString& column = QStringLiteral("[Transaction Type]"));

// Shorthands of the common classes.
inline QString sqlCharge(const QString& column = QStringLiteral("[Transaction Type]")) { return sql(Class::Charge, column); }
inline QString sqlPayment(const QString& column = QStringLiteral("[Transaction Type]")) { return sql(Class::Payment, column); }
inline QString sqlVisit(const QString& column = QStringLiteral("[Transaction Type]")) { return sql(Class::Visit, column); }

// "A" to "H": charges (F included).
bool isCharge(QStringView type);
// "I" to "R": payments, the deductible "P" among them.
bool isPayment(QStringView type);
// "J" to "O", "Q", "R": payments made by the patient's side.
bool isPatientPayment(QStringView type);
// "I" to "O", "Q", "R": the payments the last-payment fields look at.
bool isLastPaymentType(QStringView type);
// "S" to "V": adjustments.
bool isAdjustment(QStringView type);
// "S" to "Y": adjustments as the removal of an applied adjustment tests them.
bool isRemovableAdjustment(QStringView type);
// "J", "K", "L": copayments.
bool isCopayment(QStringView type);
bool isDeductible(QStringView type);   // "P"
bool isTakeBack(QStringView type);     // "V"
bool isComment(QStringView type);      // "Z"
bool isBlank(QStringView type);
bool isVisit(QStringView type);              // "A", "C"
bool isGuarantorPayment(QStringView type);   // "J" to "O"

// "Procedure charge", ...; empty for a letter without a text.
QString text(QStringView type);
// The letters that have a text, with it, in letter order: what a code may be defined as.
const QList<QPair<QString, QString>>& definedTypes();

} // namespace TransactionTypes

// Who Paid of a payment and of an application row. Blank on an application row: an adjustment.
namespace Payers {
inline constexpr QStringView Primary = u"1";
inline constexpr QStringView Secondary = u"2";
inline constexpr QStringView Tertiary = u"3";
inline constexpr QStringView Guarantor = u"G";
inline constexpr QStringView Attorney = u"A";

// "-Primary", "-Secondary", "-Tertiary", "-Guarantor", "-Attorney"; empty otherwise.
QString suffix(QStringView whoPaid);
// "1".."3" -> 1..3; 0 for any other payer.
int carrierNumber(QStringView whoPaid);
} // namespace Payers

// Entry numbers of rows not yet saved. The entry window numbers its unsaved rows from a counter
// that starts at this base, so that unsaved payments can be applied to unsaved charges; such a
// number is never looked up in KVTRN.
namespace EntryNumbers {
inline constexpr std::int64_t TemporaryBase = 2000000000;
inline bool isTemporary(std::int64_t entry) { return entry >= TemporaryBase; }

class TemporaryCounter
{
public:
    // Set when the window opens and after each save.
    void reset() { m_last = TemporaryBase; }
    std::int64_t next() { return ++m_last; }

private:
    std::int64_t m_last = TemporaryBase;
};
} // namespace EntryNumbers
