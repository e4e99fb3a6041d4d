/*
 * Reads one claim's comment and its patient's name from the claim table for the mode, builds the
 * window caption and the date-and-user stamp, and writes an edited comment back through the
 * table's primary index.
 */
#include "ClaimNote.h"

#include "Connection.h"
#include "Dates.h"
#include "RowQueries.h"
#include "Session.h"
#include "TcpTable.h"

std::optional<ClaimNote> ClaimNote::open(Session& session, ClaimCreation::Mode mode, std::int64_t claim)
{
    Connection& c = session.connection();
    ClaimNote note;
    // ClaimCreation picks the table for the mode, so estimates and claims share this code.
    note.m_table = ClaimCreation(session, mode).claimTable();
    note.m_claim = claim;
    const auto row = RowQueries::selectOne(
        c, QStringLiteral("SELECT [Chart Number], [Comment] FROM %1 WHERE [Claim Number] = ?").arg(note.m_table), {claim});
    if (!row)
        return std::nullopt;
    note.m_text = row->value(QStringLiteral("Comment")).toString();
    // An unknown chart leaves the patient name empty, and the caption then ends in " for ".
    note.m_patient = patientName(c, row->text(QStringLiteral("Chart Number")));
    return note;
}

QString ClaimNote::patientName(Connection& c, const QString& chart)
{
    const auto patient =
        RowQueries::selectOne(c, QStringLiteral("SELECT [Last Name], [First Name] FROM KVPAT WHERE [Chart Number] = ?"), {chart});
    return patient ? patient->text(QStringLiteral("Last Name")) + QStringLiteral(", ") + patient->text(QStringLiteral("First Name"))
                   : QString();
}

QString ClaimNote::caption() const
{
    return QStringLiteral("Claim Comment: Claim #") + QString::number(m_claim) + QStringLiteral(" for ") + m_patient;
}

// The date in formatMdy form, a blank, then the user code.
QString ClaimNote::stamp(const QDate& today, const QString& user) { return formatMdy(today) + u' ' + user; }

void ClaimNote::save(Session& session, const QString& text)
{
    TcpTable t(session.connection());
    t.setTableName(m_table);
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
    // If the claim is gone by the time of saving, nothing is written and the old text is kept.
    if (!t.findKey({m_claim}))
        return;
    t.edit();
    t.setValue(QStringLiteral("Comment"), text);
    t.post();
    // The kept text changes only after post() returns.
    m_text = text;
}
