#pragma once

#include <QString>

class Connection;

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

    // Reads the first KVOPT row. A practice without the table or the row, or a table without one
    // of the columns, gets the defaults above for what is missing.
    static PostingOptions read(Connection& connection);
};
