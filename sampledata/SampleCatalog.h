#pragma once

#include <QList>
#include <QString>

// The fixed material the sample practice is made of: names and places, the practice's codes,
// carriers, receivers and diagnoses. The generator draws from these lists; nothing here depends on
// the seed or the size.
namespace SampleCatalog {

// What a code is used for when the generator composes a visit.
enum class Use {
    NewVisit,       // first visit of a patient
    Visit,          // office visit of an established patient
    Preventive,     // yearly check-up, by age
    Injection,
    InsideLab,
    OutsideLab,
    Xray,
    Minor,          // a procedure with a global period
    Supply,         // a product, taxable
    Forms,          // patient-only fee
    Missed,         // missed appointment fee (billing charge)
    FinanceCharge,  // billing charge on a past-due balance
    Tax,
    Payment,        // payment, adjustment, deductible and comment codes
};

struct Code {
    const char* code;
    char type;                  // transaction type letter
    const char* description;
    double fee;                 // price schedule A; the other letters derive from it
    char category;              // insurance category letter ('\0': none)
    Use use;
    bool copay = false;         // Require_Copayment
    bool taxable = false;
    bool patientOnly = false;
    bool negative = false;      // Adjustment Amount Negativ
    int globalDays = 0;
    const char* typeOfService = "";
    const char* modifier = "";  // Default Modifier 1
    int minAge = 0, maxAge = 200;   // preventive visits by age
};
const QList<Code>& codes();

// The payment-grid codes by role.
namespace Codes {
inline const QString InsurancePayment = QStringLiteral("INSPAY");
inline const QString CashCopay = QStringLiteral("COPAYCA");
inline const QString CheckCopay = QStringLiteral("COPAYCK");
inline const QString CardCopay = QStringLiteral("COPAYCC");
inline const QString Cash = QStringLiteral("CASH");
inline const QString Check = QStringLiteral("CHECK");
inline const QString Card = QStringLiteral("CREDIT");
inline const QString Deductible = QStringLiteral("DEDUCT");
inline const QString Adjustment = QStringLiteral("ADJ");
inline const QString PatientWriteOff = QStringLiteral("PATWO");
inline const QString SmallBalance = QStringLiteral("SMBAL");
inline const QString InsuranceWriteOff = QStringLiteral("INSWO");
inline const QString Withhold = QStringLiteral("WITHHOLD");
inline const QString TakeBack = QStringLiteral("TAKEBACK");
inline const QString Comment = QStringLiteral("COMMENT");
inline const QString BillingNote = QStringLiteral("NOTE");
inline const QString Tax = QStringLiteral("TAX");
inline const QString FinanceCharge = QStringLiteral("FINCHG");
inline const QString Missed = QStringLiteral("MISSED");
} // namespace Codes

// Sales tax rate of the practice's tax code, in percent.
inline constexpr double TaxRate = 7.25;

struct Carrier {
    const char* code;
    const char* name;
    const char* type;           // "Medicare", "Commercial", ...
    const char* insuranceClass; // KVINC code
    const char* billing;        // "Electronic" or "Paper" (primary claims)
    const char* receiver;       // KVECR code, "" for paper carriers
    int allowedPercent;         // allowed amounts as a share of fee schedule A
    int coveredPercent;         // what a policy usually pays of the allowed amount
    int deductible;             // usual annual deductible
    bool withholds = false;     // keeps back part of its payments
    bool secondaryOnly = false; // sold as a supplement
    const char* street;
    const char* city;
    const char* state;
    const char* zip;
    const char* phone;
};
const QList<Carrier>& carriers();

struct Receiver {
    const char* code;
    const char* name;
    const char* submitter;
    int maximumTransactions;
};
const QList<Receiver>& receivers();

struct Diagnosis {
    const char* code;
    const char* description;
};
const QList<Diagnosis>& diagnoses();

struct Place {
    const char* city;
    const char* state;
    const char* zip;      // first three digits; the generator adds two
    const char* area;     // telephone area code
};
const QList<Place>& places();

const QList<const char*>& lastNames();
const QList<const char*>& femaleNames();
const QList<const char*>& maleNames();
const QList<const char*>& streets();
const QList<const char*>& streetKinds();
const QList<const char*>& employers();
const QList<const char*>& specialties();

struct Named {
    const char* code;
    const char* description;
};
const QList<Named>& insuranceClasses();
const QList<Named>& billingCodes();

} // namespace SampleCatalog
