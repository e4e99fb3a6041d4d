/*
 * Runs each unit inside a Transaction guard, counts commits and rollbacks, and turns a StopRun
 * failure or a false from the watcher into a stop that every later unit and advance call answers
 * with false at once.
 */
#include "BatchRun.h"

#include "Connection.h"
#include "DataError.h"

bool BatchRun::unit(const QString& label, const std::function<void()>& work, std::int64_t weight)
{
    if (m_stopped)
        return false;
    try {
        Transaction tx(m_c);
        work();
        tx.commit();
        ++m_outcome.done;
    } catch (const DataError& e) {
        // The guard has rolled the unit back: nothing of it is kept.
        ++m_outcome.failed;
        m_outcome.failureCode = e.code();
        m_outcome.lastFailure = label.isEmpty() ? e.text() : label + QStringLiteral(": ") + e.text();
        m_progress.note(m_outcome.lastFailure);
        if (m_onFailure == OnFailure::StopRun) {
            m_stopped = true;
            return false;
        }
    }
    // A unit that failed under NextUnit still moves the progress by its weight.
    return advance(weight);
}

bool BatchRun::advance(std::int64_t n)
{
    if (m_stopped)
        return false;
    if (!m_progress.advance(n)) {
        m_outcome.aborted = true;
        m_stopped = true;
    }
    return !m_stopped;
}
