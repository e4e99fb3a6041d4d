/*
 * Builds the Guarantor Ledger. patients() finds the distinct chart numbers of the cases whose
 * guarantor key matches the guarantor. document() prints the family total, then one ledger part
 * per patient through PatientLedgerReport::lineTable, grouped by patient and closed by a family
 * total.
 */
#include "GuarantorLedgerReport.h"

#include "Balances.h"
#include "ReportBuilder.h"
#include "Session.h"
#include "TcpQuery.h"
#include "TransactionLookup.h"

using namespace Report;

// Trimmed and upper-cased once here. That form is the parameter matched against the KVCAS
// guarantor key and is also passed to lineTable.
GuarantorLedgerReport::GuarantorLedgerReport(Session& session, const QString& guarantor)
    : m_session(session), m_guarantor(guarantor.trimmed().toUpper())
{
}

QList<PatientLedgerReport::Patient> GuarantorLedgerReport::patients() const
{
    Connection& c = m_session.connection();
    const QString key = TransactionLookup::keyColumn(c, QStringLiteral("KVCAS"), QStringLiteral("Guarantor"), true);
    TcpQuery q(c);
    q.setSql(QStringLiteral("SELECT DISTINCT [Chart Number] FROM KVCAS WHERE %1 = ? ORDER BY [Chart Number]").arg(key));
    q.setParams({m_guarantor});
    // Every chart number is collected and the query closed before any patient lookup runs on the
    // same connection.
    q.open();
    QStringList charts;
    for (; !q.eof(); q.next())
        charts << q.value(0).toString().trimmed();
    q.close();
    QList<PatientLedgerReport::Patient> found;
    for (const QString& chart : charts) {
        // A case whose patient row is gone still shows its lines, under the bare chart number.
        const auto patient = PatientLedgerReport::findPatient(c, chart);
        found.append(patient ? *patient : PatientLedgerReport::Patient{chart, QStringLiteral("Missing")});
    }
    return found;
}

Document GuarantorLedgerReport::document(int sliceRows) const
{
    Connection& c = m_session.connection();
    const auto guarantor = PatientLedgerReport::findPatient(c, m_guarantor);
    // When the guarantor has no patient row, the report still runs under the stored code with an
    // empty name.
    const QString chart = guarantor ? guarantor->chart : m_guarantor;
    const QString name = guarantor ? guarantor->name : QString();

    ReportBuilder b(title() + QStringLiteral(" - ") + chart);
    PatientLedgerReport::beginDocument(b, m_session, title(), chart + QStringLiteral("  ") + name);
    b.heading(QStringLiteral("Guarantor %1   %2").arg(chart, name));
    b.text(Balances::familyTotalText(Balances::familyTotal(c, chart)));
    b.spacer(2);
    QList<PatientLedgerReport::LedgerPart> parts;
    for (const PatientLedgerReport::Patient& p : patients())
        parts.append({p.chart, p.chart + QStringLiteral("  ") + p.name});
    PatientLedgerReport::lineTable(b, c, parts, sliceRows, m_guarantor)
        .groups(QStringLiteral("Patient"))
        .totals(QStringLiteral("Family Total"))
        .emptyText(QStringLiteral("No transactions have been posted to the guarantor's cases."));
    return b.build();
}
