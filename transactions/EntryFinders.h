#pragma once

#include "Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class Connection;

// The two look-ups of the entry window that find something of the open chart: its document
// numbers, and the cases whose transactions match a date, a procedure code or an amount.
namespace EntryFinders {

// One document number of a chart with what identifies it to the user.
struct DocumentLine {
    QString document;
    QDate firstDate;     // the earliest Date From of its lines
    Currency charges;    // the sum of its charge lines ("A" to "H")
};

// The chart's document numbers, newest first (by first date, then number); empty without a chart.
// Read through IDXDOCUMENT so it answers at once on a large practice.
QList<DocumentLine> documents(Connection& c, const QString& chart);

// What the user knows of a transaction; an empty criterion matches everything.
struct CaseCriteria {
    QDate date;                        // Date From
    QString code;                      // Procedure Code, in any case
    std::optional<Currency> amount;    // the amount as typed: a payment's negative amount matches too
    bool isEmpty() const { return !date.isValid() && code.trimmed().isEmpty() && !amount; }
};

struct CaseLine {
    std::int64_t caseNumber = 0;
    QString caseDescription;
    QDate date;
    QString code;
    Currency amount;
    std::int64_t entryNumber = 0;
};

// The chart's transactions that match every given criterion, newest first, each with its case.
QList<CaseLine> findCases(Connection& c, const QString& chart, const CaseCriteria& criteria);

} // namespace EntryFinders
