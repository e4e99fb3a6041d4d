#pragma once

#include "BatchProgress.h"

#include <QElapsedTimer>
#include <cstdio>

// tollmarkctl's progress on stderr: on a terminal, one line redrawn in place ("caption [####....]
// 45% 450/1000"); elsewhere (a log, a pipe) or when asked to be quiet, no progress at all. Notes
// (a failed unit) are always written, each on a line of its own.
class ConsoleProgress final : public BatchProgress
{
public:
    // quiet: no progress even on a terminal. `stream`: stderr unless a test gives another.
    explicit ConsoleProgress(bool quiet = false, std::FILE* stream = stderr);
    ~ConsoleProgress() override;

    void start(const QString& caption, std::int64_t total) override;
    bool advance(std::int64_t n = 1) override;
    void note(const QString& text) override;

    // Ends the line being redrawn (also done by the next start and the destructor).
    void finish();

private:
    void draw(bool force);

    std::FILE* m_stream;
    bool m_show;
    QString m_caption;
    std::int64_t m_total = 0;
    std::int64_t m_done = 0;
    int m_shownPercent = -1;
    bool m_lineOpen = false;
    QElapsedTimer m_sinceDraw;
};
