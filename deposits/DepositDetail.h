#pragma once

#include "Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>

class Connection;

// "Deposit Detail": what one deposit became. Each payment or adjustment drawn from the deposit
// (its transactions' Deposit ID) gives a row with its code and amount and what of it is not
// applied, followed by one row per charge it was applied to (the deposit's application rows) with
// the charge's code and amount.
class DepositDetail
{
public:
    struct Row {
        std::int64_t entry = 0;       // the payment or the charge
        bool charge = false;          // a charge row (Prod/Chrg columns) or a payment row (Pay/Adj columns)
        QString chart;
        QString patientName;          // "Last, First M"
        QString chargeCode;           // Prod/Chrg Code
        Currency chargeAmount;        // Prod/Chrg Amount
        Currency unapplied;           // a payment row's amount less its applications; 0 for a deductible
        QString type;                 // Transaction Type
        QDate from, to;               // Dates of Service
        QString payCode;              // Pay/Adj Code
        Currency payAmount;           // Pay/Adj Amount
    };

    static QStringList columnTitles();
    // The rows of the deposit, by chart and entry number; empty for a deposit nothing was drawn from.
    static QList<Row> rows(Connection& c, std::int64_t deposit);
    // A row as the grid shows it, one text per column title.
    static QStringList texts(const Row& row);
};
