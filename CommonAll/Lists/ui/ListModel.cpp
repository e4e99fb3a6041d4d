/*
 * Presents a ListCursor's rows and visible fields as a Qt table model. Whole reads (seek, re-read,
 * sort, a window's own read) run inside a model reset through resetWith, while fetchMore and
 * fetchBefore announce rows added at the end or at the front. A DataError from the cursor is shown
 * through MessageBoxes and sets m_failed, which stops further reading until a later reset reads
 * without error. View row r is cursor row r + m_front; m_front is 0 except while fetchBefore
 * announces its rows.
 */
#include "ListModel.h"

#include "DataError.h"
#include "ListCursor.h"
#include "MessageBoxes.h"

#include <QColor>

ListModel::ListModel(ListCursor& cursor, MessageBoxes& boxes, QObject* parent)
    : QAbstractTableModel(parent), m_cursor(cursor), m_boxes(boxes)
{
}

template <typename F>
bool ListModel::resetWith(F&& read)
{
    // The reset begins before the cursor reads, so the view asks nothing of the cursor while its
    // rows change.
    beginResetModel();
    bool ok = true;
    bool answer = false;
    try {
        answer = read();
    } catch (const DataError& e) {
        ok = false;
        m_boxes.error(e.text());
    }
    m_failed = !ok;
    m_front = 0;
    // After an error the model shows no rows, and m_failed stops fetchMore and fetchBefore until
    // the next reset that reads without error.
    m_count = ok ? m_cursor.rowCount() : 0;
    endResetModel();
    // A read that ran without error but answered false (seekKey finding no key, a refused sort)
    // still returns false, with no message from here.
    return ok && answer;
}

bool ListModel::seek(const QString& typed)
{
    return resetWith([&] {
        m_cursor.seek(typed);
        return true;
    });
}

bool ListModel::seekKey(const QString& key)
{
    return resetWith([&] { return m_cursor.seekKey(key); });
}

bool ListModel::reread(int aroundRow)
{
    return resetWith([&] {
        m_cursor.reread(aroundRow < 0 ? -1 : cursorRow(aroundRow));
        return true;
    });
}

bool ListModel::sortByColumn(int column, int currentRow)
{
    if (column < 0 || column >= m_cursor.visibleFields().size())
        return false;
    const QString field = m_cursor.visibleFields()[column];
    const int at = currentRow < 0 ? -1 : cursorRow(currentRow);
    // A refused column leaves the rows as they are.
    const ListColumn* c = m_cursor.definition().column(field);
    // A column that cannot order the list is still handed to the cursor, but outside a reset, so
    // the view keeps its rows and scroll position.
    if (!c || c->computed() || c->sortIndex.isEmpty())
        return m_cursor.sortBy(field, at);
    return resetWith([&] { return m_cursor.sortBy(field, at); });
}

bool ListModel::locate(const QString& field, const QString& value, bool partial, int fromRow)
{
    return afterLocate([&] { return m_cursor.locate(field, value, partial, fromRow < 0 ? 0 : cursorRow(fromRow)); });
}

bool ListModel::locateNext(int fromRow)
{
    if (!m_cursor.hasLocate())
        return false;
    return afterLocate([&] { return m_cursor.locateNext(fromRow < 0 ? 0 : cursorRow(fromRow)); });
}

bool ListModel::afterLocate(const std::function<bool()>& search)
{
    auto shape = [this] {
        // The shape is the count of rows read plus the first row's bookmark. A find among the rows
        // read leaves both unchanged and the view keeps its rows; a cursor that read afresh around
        // the find changes the shape and gets a reset.
        return std::pair(m_cursor.rowCount(), m_cursor.rowCount() > 0 ? m_cursor.row(0).bookmark : -1);
    };
    const auto before = shape();
    bool found = false;
    try {
        found = search();
    } catch (const DataError& e) {
        m_boxes.error(e.text());
        // A failed search is reported to the user but leaves m_failed and the rows as they were.
        return false;
    }
    // A find beyond the rows read starts them afresh around it.
    if (found && shape() != before) {
        beginResetModel();
        m_front = 0;
        m_count = m_cursor.rowCount();
        endResetModel();
    }
    return found;
}

int ListModel::foundRow() const
{
    return m_cursor.foundRow() - m_front;
}

bool ListModel::canFetchBefore() const
{
    return !m_failed && !m_cursor.atStart();
}

int ListModel::fetchBefore()
{
    if (!canFetchBefore())
        return 0;
    int n = 0;
    try {
        n = m_cursor.fetchBackward();
    } catch (const DataError& e) {
        m_failed = true;
        m_boxes.error(e.text());
        return 0;
    }
    if (n == 0)
        return 0;
    // The rows are in the cursor already; the view hears of them with the usual announcement.
    m_front += n;
    beginInsertRows({}, 0, n - 1);
    m_front -= n;
    m_count += n;
    endInsertRows();
    return n;
}

void ListModel::columnsChanged()
{
    beginResetModel();
    m_front = 0;
    // A failed model stays empty when the columns change.
    m_count = m_failed ? 0 : m_cursor.rowCount();
    endResetModel();
}

bool ListModel::read(const std::function<void()>& reading)
{
    return resetWith([&] {
        reading();
        return true;
    });
}

QString ListModel::keyAt(int row) const
{
    if (row < 0 || row >= m_count)
        return {};
    return m_cursor.row(cursorRow(row)).key;
}

int ListModel::rowOfKey(const QString& key) const
{
    const int r = m_cursor.rowOfKey(key);
    return r < 0 ? -1 : r - m_front;
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_cursor.visibleFields().size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_count || index.column() >= m_cursor.visibleFields().size())
        return {};
    const ListRow& row = m_cursor.row(cursorRow(index.row()));
    const ListColumn& column = m_cursor.visibleColumn(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return m_cursor.text(row, column);
    case Qt::TextAlignmentRole:
        return int((m_cursor.rightAligned(column) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        // Inactive rows are drawn grey; other rows use the view's default colour.
        return m_cursor.inactive(row) ? QVariant(QColor(Qt::gray)) : QVariant();
    case Qt::ToolTipRole: {
        if (m_cursor.inactive(row))
            return QStringLiteral("Inactive");
        // Text cut off by a narrow column can still be read.
        const QString text = m_cursor.text(row, column);
        // Example: a 13-character text gets a tooltip, while one of 12 characters or fewer does
        // not.
        return text.size() > 12 ? QVariant(text) : QVariant();
    }
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_cursor.visibleFields().size())
        return {};
    if (role == Qt::DisplayRole)
        return m_cursor.visibleColumn(section).caption;
    return {};
}

bool ListModel::canFetchMore(const QModelIndex& parent) const
{
    // An empty model does not read on, so scrolling does not extend a read that found nothing or
    // failed.
    return !parent.isValid() && !m_failed && !m_cursor.atEnd() && m_count > 0;
}

void ListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    int n = 0;
    try {
        n = m_cursor.fetchForward();
    } catch (const DataError& e) {
        m_failed = true;
        m_boxes.error(e.text());
        return;
    }
    if (n == 0)
        return;
    beginInsertRows({}, m_count, m_count + n - 1);
    m_count += n;
    endInsertRows();
}
