#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The Status of a statement (KVSTA) and its stored one-character code.
enum class StatementStatus {
    Hold,          // "0"
    ReadyToSend,   // "1"
    Sent,          // "2"
    Failed,        // "3"
    Done,          // "4"
    Challenge,     // "5"
};

// The Statement Type of a statement: standard "S" or remainder "R".
enum class StatementType {
    Standard,      // "S"
    Remainder,     // "R"
};

namespace StatementStatuses {
QString code(StatementStatus status);
// nullopt for a code that is not a statement status (stored data may hold anything).
std::optional<StatementStatus> fromCode(QStringView code);
// "Hold", "Ready to send", "Sent", "Failed", "Done", "Challenge".
QString name(StatementStatus status);
} // namespace StatementStatuses

namespace StatementTypes {
QString code(StatementType type);
std::optional<StatementType> fromCode(QStringView code);
} // namespace StatementTypes
