/*
 * Reads and writes the KVDBLIST rows through TcpTable on the root connection, creating the table
 * from its declared schema when the connection lacks it. Paths go through normalizedPath() both
 * when stored and when compared, so lookups and deletions match however a caller wrote the folder.
 * Reading entries() also writes back a new GUID for each row without a practice id.
 */
#include "PracticeList.h"

#include "DataConnector.h"
#include "MessageBoxes.h"
#include "SchemaTable.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <QUuid>

namespace {
const QString NameField = QStringLiteral("DataSet Name");
const QString PathField = QStringLiteral("Data Path");
const QString IdField = QStringLiteral("GL_Practice_ID");

// A braced, upper-case GUID, new for each call.
QString newPracticeId() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }
} // namespace

PracticeList::PracticeList(Connection& root) : m_root(root) { ensureTable(); }

void PracticeList::ensureTable()
{
    if (m_root.hasTable(tableName()))
        return;
    // The definition comes from the declared schema list; the assertion holds that KVDBLIST is
    // declared there.
    const SchemaTable* declared = findSchemaTable(tableName());
    Q_ASSERT(declared);
    m_root.createTable(declared->def);
}

QString PracticeList::normalizedPath(const QString& path) { return DataConnector::practiceFolder(path); }

QList<PracticeEntry> PracticeList::entries()
{
    QList<PracticeEntry> list;
    TcpTable t(m_root);
    t.setTableName(tableName());
    t.setDontAddDateModified(true);
    t.setIndexName(QStringLiteral("IDXNAME"));
    t.open();
    // Walks the IDXNAME index, so entries come back in name order; rows may be edited on the way.
    for (t.first(); !t.eof(); t.next()) {
        if (t.value(IdField).isEmpty()) {
            // Every practice carries an id for the global login service.
            t.edit();
            t.setValue(IdField, newPracticeId());
            t.post();
        }
        list << PracticeEntry{t.value(NameField).toString(), normalizedPath(t.value(PathField).toString()),
                              t.value(IdField).toString()};
    }
    return list;
}

bool PracticeList::isEmpty()
{
    return TcpQuery::scalar(m_root, QStringLiteral("SELECT COUNT(*) FROM KVDBLIST")).toInt() == 0;
}

// Rereads the whole list on each call, which can also assign missing ids.
std::optional<PracticeEntry> PracticeList::findByPath(const QString& path)
{
    const QString wanted = normalizedPath(path);
    for (const PracticeEntry& e : entries())
        if (e.path == wanted)
            return e;
    return std::nullopt;
}

QString PracticeList::dataSetName(const QString& path)
{
    const auto e = findByPath(path);
    // A path with no row gives removedName() rather than an empty string.
    return e ? e->name : removedName();
}

bool PracticeList::add(const QString& name, const QString& path, MessageBoxes& boxes, const QString& tutorFolder)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        boxes.error(invalidName());
        return false;
    }
    // A blank path falls back to `tutorFolder`; duplicates are not checked, so calling twice with
    // the same name and path adds two rows.
    const QString folder = normalizedPath(path.trimmed().isEmpty() ? tutorFolder : path);
    TcpTable t(m_root);
    t.setTableName(tableName());
    t.setDontAddDateModified(true);
    t.open();
    t.append();
    t.setValue(NameField, trimmed);
    t.setValue(PathField, folder);
    t.setValue(IdField, newPracticeId());
    t.post();
    return true;
}

void PracticeList::remove(const PracticeEntry& entry)
{
    TcpTable t(m_root);
    t.setTableName(tableName());
    t.setDontAddDateModified(true);
    t.open();
    t.first();
    // Only the else branch advances the cursor, so the loop relies on remove() leaving it on the
    // following row; every row matching both name and path goes.
    while (!t.eof()) {
        if (t.value(NameField).toString() == entry.name && normalizedPath(t.value(PathField).toString()) == entry.path)
            t.remove();
        else
            t.next();
    }
}

void PracticeList::removePath(const QString& path)
{
    const QString wanted = normalizedPath(path);
    TcpTable t(m_root);
    t.setTableName(tableName());
    t.setDontAddDateModified(true);
    t.open();
    t.first();
    while (!t.eof()) {
        // Matches on the path alone, so rows of any name that point at the folder are deleted.
        if (normalizedPath(t.value(PathField).toString()) == wanted)
            t.remove();
        else
            t.next();
    }
}
