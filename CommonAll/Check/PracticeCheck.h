#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class BatchProgress;
class BatchRun;
class Connection;

// One place where a practice does not hold together.
struct Breach {
    QString kind;      // the invariant's short name: "amounts paid", "patient balance"
    QString table;     // where the faulty row is: "KVTRN", "KVPAX", "KVPAT"
    QString key;       // which row: "Entry Number 17", "Chart SMIJO000"
    QString detail;    // what differs, with both figures

    // "<kind>: <table> <key>: <detail>"
    QString text() const;
    bool operator==(const Breach&) const = default;
};

using BreachReporter = std::function<void(const Breach&)>;

// The practice check: every invariant the modules keep, checked over a whole practice. The
// practice is only read; every breach is reported as it is found, not only the first, and nothing
// is gathered per row, so a practice of any size is checked in the same memory.
//
// A module adds its invariants from its own sources, where the rules they check are written:
//
//     namespace {
//     void checkClaimTotals(Connection& c, BatchRun& run, const BreachReporter& report) { ... }
//     const PracticeCheck::Registration claims{300, QStringLiteral("Claim totals"), checkClaimTotals};
//     }
//
// (the file must be linked into the programs that run the check; see transactions/CMakeLists.txt).
// An invariant streams its rows (RowStream), calls run.advance() as it goes and stops when that
// answers false (the user aborted), and throws DataError when the engine fails.
namespace PracticeCheck {

using Invariant = std::function<void(Connection& c, BatchRun& run, const BreachReporter& report)>;

struct Entry {
    int order;        // where it runs among the others (lower first)
    QString title;    // shown as the progress caption: "Amounts paid of the charges"
    Invariant check;
};

struct Registration {
    Registration(int order, const QString& title, Invariant check);
};

// Every registered invariant, in order.
std::vector<Entry> invariants();

// Runs the engine's integrity check first (a damaged database is reported with the engine's
// findings as breaches of kind "integrity", and nothing else is run over it), then every invariant
// in order, and answers the number of breaches found (those before an abort
// when the progress stopped the run). Throws DataError with the engine's text when a read fails.
std::int64_t run(Connection& c, const BreachReporter& report, BatchProgress* progress = nullptr);

// Every breach, gathered: for tests and small practices.
QList<Breach> breaches(Connection& c);

} // namespace PracticeCheck
