/*
 * Builds the posting options from the practice options by option name, taking the switches as
 * flags and the location and tax codes as text. read() fetches the practice options through the
 * connection first and then converts them the same way.
 */
#include "PostingOptions.h"

#include "PracticeOptions.h"

PostingOptions PostingOptions::from(const PracticeOptions& options)
{
    PostingOptions o;
    o.multiplyUnitsTimesAmount = options.flag(QStringLiteral("Multiply Units Times Amt."));
    o.defaultLocationCode = options.text(QStringLiteral("Default Location Code"));
    o.forcePaymentApplication = options.flag(QStringLiteral("Force Payment Application"));
    o.enforceAcceptAssignment = options.flag(QStringLiteral("Enforce Accept Assignment"));
    o.autoCalculateTax = options.flag(QStringLiteral("Auto Calculate Tax"));
    o.defaultTaxCode = options.text(QStringLiteral("Default Tax Code"));
    o.suppressCopaymentMessage = options.flag(QStringLiteral("Suppress_Copayment_Message"));
    o.useSerializedSuperbills = options.flag(QStringLiteral("Use Serialized Superbills"));
    return o;
}

// Each call reads the options anew through the connection rather than using any cached copy.
PostingOptions PostingOptions::read(Connection& c) { return from(PracticeOptions::read(c)); }
