// tollmarkctl's progress: nothing but the notes when stderr is no terminal (a log, a pipe).
#include "ConsoleProgress.h"

#include <QByteArray>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// Flushes pending writes, rewinds to the start and reads the whole file in 256-byte chunks; the
// loop ends when fread returns 0.
QByteArray written(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    QByteArray all;
    char buffer[256];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, f))
        all.append(buffer, qsizetype(n));
    return all;
}

} // namespace

TEST(ConsoleProgress, OffATerminalWritesOnlyTheNotes)
{
    for (const bool quiet : {false, true}) {
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        {
            ConsoleProgress progress(quiet, f);
            progress.start(QStringLiteral("Generating patients"), 10);
            for (int i = 0; i < 10; ++i)
                EXPECT_TRUE(progress.advance());
            progress.note(QStringLiteral("Patients 1 to 5: database is locked"));
            progress.finish();
        }
        // A temporary file is no terminal, so in both quiet and non-quiet mode the caption and the
        // ten advances write nothing. The inner block destroys progress before the read, so
        // anything written on destruction would show here too.
        EXPECT_EQ(written(f), QByteArray("Patients 1 to 5: database is locked\n"));
        std::fclose(f);
    }
}
