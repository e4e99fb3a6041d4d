#pragma once

#include "Connection.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A generated sample practice for benchmarks, made once for a seed and a size and kept between
// runs, so that every benchmark starts from the same realistic data without paying for it again:
//
//  - SQLite: the file <cache>/<seed>-<size>-v<version>.db, where <cache> is
//    TOLLMARK_BENCH_CACHE or /tmp/tollmark-bench-cache;
//  - PostgreSQL (when TOLLMARK_BENCH_PG or TOLLMARK_TEST_PG names a server): the schema
//    bench_sample_<seed>_<size>_v<version>.
//
// <version> is the generator's, so a generator that makes other data makes a new cache entry. An
// interrupted build is never taken for a finished one: SQLite builds under a temporary name and
// renames the file when complete; a PostgreSQL schema is marked complete by its comment. Benchmarks read it or work on copies; one that must write opens
// it and undoes what it did, or uses its own practice.
struct SamplePractice {
    std::string engine;     // "sqlite" or "pg"
    std::uint64_t seed = 0;
    int patients = 0;
    QString file;           // sqlite
    QString conninfo;       // pg
    QString schema;         // pg

    std::unique_ptr<Connection> open() const;
    // "sqlite 1-10000" for messages.
    std::string name() const;
};

// The practice on SQLite, built first when the cache lacks it (progress on stderr).
SamplePractice sqliteSamplePractice(std::uint64_t seed, int patients);
// The practice on PostgreSQL, or nothing when no server is configured.
std::optional<SamplePractice> postgresSamplePractice(std::uint64_t seed, int patients);
// Both that can be had.
std::vector<SamplePractice> samplePractices(std::uint64_t seed, int patients);

// For a benchmark that writes: each SQLite practice is pointed at a copy in `folder`, so that the
// cached sample stays as other benchmarks expect it even when this one is stopped half-way.
// False (said on stderr) when a copy cannot be made.
bool useSqliteCopies(std::vector<SamplePractice>& practices, const QString& folder);

// The size benchmarks use unless told otherwise: TOLLMARK_BENCH_PATIENTS, else `fallback`.
int benchPatients(int fallback);
