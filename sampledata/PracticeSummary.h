#pragma once

#include "Currency.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

class Connection;

// What a practice holds, in figures: the rows of its main tables and the money of its transactions.
struct PracticeSummary {
    QList<QPair<QString, std::int64_t>> counts;   // ("Patients", n), ("Transactions", n), ...
    Currency charges, payments, adjustments, total;
    Currency patientBalances;                    // sum of the patients' stored account totals
    Currency patientRemainders;                  // sum of their stored patient remainders

    static PracticeSummary read(Connection& c);
    std::int64_t count(const QString& name) const;
    // The figures as lines of "name  value", names padded to one width.
    QStringList lines() const;
};
