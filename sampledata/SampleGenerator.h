#pragma once

#include "BatchProgress.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Connection;

// A realistic practice made up from a seed and a size: the practice record, providers, referring
// providers, EDI receivers, carriers with their default codes and billing methods, procedure codes
// with fee schedules A to Z, payment and adjustment codes, diagnoses, billing codes, allowed
// amounts, addresses; households of patients sharing a guarantor, their cases with 0 to 3 policies
// (and cash cases); and years of visits. Charges, payments, adjustments and their applications are
// posted by the posting rules of the transactions library; claims, deposits and statements are
// made the way the practice's own windows leave them.
//
// The same seed and size give the same practice on either engine. The practice must exist
// (created by PracticeDatabase) and hold no patients or codes yet.
class SampleGenerator
{
public:
    static constexpr int TutorialPatients = 50;
    static constexpr int MaxPatients = 100000;
    static constexpr std::uint64_t TutorialSeed = 1;
    // Raised whenever a change makes other data from the same seed and size (cached practices of
    // the benchmarks carry it in their names).
    static constexpr int Version = 5;   // 2: tax lines rounded once from the exact product;
                                        // 3: a guarantor in collections has an item with a tracer;
                                        // 4: NPIs with their check digit, receivers with both submitter IDs;
                                        // 5: a patient deposit counts as the patient's last payment
    // The last day of the history when none is set: fixed, so that a seed and a size make one
    // practice whenever they are run.
    static QDate defaultAsOf() { return QDate(2026, 6, 30); }

    // "tutorial" or a number of patients from 1 to MaxPatients.
    static std::optional<int> parseSize(const QString& text);

    SampleGenerator(std::uint64_t seed, int patients);

    // History runs for `years` (at least 1; 4 when not set) up to and including `asOf`.
    void setAsOf(const QDate& asOf) { m_asOf = asOf; }
    void setYears(int years) { m_years = years < 1 ? 1 : years; }
    // The login code written as User Code of the rows made.
    void setUserCode(const QString& user) { m_user = user; }
    // Opens a second connection to the same practice. With it, the next households are posted in
    // memory on a worker thread while the current ones are written; without it, one thread does both.
    using ConnectionFactory = std::function<std::unique_ptr<Connection>()>;
    void setReaderFactory(ConnectionFactory factory) { m_readerFactory = std::move(factory); }
    // The posting rules fill a line from its code and what they read of its case; the line they
    // made is reused for the next line of the same code and kind of case (on by default). Off, the
    // rules run for every line: slower, the same practice.
    void setReuseRuleLines(bool reuse) { m_reuseRuleLines = reuse; }

    std::uint64_t seed() const { return m_seed; }
    int patients() const { return m_patients; }
    const QDate& asOf() const { return m_asOf; }

    struct Counts {
        std::int64_t patients = 0;        // KVPAT rows that have cases
        std::int64_t guarantors = 0;      // KVPAT rows that are guarantors only
        std::int64_t cases = 0;
        std::int64_t transactions = 0;
        std::int64_t applications = 0;
        std::int64_t claims = 0;
        std::int64_t deposits = 0;
        std::int64_t statements = 0;
        std::int64_t codes = 0;           // KVPRO rows
        std::int64_t carriers = 0;
        std::int64_t milliseconds = 0;
        bool stopped = false;             // the progress stopped the run
    };

    // A batch run: each batch of households is a unit of its own (one database transaction). The
    // progress counts patients ("Generating patients", the practice's size); when it answers false
    // the run stops after the households written so far, which are whole.
    //
    // Throws DataError when the practice is not empty or the engine fails; a failed batch leaves
    // nothing of itself behind (the progress has had a note of it first).
    Counts generate(Connection& c, BatchProgress* progress = nullptr);
    static QString caption() { return QStringLiteral("Generating patients"); }

    static QString notEmptyMessage()
    {
        return QStringLiteral("The practice already holds patients or codes; sample data goes into an empty practice.");
    }

private:
    std::uint64_t m_seed;
    int m_patients;
    QDate m_asOf = defaultAsOf();
    int m_years = 4;
    QString m_user = QStringLiteral("SAMPLE");
    ConnectionFactory m_readerFactory;
    bool m_reuseRuleLines = true;
};
