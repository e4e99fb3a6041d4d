#pragma once

#include "BatchProgress.h"

#include <QString>
#include <cstdint>
#include <functional>

class Connection;

// A batch run: many units of work (a claim, a statement, a household, a slice of rows), each in a
// database transaction of its own. A unit that fails is rolled back whole and reported with the
// engine's text; the user's abort is honoured between units, so whatever was committed is whole.
//
//     SilentProgress quiet;                         // or the progress window, or ConsoleProgress
//     BatchRun run(connection, progress);           // stops at the first failure; NextUnit goes on
//     run.start(QStringLiteral("Creating Claims"), count);
//     RowStream cases(connection, QStringLiteral("KVCAS"), {QStringLiteral("Case Number")},
//                     QStringLiteral("Case Number"));
//     while (cases.next()) {
//         const std::int64_t number = cases.row().integer(QStringLiteral("Case Number"));
//         if (!run.unit(QStringLiteral("Case %1").arg(number), [&] { claims.create(number); }))
//             break;                                // aborted, or failed and told to stop
//     }
//     if (run.outcome().aborted) ...
//
// The work of a unit reads what it needs and writes through the connection; it throws DataError
// to fail (the layer does so for every engine error). Other exceptions are faults of the program:
// the unit is rolled back and the exception goes on to the caller.
class BatchRun
{
public:
    enum class OnFailure {
        StopRun,    // the first failed unit ends the run
        NextUnit,   // a failed unit is reported and the run goes on with the next
    };

    struct Outcome {
        std::int64_t done = 0;     // units committed
        std::int64_t failed = 0;   // units rolled back
        bool aborted = false;      // the user stopped the run
        QString lastFailure;       // "<label>: <engine text>" of the last failed unit
        int failureCode = 0;       // and its DataError code
        bool complete() const { return !aborted && failed == 0; }
    };

    BatchRun(Connection& c, BatchProgress& progress, OnFailure onFailure = OnFailure::StopRun)
        : m_c(c), m_progress(progress), m_onFailure(onFailure)
    {
    }

    // A stage of the run: tells the watcher its caption and number of units.
    void start(const QString& caption, std::int64_t total) { m_progress.start(caption, total); }

    // Runs one unit in its own transaction and moves the progress on by `weight`. Answers whether
    // the run goes on: false once the user aborted or a failure stopped it (then `work` of later
    // calls is not run).
    bool unit(const QString& label, const std::function<void()>& work, std::int64_t weight = 1);

    // Moves the progress on without a unit (rows skipped, read-only passes); false once aborted.
    bool advance(std::int64_t n = 1);
    // A line for the user.
    void note(const QString& text) { m_progress.note(text); }

    bool goOn() const { return !m_stopped; }
    const Outcome& outcome() const { return m_outcome; }
    Connection& connection() { return m_c; }

private:
    Connection& m_c;
    BatchProgress& m_progress;
    OnFailure m_onFailure;
    Outcome m_outcome;
    bool m_stopped = false;
};
