#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The status of one payer position of a claim (Claim Status 1 to 3 of KVCLA) and its stored
// one-character code.
enum class ClaimStatus {
    Hold,          // "0"
    ReadyToSend,   // "1"
    Sent,          // "2"
    Rejected,      // "3"
    Challenge,     // "4"
    Alert,         // "5"
    Done,          // "6"
    Pending,       // "7"
};

namespace ClaimStatuses {
QString code(ClaimStatus status);
// nullopt for a code that is not a claim status (stored data may hold anything, blank included).
std::optional<ClaimStatus> fromCode(QStringView code);
// "Hold", "Ready To Send", "Sent", "Rejected", "Challenge", "Alert", "Done", "Pending".
QString name(ClaimStatus status);
// "Claim Status 1" .. "Claim Status 3" for the payer positions 1 to 3.
QString column(int position);
} // namespace ClaimStatuses
