#pragma once

#include "BatchProgress.h"
#include "Currency.h"

#include <QString>
#include <cstdint>

class Connection;

// The practice's totals over every transaction, for the reports that show the receivables total.
struct PracticeTotals {
    bool skipped = false;
    Currency charges;            // "A" to "H"
    Currency payments;           // "I" to "R", and take-backs "V"
    Currency adjustments;        // "S", "T", "U", "W", "X"
    Currency total;              // every row
    std::int64_t procedureCharges = 0;   // rows of type "A"

    // "$###,###,##0.00", or "Skipped" for every figure of a skipped pass.
    QString chargesText() const { return text(charges); }
    QString paymentsText() const { return text(payments); }
    QString adjustmentsText() const { return text(adjustments); }
    QString totalText() const { return text(total); }
    QString procedureChargesText() const;

    inline static const QString Caption = QStringLiteral("Please Wait...");
    inline static const QString Text = QStringLiteral("Accumulating the Practice Totals");
    inline static const QString SkipButton = QStringLiteral("&Skip");
    inline static const QString SkipNote = QStringLiteral("Note: If you skip this process your report will not show the Total");
    inline static const QString SkippedText = QStringLiteral("Skipped");

private:
    QString text(Currency amount) const;
};

// Reads every KVTRN row once (streamed, never the whole table in memory) and adds its Amount by
// type; each running figure is rounded by the money rule after every addition.
//
// The progress shows "Please Wait..." (the window's title) with "Accumulating the Practice Totals"
// and a "&Skip" button: start(Text, rows / 500), then advance(1) after every 500 rows; when it
// answers false (the user skipped) the pass stops there and every figure reads "Skipped".
PracticeTotals computePracticeTotals(Connection& c, BatchProgress* progress = nullptr);
