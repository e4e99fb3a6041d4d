#pragma once

#include <QString>
#include <cstdint>

class BatchProgress;
class Session;

// The statement run for one chart that other windows start (payment application's "Print
// Statement Now", Quick Balance's Print, the case window after a change of guarantor): a Remainder
// statement through the creation run restricted to the chart, with the user's remembered minimum
// and without the run's own messages.
namespace ChartStatement {

inline const QString NoNewStatementQuestion =
    QStringLiteral("No new statements were created.\rDo you want to print the last created statement for this patient?");
inline const QString NoStatementsText = QStringLiteral("There are no statements to print");

// The run itself. Answers the last statement created; 0 when the run was refused (no right, or the
// first-time question answered No) or failed (the engine's text shown), below 0 when it created none.
std::int64_t create(Session& session, const QString& chart, BatchProgress& progress);

// A statement to print: the one the run creates, or, when it creates none, the chart's last
// statement if the user wants it ("There are no statements to print" when there is none).
// Answers the statement (0: none) and the print batch it goes with.
struct ToPrint {
    std::int64_t statement = 0;
    std::int64_t batch = 0;
};
ToPrint toPrint(Session& session, const QString& chart, BatchProgress& progress);

} // namespace ChartStatement
