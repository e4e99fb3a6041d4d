// Backing up a generated sample practice on SQLite (TOLLMARK_BENCH_PATIENTS, default 10,000
// patients) with the program's backup, against `cp` of the same database file, in one run.
//
// Ours is the whole backup as a user gets it: the engine's online backup into a dated file, the
// row counts read from the copy, the SHA-256 of the copy and the manifest written. The raw side
// copies the file with cp, which gives no consistent snapshot of a practice in use and returns
// before the data is on the disk; raw_cp_sync adds that.

#include "BackupManifest.h"
#include "BenchSupport.h"
#include "Clock.h"
#include "DataConnector.h"
#include "PracticeBackup.h"
#include "PracticeDatabase.h"
#include "PracticeStore.h"
#include "SamplePractice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

QString g_practice;   // a practice folder holding a copy of the sample practice
QString g_out;        // where the backups go

void clearOut()
{
    QDir out(g_out);
    for (const QString& f : out.entryList(QDir::Files))
        out.remove(f);
}

void ours(benchmark::State& state)
{
    PracticeStore store(ServerType::Local);
    SystemClock clock;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        try {
            bytes = PracticeBackup(store, clock).run(g_practice, g_out, 0, QStringLiteral("Bench")).dataSize;
        } catch (const BackupError& e) {
            state.SkipWithError(e.text().toStdString().c_str());
            break;
        }
        state.PauseTiming();
        clearOut();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(bytes) / (1024.0 * 1024.0);
}

void rawCp(benchmark::State& state)
{
    const QString source = QDir(g_practice).filePath(PracticeDatabaseFile);
    const QString target = QDir(g_out).filePath(QStringLiteral("copy.db"));
    for (auto _ : state) {
        if (QProcess::execute(QStringLiteral("cp"), {source, target}) != 0) {
            state.SkipWithError("cp failed");
            break;
        }
        state.PauseTiming();
        clearOut();
        state.ResumeTiming();
    }
}

// cp, then the file's data forced to the disk as the backup does before it reports success.
void rawCpSync(benchmark::State& state)
{
    const QString source = QDir(g_practice).filePath(PracticeDatabaseFile);
    const QString target = QDir(g_out).filePath(QStringLiteral("copy.db"));
    for (auto _ : state) {
        if (QProcess::execute(QStringLiteral("cp"), {source, target}) != 0
            || QProcess::execute(QStringLiteral("sync"), {target}) != 0) {
            state.SkipWithError("cp or sync failed");
            break;
        }
        state.PauseTiming();
        clearOut();
        state.ResumeTiming();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    PracticeDatabase::registerProcedures();
    const int patients = benchPatients(10000);
    const SamplePractice sample = sqliteSamplePractice(1, patients);

    QTemporaryDir dir;
    g_practice = QDir(dir.path()).filePath(QStringLiteral("Practice"));
    g_out = QDir(dir.path()).filePath(QStringLiteral("Backups"));
    QDir().mkpath(g_practice);
    QDir().mkpath(g_out);
    if (!QFile::copy(sample.file, QDir(g_practice).filePath(PracticeDatabaseFile))) {
        std::fprintf(stderr, "backup_bench: cannot copy %s\n", qPrintable(sample.file));
        return 1;
    }
    std::fprintf(stderr, "backup_bench: %d patients, %.1f MB\n", patients,
                 double(QFileInfo(sample.file).size()) / (1024.0 * 1024.0));

    const std::string what = "sqlite/backup_" + std::to_string(patients) + "_patients";
    RatioReporter reporter;
    benchmark::RegisterBenchmark((what + "/ours").c_str(), ours)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
    benchmark::RegisterBenchmark((what + "/raw_cp").c_str(), rawCp)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
    benchmark::RegisterBenchmark((what + "/raw_cp_sync").c_str(), rawCpSync)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
    reporter.addPair(what + "/ours", what + "/raw_cp", 2.0);
    // The same target against a copy that is on the disk too, as ours is.
    reporter.addPair(what + "/ours", what + "/raw_cp_sync", 2.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allWithinLimits() ? 0 : 1;
}
