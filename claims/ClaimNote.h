#pragma once

#include "ClaimCreation.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

class Connection;
class Session;

// The comment of one claim (Note on the claim list): read, stamped, saved.
class ClaimNote
{
public:
    // nullopt when the claim is not on file.
    static std::optional<ClaimNote> open(Session& session, ClaimCreation::Mode mode, std::int64_t claim);

    // "Smith, John": the patient of a claim as the claim windows name it; empty for an unknown chart.
    static QString patientName(Connection& c, const QString& chart);

    // "Claim Comment: Claim #12 for Smith, John"
    QString caption() const;
    const QString& text() const { return m_text; }
    // What Ctrl+T puts at the cursor: today's date, a blank and the user's code.
    static QString stamp(const QDate& today, const QString& user);
    // Writes the comment; throws DataError with the engine's text.
    void save(Session& session, const QString& text);

private:
    ClaimNote() = default;
    QString m_table;
    std::int64_t m_claim = 0;
    QString m_patient;
    QString m_text;
};
