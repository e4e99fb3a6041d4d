// Peak resident memory of the batch runs as their users run them (tollmarkctl generate, check and
// stats, each a process of its own), on SQLite practices of growing size. A batch run streams its
// rows, so its memory must not grow with the practice: the table shows each run's peak at each
// size and the growth from the smallest to the largest, against the target.
//
//   build/bench/memory_bench                          # 2,000, 10,000 and 30,000 patients
//   TOLLMARK_MEMORY_SIZES=500,2000 build/bench/memory_bench
//
// Exits with 1 when a run grows past the target or fails (a practice with breaches fails check).

#include <QByteArray>
#include <QLocale>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr double TargetGrowth = 1.5;

struct Run {
    int exitCode = -1;
    long peakKiB = 0;
};

// Runs tollmarkctl with its output thrown away; answers its exit code and peak resident memory.
Run tollmarkctl(const QStringList& args)
{
    QList<QByteArray> bytes{QByteArray(TOLLMARKCTL_PATH)};
    for (const QString& a : args)
        bytes << a.toLocal8Bit();
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    Run r;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return r;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid) {
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.peakKiB = usage.ru_maxrss;
    }
    return r;
}

QList<int> sizes()
{
    const QString text = qEnvironmentVariable("TOLLMARK_MEMORY_SIZES", QStringLiteral("2000,10000,30000"));
    QList<int> out;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts))
        if (const int n = part.trimmed().toInt(); n > 0)
            out << n;
    return out;
}

QString thousands(int n) { return QLocale(QLocale::English).toString(n); }

} // namespace

int main()
{
    const QList<int> counts = sizes();
    if (counts.size() < 2) {
        std::fprintf(stderr, "memory_bench: give at least two sizes in TOLLMARK_MEMORY_SIZES\n");
        return 2;
    }
    QTemporaryDir dir;
    const struct {
        const char* name;
        QStringList args;   // after the command's practice folder
        const char* command;
    } runs[] = {
        {"generate", {QStringLiteral("--seed"), QStringLiteral("7")}, "generate"},
        {"check", {}, "check"},
        {"stats (practice totals)", {}, "stats"},
    };
    const int kinds = int(std::size(runs));
    QList<QList<long>> peaks(kinds);
    bool failed = false;
    for (int n : counts) {
        const QString folder = QDir(dir.path()).filePath(QStringLiteral("p%1").arg(n));
        const QString root = QDir(dir.path()).filePath(QStringLiteral("root%1").arg(n));
        QDir().mkpath(root);
        if (tollmarkctl({QStringLiteral("create"), folder, QStringLiteral("--root"), root}).exitCode != 0) {
            std::fprintf(stderr, "memory_bench: cannot create a practice in %s\n", qPrintable(folder));
            return 1;
        }
        std::fprintf(stderr, "%s patients...\n", qPrintable(thousands(n)));
        for (int k = 0; k < kinds; ++k) {
            QStringList args{QLatin1String(runs[k].command), folder};
            if (k == 0)
                args << QStringLiteral("--patients") << QString::number(n);
            args += runs[k].args;
            const Run r = tollmarkctl(args);
            if (r.exitCode != 0) {
                std::printf("FAILED: tollmarkctl %s at %d patients exited with %d\n", runs[k].command, n, r.exitCode);
                failed = true;
            }
            peaks[k] << r.peakKiB;
        }
        QDir(folder).removeRecursively();
        QDir(root).removeRecursively();
    }

    QString head = QStringLiteral("peak resident memory (MB)").leftJustified(28);
    for (int n : counts)
        head += thousands(n).rightJustified(10);
    head += QStringLiteral("    growth   target");
    std::printf("%s\n", qPrintable(head));
    for (int k = 0; k < kinds; ++k) {
        QString line = QString::fromLatin1(runs[k].name).leftJustified(28);
        for (long kib : peaks[k])
            line += QString::number(kib / 1024.0, 'f', 1).rightJustified(10);
        const double growth = peaks[k].front() > 0 ? double(peaks[k].back()) / double(peaks[k].front()) : 0;
        const bool over = growth > TargetGrowth;
        failed |= over;
        line += QStringLiteral("%1x %2x %3")
                    .arg(growth, 8, 'f', 2)
                    .arg(TargetGrowth, 6, 'f', 1)
                    .arg(over ? QStringLiteral("OVER") : QStringLiteral("ok"));
        std::printf("%s\n", qPrintable(line));
    }
    return failed ? 1 : 0;
}
