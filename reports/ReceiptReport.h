#pragma once

#include "Currency.h"
#include "ReportDocument.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class Connection;
class Session;

// A receipt for the patient at the front desk: the practice's name and address, the patient, the
// chosen charges and the payments and adjustments, their totals, and what the account owes after
// them. Only saved lines are printed, so a receipt never shows what the ledger does not hold.
class ReceiptReport
{
public:
    struct Line {
        std::int64_t entry = 0;
        QDate date;
        std::int64_t caseNumber = 0;
        QString type;          // the Transaction Type letter
        QString code;
        QString description;
        QString whoPaid;
        QString checkNumber;
        Currency amount;
        bool isCharge() const;
    };

    struct Receipt {
        QString practiceName;
        QStringList practiceLines;   // street, city line, phone
        QString chart;
        QString patientName;         // "First M Last"
        QStringList patientLines;    // street, city line
        QList<Line> charges;         // charges and tax lines, in date and entry order
        QList<Line> payments;        // payments and adjustments, likewise
        Currency chargesTotal, paymentsTotal;
        Currency accountBalance;     // the chart's account total after every line posted
        Currency patientRemainder;   // what the guarantor owes now on the chart
        Currency linesTotal() const { return chargesTotal + paymentsTotal; }
    };

    // The chart's saved lines that a receipt can show (comments left out), of one case or of all
    // (caseNumber 0), in date and entry order: what the user chooses from.
    static QList<Line> chartLines(Connection& c, const QString& chart, std::int64_t caseNumber = 0);
    // The chart's lines dated from `from` to `to`, every case; one day's: the quick receipt of a visit.
    static QList<Line> datedLines(Connection& c, const QString& chart, const QDate& from, const QDate& to);
    static QList<Line> dayLines(Connection& c, const QString& chart, const QDate& date) { return datedLines(c, chart, date, date); }

    // A receipt of the chosen lines; entries that are not saved lines of the chart are ignored.
    ReceiptReport(Session& session, const QString& chart, QList<std::int64_t> entries);
    // The quick receipt: the chart's lines of `date` (to `to` when given).
    static ReceiptReport quick(Session& session, const QString& chart, const QDate& date, const QDate& to = {});

    Receipt receipt() const;
    Report::Document document() const;

    static QString title() { return QStringLiteral("Walkout Receipt"); }
    inline static const QString NothingToPrint = QStringLiteral("There are no saved transactions for this receipt.");

private:
    Session& m_session;
    QString m_chart;
    QList<std::int64_t> m_entries;
};
