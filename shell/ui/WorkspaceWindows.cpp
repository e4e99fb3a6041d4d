/*
 * Process-wide registries: a table of window factories keyed by command id, plus one RecordEditors
 * and one ChartCommands, each created on first use.
 */
#include "WorkspaceWindows.h"

#include <QHash>

namespace WorkspaceWindows {

namespace {
QHash<QString, Factory>& factories()
{
    static QHash<QString, Factory> all;
    return all;
}
} // namespace

// Adding an id again replaces its factory.
void add(const QString& commandId, Factory factory) { factories().insert(commandId, std::move(factory)); }

const Factory* find(const QString& commandId)
{
    const auto it = factories().constFind(commandId);
    // The pointer refers into the table, so a later add can invalidate it.
    return it == factories().constEnd() ? nullptr : &*it;
}

RecordEditors& recordEditors()
{
    static RecordEditors editors;
    return editors;
}

ChartCommands& chartCommands()
{
    static ChartCommands commands;
    return commands;
}

} // namespace WorkspaceWindows
