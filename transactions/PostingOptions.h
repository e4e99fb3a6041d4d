#pragma once

#include <QString>

class Connection;
class PracticeOptions;

// The program options the posting rules and balances read, as cached from the practice's one-row
// options table KVOPT when the practice is opened.
struct PostingOptions {
    bool multiplyUnitsTimesAmount = false;   // "Multiply Units Times Amt."
    QString defaultLocationCode;             // "Default Location Code"
    bool forcePaymentApplication = false;    // "Force Payment Application"
    bool enforceAcceptAssignment = false;    // "Enforce Accept Assignment"
    bool autoCalculateTax = false;           // "Auto Calculate Tax"
    QString defaultTaxCode;                  // "Default Tax Code"
    bool suppressCopaymentMessage = false;   // "Suppress_Copayment_Message"
    bool useSerializedSuperbills = false;    // "Use Serialized Superbills"

    // From the practice's options; what they lack keeps the default above.
    static PostingOptions from(const PracticeOptions& options);
    // For tools without a session: the options read now.
    static PostingOptions read(Connection& connection);
};
