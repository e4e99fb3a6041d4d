/*
 * Deletes one patient record, but only after it has passed each check in turn: a non-blank chart
 * and the Delete Patient permission, no cases or transactions, no case naming the person as
 * guarantor or insured, and the user's confirmation. The KVPAT row, and the KVCPD row where that
 * table exists, are removed in one transaction while the patient lock is held. Every refusal gives
 * false, and a database error gives false after its text is shown.
 */
#include "PatientDeletion.h"

#include "Connection.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PatientLock.h"
#include "PermissionItems.h"
#include "Session.h"
#include "TcpQuery.h"

namespace PatientDeletion {

QString hasCasesMessage(const QString& chart)
{
    return QStringLiteral("Patient %1 has cases or transactions and cannot be deleted.\nDelete the patient's cases first.").arg(chart);
}

QString referencedMessage(const QString& chart)
{
    return QStringLiteral("Patient %1 is the guarantor or policy holder of a case and cannot be deleted.").arg(chart);
}

bool deletePatient(Session& session, const QString& chart)
{
    // All comparisons upper-case both sides, so " ab1 " typed here matches a stored "AB1".
    const QString key = chart.trimmed().toUpper();
    if (key.isEmpty() || !session.allowed(PermissionItems::DeletePatient))
        return false;
    Connection& c = session.connection();
    MessageBoxes& boxes = session.boxes();
    try {
        const auto count = [&](const QString& sql) { return TcpQuery::scalar(c, sql, {Value(key)}).toInt(); };
        // KVTRN is counted only where the table exists, so a practice without it is checked by its
        // cases alone.
        if (count(QStringLiteral("SELECT COUNT(*) FROM KVCAS WHERE UPPER([Chart Number]) = ?")) > 0
            || (c.hasTable(QStringLiteral("KVTRN"))
                && count(QStringLiteral("SELECT COUNT(*) FROM KVTRN WHERE UPPER([Chart Number]) = ?")) > 0)) {
            boxes.warning(hasCasesMessage(key));
            return false;
        }
        if (TcpQuery::scalar(c,
                             QStringLiteral("SELECT COUNT(*) FROM KVCAS WHERE UPPER([Guarantor]) = ? OR UPPER([Insured #1]) = ? "
                                            "OR UPPER([Insured #2]) = ? OR UPPER([Insured #3]) = ?"),
                             {Value(key), Value(key), Value(key), Value(key)})
                .toInt()
            > 0) {
            boxes.warning(referencedMessage(key));
            return false;
        }
        // Any answer but Yes cancels, including No, which is the default button.
        if (boxes.askYesNo(Question, {}, MessageBoxes::No) != MessageBoxes::Yes)
            return false;
        const LockOwner owner{QStringLiteral("Patient / Guarantor")};
        PatientLock lock(c, &owner);
        // The lock is taken only after the user confirms. acquire is given the boxes, and when it
        // fails the function returns before anything is deleted.
        if (!lock.acquire(key, boxes))
            return false;
        Transaction tx(c);
        TcpQuery::exec(c, QStringLiteral("DELETE FROM KVPAT WHERE UPPER([Chart Number]) = ?"), {Value(key)});
        if (c.hasTable(QStringLiteral("KVCPD")))
            TcpQuery::exec(c, QStringLiteral("DELETE FROM KVCPD WHERE UPPER([Chart Number]) = ?"), {Value(key)});
        tx.commit();
        lock.release();
        return true;
    } catch (const DataError& e) {
        boxes.error(e.text());
        return false;
    }
}

} // namespace PatientDeletion
