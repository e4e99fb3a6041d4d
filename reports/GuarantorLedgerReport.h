#pragma once

#include "PatientLedgerReport.h"

#include <QList>

// The Guarantor Ledger: for each patient of the cases that name the guarantor, that patient's
// lines in those cases (date order, running balance, subtotal), and the family total at the end.
class GuarantorLedgerReport
{
public:
    GuarantorLedgerReport(Session& session, const QString& guarantor);

    // The patients whose cases name the guarantor, by chart number.
    QList<PatientLedgerReport::Patient> patients() const;
    Report::Document document(int sliceRows = PatientLedgerReport::DefaultSliceRows) const;

    static QString title() { return QStringLiteral("Guarantor Ledger"); }
    static QString notGuarantorMessage() { return QStringLiteral("This is not a guarantor's account."); }

private:
    Session& m_session;
    QString m_guarantor;
};
