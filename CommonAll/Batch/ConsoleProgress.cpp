/*
 * Draws a progress line in place on a terminal: each draw returns to the line's start with a
 * carriage return, writes the line and clears whatever is left of an older, longer one. m_lineOpen
 * marks that the cursor ends such a line, so note and finish move to a fresh line first.
 */
#include "ConsoleProgress.h"

#include <algorithm>
#include <unistd.h>

ConsoleProgress::ConsoleProgress(bool quiet, std::FILE* stream)
    : m_stream(stream), m_show(!quiet && isatty(fileno(stream)))
{
}

ConsoleProgress::~ConsoleProgress() { finish(); }

void ConsoleProgress::start(const QString& caption, std::int64_t total)
{
    finish();
    // A caption of two lines (a stage and its step) is redrawn on one.
    m_caption = QString(caption).replace(u'\n', QLatin1String(", "));
    m_total = total;
    m_done = 0;
    m_shownPercent = -1;
    draw(true);
}

bool ConsoleProgress::advance(std::int64_t n)
{
    m_done += n;
    draw(false);
    return true;   // a terminal stops a run with Ctrl+C
}

void ConsoleProgress::note(const QString& text)
{
    if (m_lineOpen)
        std::fputc('\n', m_stream);
    m_lineOpen = false;
    std::fprintf(m_stream, "%s\n", text.toLocal8Bit().constData());
    std::fflush(m_stream);
    // The progress line that the note cut into is drawn again below it.
    draw(true);
}

void ConsoleProgress::finish()
{
    if (m_lineOpen) {
        // Forced, so the line that stays on screen shows the last count even when throttling
        // skipped the last advance.
        draw(true);
        std::fputc('\n', m_stream);
        std::fflush(m_stream);
    }
    m_lineOpen = false;
}

void ConsoleProgress::draw(bool force)
{
    if (!m_show || m_caption.isEmpty())
        return;
    // Example: 450 of 1000 done gives 45; a count above the total is capped at 100; -1 marks a
    // stage without a total.
    const int percent = m_total > 0 ? int(std::min<std::int64_t>(m_done, m_total) * 100 / m_total) : -1;
    // Redrawn when the percentage moves, and without a total at most five times a second.
    if (!force && (m_total > 0 ? percent == m_shownPercent : m_sinceDraw.isValid() && m_sinceDraw.elapsed() < 200))
        return;
    m_shownPercent = percent;
    m_sinceDraw.start();
    QString line = m_caption;
    if (m_total > 0) {
        constexpr int Width = 30;
        // Example: 45 percent fills 13 of the 30 cells.
        const int filled = percent * Width / 100;
        line += QStringLiteral(" [%1%2] %3% %4/%5")
                    .arg(QString(filled, u'#'), QString(Width - filled, u'.'))
                    .arg(percent)
                    .arg(m_done)
                    .arg(m_total);
    } else {
        line += QStringLiteral(" %1").arg(m_done);
    }
    std::fprintf(m_stream, "\r%s\033[K", line.toLocal8Bit().constData());
    std::fflush(m_stream);
    m_lineOpen = true;
}
