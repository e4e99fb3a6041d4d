#pragma once

#include "Currency.h"
#include "ReportDocument.h"

#include <QDate>
#include <QList>
#include <QString>

class Session;

// Unapplied Deposits: every deposit with part of its amount not yet applied to charges, in the
// order they were entered, with the payment and unapplied totals.
class UnappliedDepositsReport
{
public:
    struct Line {
        QDate date;
        std::int64_t entry = 0;
        QString payorType, payorName, description, checkNumber;
        Currency payment, unapplied;
    };

    explicit UnappliedDepositsReport(Session& session) : m_session(session) {}
    static QString title() { return QStringLiteral("Unapplied Deposits"); }

    QList<Line> lines(int sliceRows = 1000) const;
    Report::Document document(int sliceRows = 1000) const;

private:
    Session& m_session;
};

// Guarantor Quick Balance List: the Quick Balance of every guarantor at once: under each guarantor
// the patients of the cases that name it with what each owes now (the remainders of the patient-due
// charges, as the Quick Balance window sums them), and the guarantor's remainder total. Patients
// who owe nothing are left out, and so are guarantors with nothing owed.
class QuickBalanceListReport
{
public:
    struct Line {
        QString guarantor, guarantorName;
        QString chart, name;   // name "Missing" when the patient row is absent, as in the window
        Currency amount;
    };

    explicit QuickBalanceListReport(Session& session) : m_session(session) {}
    static QString title() { return QStringLiteral("Guarantor Quick Balance List"); }

    QList<Line> lines(int sliceRows = 1000) const;
    Report::Document document(int sliceRows = 1000) const;

private:
    Session& m_session;
};
