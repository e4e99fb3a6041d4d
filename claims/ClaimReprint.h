#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

class Session;

// "Reprint Claim": paper claims put back to Ready To Send for one payer position, so that the
// claim print run takes them again (it gives them a new batch number).
namespace ClaimReprint {

inline const QString ManyQuestion = QStringLiteral(
    "If you continue, all claims selected will be\nassigned a new batch number and status.\nDo you want to continue?");
inline const QString EdiSelected =
    QStringLiteral("One or more EDI claims have been selected.\nSelect only Paper claims and try again.");

// Every claim must be billed on paper for `position` (1..3); otherwise nothing changes and the
// refusal is returned. The claims change together or not at all: one held by another workstation
// leaves them all as they were (the engine's lock message is thrown as DataError).
std::optional<QString> putBack(Session& session, const QList<std::int64_t>& claims, int position, bool estimates = false);

} // namespace ClaimReprint
