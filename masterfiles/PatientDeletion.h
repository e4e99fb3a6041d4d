#pragma once

#include <QString>

class Session;

// Deleting a patient / guarantor record from the patient list. A person still named by a case (as
// its patient, guarantor or policy holder) or by a transaction keeps the record: the cases come
// first, so no account is left pointing at nobody.
namespace PatientDeletion {

// Checks the permission, the references and the user's confirmation, then deletes the KVPAT row and
// its custom data in one transaction, holding the patient lock. False when refused or declined.
bool deletePatient(Session& session, const QString& chart);

inline const QString Question = QStringLiteral("Are you sure you want to delete this patient?");
QString hasCasesMessage(const QString& chart);
QString referencedMessage(const QString& chart);

} // namespace PatientDeletion
