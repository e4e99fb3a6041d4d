/*
 * Keeps a list window's rows as a sliding window over one table, read in the order of an index a
 * page at a time, forward or back, from wherever a seek, bookmark, key or Locate put the table.
 * ensureTable opens the table only when it is needed and, the first time, builds the field map
 * that every ListRow shares. fillAround and fillBeforeEnd restart the rows, and readOn walks the
 * table and appends or prepends rows. m_keys stops a row from being read twice, and m_found
 * follows the found row as rows are prepended. Changing the index, filter or range drops the table
 * so the next read reopens it. Formatting, key-based selection, Locate and the saved column layout
 * sit on top of the rows.
 */
#include "ListCursor.h"

#include "Connection.h"
#include "DataError.h"
#include "Dates.h"
#include "FilterExpression.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "TcpTable.h"

#include <algorithm>

// ---- ListRow

Value ListRow::value(const QString& field) const
{
    // The name is upper-cased to match the map; a default ListRow has no map, so every name
    // throws.
    const int at = m_fields ? m_fields->value(field.toUpper(), -1) : -1;
    if (at < 0)
        throw DataError(DataError::UnknownField, QStringLiteral("The list does not read the field %1.").arg(field));
    return m_values.value(at);
}

bool ListRow::has(const QString& field) const
{
    // Unlike value(), this never throws, so callers can test for an optional field first.
    return m_fields && m_fields->contains(field.toUpper());
}

// ---- ListCursor

ListCursor::ListCursor(Connection& c, ListDefinition definition, MessageBoxes& boxes)
    : m_c(c), m_def(std::move(definition)), m_boxes(boxes)
{
    // The visible columns come from the definition before any saved layout can be loaded over
    // them.
    resetLayout();
    // With m_index empty, setIndex below never returns early, so m_sortField is derived from the
    // default index.
    m_index.clear();
    setIndex(m_def.defaultIndex);
}

ListCursor::~ListCursor() = default;

void ListCursor::setPageSizes(int forward, int back)
{
    // At least one row forward, because fillAround reads the found row itself plus forward-1 more.
    m_forward = std::max(1, forward);
    m_back = std::max(0, back);
}

void ListCursor::dropTable()
{
    // Rows already read stay; the next ensureTable opens a table with the current index, filter
    // and range.
    m_table.reset();
}

void ListCursor::setIndex(const QString& tag)
{
    // Only a non-empty tag equal to the current one, compared without regard to case, is a no-op
    // that keeps the open table.
    if (tag.compare(m_index, Qt::CaseInsensitive) == 0 && !tag.isEmpty())
        return;
    m_index = tag;
    m_sortField.clear();
    // The sort field is the first non-computed column whose sortIndex names this index; without
    // one it stays empty.
    for (const ListColumn& c : m_def.columns)
        if (!c.computed() && c.sortIndex.compare(tag, Qt::CaseInsensitive) == 0) {
            m_sortField = c.field;
            break;
        }
    dropTable();
}

void ListCursor::setFilter(const QString& expression, const QList<Value>& params)
{
    // An unchanged filter keeps the table. setRange, by contrast, always drops it, while
    // clearRange drops it only when a range was set.
    if (expression == m_filter && params == m_filterParams)
        return;
    m_filter = expression;
    m_filterParams = params;
    dropTable();
}

void ListCursor::setRange(const QList<Value>& start, const QList<Value>& end)
{
    m_range.emplace(start, end);
    dropTable();
}

void ListCursor::clearRange()
{
    if (!m_range)
        return;
    m_range.reset();
    dropTable();
}

std::unique_ptr<TcpTable> ListCursor::openTable(const QString& index) const
{
    // Each call builds a new table; selectedKeys uses one of its own, so the grid's table keeps
    // its place.
    auto t = std::make_unique<TcpTable>(m_c);
    t->setTableName(m_def.table);
    t->setIndexName(index);
    // The table reads its first row on opening and again when filtered: the range goes first,
    // so that a filter is never sought through the whole index (one day of 200,000 deposits).
    t->open();
    if (m_range)
        t->setRange(m_range->first, m_range->second);
    // A filter of only spaces counts as no filter.
    if (!m_filter.trimmed().isEmpty()) {
        t->setFilter(m_filter, m_filterParams);
        t->setFiltered(true);
    }
    return t;
}

void ListCursor::ensureTable()
{
    if (m_table)
        return;
    m_table = openTable(m_index);
    // The map is built once for the cursor's lifetime and reused when a later table opens on
    // another index of the same table.
    if (!m_fieldMap) {
        // The fields every row carries: the columns, the extras, the key and the inactive flag.
        QStringList names;
        // Empty names are skipped, so a definition without a key or inactive field adds nothing,
        // and names that differ only in case are read once.
        auto add = [&](const QString& f) {
            if (!f.isEmpty() && !names.contains(f, Qt::CaseInsensitive))
                names << f;
        };
        for (const ListColumn& c : m_def.columns)
            if (!c.computed())
                add(c.field);
        for (const QString& f : m_def.extraFields)
            add(f);
        add(m_def.keyField);
        add(m_def.inactiveField);
        auto map = std::make_shared<QHash<QString, int>>();
        m_readFields.clear();
        for (const QString& f : names) {
            const int at = m_table->fieldIndex(f);
            if (at < 0)
                throw DataError(DataError::UnknownField,
                                QStringLiteral("Field %1 does not exist in table %2.").arg(f, m_def.table));
            // The map gives a name's place in each row, not its table index. For example, columns
            // NAME and CITY and key ID map NAME→0, CITY→1, ID→2, and m_readFields holds their
            // three table indexes in that order.
            map->insert(f.toUpper(), int(m_readFields.size()));
            m_readFields << at;
        }
        m_fieldMap = map;
    }
}

ListRow ListCursor::readCurrent() const
{
    ListRow r;
    // The bookmark lets placeTableAt, reread and sortBy bring the table back to this row later.
    r.bookmark = m_table->bookmark();
    r.m_fields = m_fieldMap;
    r.m_values.reserve(m_readFields.size());
    for (int at : m_readFields)
        r.m_values << m_table->field(at).value();
    // Without a key field the key stays empty, and remember then accepts every row.
    if (!m_def.keyField.isEmpty())
        r.key = r.value(m_def.keyField).toString().trimmed();
    return r;
}

bool ListCursor::remember(const ListRow& row)
{
    // Rows without a key can never be told apart, so none counts as a repeat.
    if (row.key.isEmpty())
        return true;
    const QString k = row.key.toUpper();
    if (m_keys.contains(k))
        return false;
    m_keys.insert(k);
    return true;
}

void ListCursor::clearRows()
{
    m_rows.clear();
    m_keys.clear();
    m_found = 0;
}

void ListCursor::fillAround(int back)
{
    clearRows();
    // The current record becomes row 0, forward-1 rows follow it, then `back` rows are prepended.
    // With forward 100 and back 10 that is up to 110 rows, with foundRow() 10.
    m_rows << readCurrent();
    remember(m_rows.last());
    // readOn sets these again when it reaches an end of the table.
    m_atEnd = false;
    m_atStart = false;
    readForward(m_forward - 1);
    if (back > 0)
        readBackward(back);
}

void ListCursor::fillBeforeEnd(int back)
{
    // The table stands on its last record: the search went past every key.
    clearRows();
    // The last record is read only when rows before it are wanted. foundRow() ends one past them:
    // back 5 gives rows 0..4 and found 5. With back 0 there are no rows and atStart stays false,
    // so fetchBackward can still read from the last record.
    m_atEnd = true;
    m_atStart = false;
    if (back > 0) {
        m_rows << readCurrent();
        remember(m_rows.last());
        readBackward(back - 1);
    }
    m_found = int(m_rows.size());
}

void ListCursor::seek(const QString& typed)
{
    ensureTable();
    const QString text = typed.trimmed();
    clearRows();
    // Both flags start true, so an empty table or a failed find leaves no rows and nothing to
    // fetch.
    m_atEnd = m_atStart = true;
    if (text.isEmpty() || m_index.isEmpty()) {
        m_table->first();
        if (m_table->hasRecord() && !m_table->eof()) {
            fillAround(0);
            // fillAround cleared atStart, but the first record has nothing before it.
            m_atStart = true;
        }
        return;
    }
    QList<Value> key;
    // The typed text is split on commas only for a multi-part index. "Smith, Jo" on two parts
    // gives "Smith" and "Jo"; on one part the comma stays in the text.
    const int parts = int(m_table->def().index(m_index)->parts().size());
    const QStringList pieces = parts > 1 ? text.split(u',') : QStringList{text};
    for (int i = 0; i < pieces.size() && i < parts; ++i)
        key << Value(pieces[i].trimmed());
    // Trailing empty parts are dropped, keeping at least one: "Smith," seeks on "Smith" alone.
    while (key.size() > 1 && key.last().toString().isEmpty())
        key.removeLast();
    m_table->findNearest(key);
    // No record: the rows stay empty with both flags true.
    if (!m_table->hasRecord())
        return;
    // Standing at eof after the find means the text sorts past every key.
    if (m_table->eof())
        fillBeforeEnd(m_back);
    else
        fillAround(m_back);
}

bool ListCursor::seekBookmark(std::int64_t bookmark)
{
    ensureTable();
    // On failure the rows are left exactly as they were.
    if (!m_table->gotoBookmark(bookmark))
        return false;
    fillAround(m_back);
    return true;
}

bool ListCursor::seekKey(const QString& key)
{
    // A list without a key field, or a blank key, answers false without opening a table.
    if (m_def.keyField.isEmpty() || key.trimmed().isEmpty())
        return false;
    std::int64_t bookmark = -1;
    {
        // The key index finds the record; the list's own table then reads around it in its order.
        TcpTable byKey(m_c);
        byKey.setTableName(m_def.table);
        byKey.setIndexName(m_def.keyIndex);
        byKey.setExactMatch(true);
        byKey.open();
        if (!byKey.findKey({Value(key.trimmed())}))
            return false;
        bookmark = byKey.bookmark();
    }
    return seekBookmark(bookmark);
}

void ListCursor::reread(int aroundRow)
{
    // Another workstation may have changed the rows: read them afresh around the same record, or
    // around a neighbour of it when it is gone (deleted, or filtered out now).
    QList<std::int64_t> tries;
    // Bookmarks are tried nearest first: the row itself, then +1, -1, +2, -2, +3, -3, skipping
    // those outside the rows read, so at most seven.
    for (int d = 0; d < 4; ++d) {
        if (aroundRow + d >= 0 && aroundRow + d < m_rows.size())
            tries << m_rows[aroundRow + d].bookmark;
        if (d > 0 && aroundRow - d >= 0 && aroundRow - d < m_rows.size())
            tries << m_rows[aroundRow - d].bookmark;
    }
    // The bookmarks are copied first because seekBookmark clears the rows; the fresh table sees
    // others' changes and the current filter.
    dropTable();
    for (std::int64_t b : tries)
        if (seekBookmark(b))
            return;
    // Not one of them is still there: start from the first record.
    seek(QString());
}

bool ListCursor::placeTableAt(int row, bool forward)
{
    // Going back to the row also drops what the table read ahead, so each page is read as it
    // stands now; when another workstation deleted the row, the nearest row read before it serves.
    const int step = forward ? -1 : 1;
    for (int r = row; r >= 0 && r < m_rows.size(); r += step) {
        if (m_table->gotoBookmark(m_rows[r].bookmark))
            return true;
    }
    return false;
}

int ListCursor::readForward(int count)
{
    return readOn(true, count);
}

int ListCursor::readBackward(int count)
{
    // prior() must start from the first read row. If no read row can be found, nothing before them
    // can be read, so the start counts as reached.
    if (!m_rows.isEmpty() && !placeTableAt(0, false)) {
        m_atStart = true;
        return 0;
    }
    return readOn(false, count);
}

int ListCursor::readOn(bool forward, int count)
{
    int n = 0;
    // The count is passed as the read-ahead so the table can fetch the page in one go.
    m_table->setReadAhead(count);
    while (n < count) {
        forward ? m_table->next() : m_table->prior();
        if (forward ? m_table->eof() : m_table->bof()) {
            (forward ? m_atEnd : m_atStart) = true;
            break;
        }
        ListRow r = readCurrent();
        // A row deleted elsewhere can bring the table back over rows already read.
        if (!remember(r))
            continue;
        // Only new rows count toward `count`; a repeat skipped above does not.
        if (forward) {
            m_rows << std::move(r);
        } else {
            m_rows.prepend(std::move(r));
            // Prepending shifts every row down, so the found row's index moves with it.
            ++m_found;
        }
        ++n;
    }
    return n;
}

int ListCursor::fetchForward()
{
    // With no rows, as after a failed seek, there is no place to read on from.
    if (m_atEnd || m_rows.isEmpty())
        return 0;
    // A filter, range or index change may have dropped the table since the rows were read.
    ensureTable();
    if (!placeTableAt(int(m_rows.size()) - 1, true)) {
        m_atEnd = true;
        return 0;
    }
    return readForward(m_forward);
}

int ListCursor::fetchBackward(int count)
{
    if (m_atStart)
        return 0;
    ensureTable();
    // No rows, as after fillBeforeEnd with back 0: start from the last record. m_found 1 keeps the
    // found place one past the rows, and each prepend moves it on.
    if (m_rows.isEmpty()) {
        m_table->last();
        if (!m_table->hasRecord()) {
            m_atStart = true;
            return 0;
        }
        m_rows << readCurrent();
        remember(m_rows.last());
        m_found = 1;
        // With count 0 and back 0, max(0,1)-1 reads nothing more, and the answer is 1 for the last
        // record.
        const int more = readBackward((count > 0 ? count : std::max(m_back, 1)) - 1);
        return more + 1;
    }
    // A plain step back reads at least 20 rows when the back page is smaller.
    return readBackward(count > 0 ? count : std::max(m_back, 20));
}

int ListCursor::rowOfKey(const QString& key) const
{
    const QString k = key.trimmed();
    // A linear scan of the read rows; the first match without regard to case wins.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key.compare(k, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// ---- values

QString ListCursor::maskedLastFour(const QString& number)
{
    QString digits;
    for (const QChar ch : number)
        if (ch.isDigit())
            digits += ch;
    if (digits.isEmpty())
        return {};
    // Only digits count. "123-45-6789" gives "***-**-6789"; "12" gives "***-**-12"; no digits give
    // an empty string.
    return QStringLiteral("***-**-") + digits.right(4);
}

ListFormat ListCursor::format(const ListColumn& column) const
{
    // Only a non-computed Auto column is resolved from the table's field type. A computed Auto
    // column is decided per value in text().
    if (column.format != ListFormat::Auto || column.computed())
        return column.format;
    const FieldDef* f = m_c.tableDef(m_def.table).field(column.field);
    // A column whose field the table does not define shows as plain text.
    if (!f)
        return ListFormat::Text;
    switch (f->type) {
    case FieldType::Date: return ListFormat::Date;
    case FieldType::Money: case FieldType::CurDouble: return ListFormat::Money;
    case FieldType::Logical: return ListFormat::Flag;
    default: return isNumberType(f->type) ? ListFormat::Number : ListFormat::Text;
    }
}

bool ListCursor::rightAligned(const ListColumn& column) const
{
    const ListFormat f = format(column);
    return column.alignRight || f == ListFormat::Money || f == ListFormat::Number;
}

Value ListCursor::value(const ListRow& row, const ListColumn& column) const
{
    return column.computed() ? column.compute(row) : row.value(column.field);
}

QString ListCursor::text(const ListRow& row, const ListColumn& column) const
{
    const Value v = value(row, column);
    // An empty value is blank whatever the format.
    if (v.isEmpty())
        return {};
    ListFormat f = format(column);
    // Only computed Auto columns reach this point, since format() resolves the others.
    if (f == ListFormat::Auto)
        f = v.isDate() ? ListFormat::Date : v.isCurrency() ? ListFormat::Money : v.isNumeric() ? ListFormat::Number : ListFormat::Text;
    switch (f) {
    case ListFormat::Date: return formatMdy(v.toDate());
    case ListFormat::Money: return formatNumber(u"%.2f", v.toCurrency());
    // False shows as blank, not "No".
    case ListFormat::Flag: return v.toBool() ? QStringLiteral("Yes") : QString();
    case ListFormat::LastFour: return maskedLastFour(v.toString());
    default: return v.toString().trimmed();
    }
}

bool ListCursor::inactive(const ListRow& row) const
{
    // A list without an inactive field has no inactive rows. The field is always among those read,
    // because ensureTable adds it.
    return !m_def.inactiveField.isEmpty() && row.value(m_def.inactiveField).toBool();
}

// ---- sorting

bool ListCursor::sortBy(const QString& field, int currentRow)
{
    const ListColumn* column = m_def.column(field);
    // A refused column changes nothing: index, rows and table stay.
    if (!column || column->computed() || column->sortIndex.isEmpty()) {
        m_boxes.warning(m_def.sortRefusal);
        return false;
    }
    // The current row's bookmark is taken before the rows are dropped; an out-of-range row gives
    // -1.
    const std::int64_t keep = currentRow >= 0 && currentRow < m_rows.size() ? m_rows[currentRow].bookmark : -1;
    // Set directly rather than through setIndex, so sorting again by the same column still reopens
    // the table and re-reads.
    m_index = column->sortIndex;
    m_sortField = column->field;
    dropTable();
    // Back at the same record in the new order, or the first record when it cannot be found.
    if (keep < 0 || !seekBookmark(keep))
        seek(QString());
    return true;
}

// ---- selection

void ListCursor::setSelected(const QString& key, bool on)
{
    const QString k = key.trimmed();
    // m_selected holds the exceptions to m_allSelected: picked keys normally, and keys taken out
    // after Select All. After selectAll, setSelected("A", false) inserts A and setSelected("A",
    // true) removes it.
    if (on != m_allSelected)
        m_selected.insert(k);
    else
        m_selected.remove(k);
}

void ListCursor::selectAll()
{
    m_allSelected = true;
    m_selected.clear();
}

void ListCursor::clearSelection()
{
    m_allSelected = false;
    m_selected.clear();
}

QStringList ListCursor::selectedKeys()
{
    QStringList out;
    if (!m_allSelected) {
        // In list order as far as the rows are read, then the rest.
        QSet<QString> left = m_selected;
        // Keys are matched exactly as stored on the rows, trimmed.
        for (const ListRow& r : m_rows)
            if (left.remove(r.key))
                out << r.key;
        // Selected keys not among the rows read follow in alphabetical order.
        QStringList rest(left.begin(), left.end());
        rest.sort();
        return out + rest;
    }
    // Select All scans the whole list through its own table with the same index, filter and range,
    // leaving out the keys taken out.
    auto t = openTable(m_index);
    t->setReadAhead(1000);
    const int key = t->fieldIndex(m_def.keyField);
    for (t->first(); t->hasRecord() && !t->eof(); t->next()) {
        const QString k = t->field(key).asString().trimmed();
        if (!m_selected.contains(k))
            out << k;
    }
    return out;
}

// ---- Locate

QStringList ListCursor::locateFields() const
{
    QStringList out;
    for (const ListColumn& c : m_def.columns)
        if (!c.computed())
            out << c.field;
    return out;
}

bool ListCursor::rowMatches(const ListRow& row, const Locate& locate) const
{
    const TableDef& def = m_c.tableDef(m_def.table);
    const FilterExpression e(locate.expression, def.fields, locate.params);
    // The expression's field numbers are turned into names and read from the row already in
    // memory, so no query runs.
    return e.matches([&](int field) { return row.value(def.fields[field].name); });
}

bool ListCursor::locate(const QString& field, const QString& value, bool partial, int fromRow)
{
    const ListColumn* column = m_def.column(field);
    // Computed or unknown columns get no field and so are refused below.
    const FieldDef* f = column && !column->computed() ? m_c.tableDef(m_def.table).field(column->field) : nullptr;
    if (!f || f->type == FieldType::Memo || f->type == FieldType::Binary) {
        m_boxes.warning(m_def.locateRefusal);
        return false;
    }
    Locate l;
    l.field = f->name;
    const QString name = u'[' + f->name + u']';
    const QString typed = value.trimmed();
    if (isTextType(f->type)) {
        // Text is compared without regard to case; partial: the field begins with what was typed.
        if (partial && !typed.isEmpty())
            l.expression = QStringLiteral("UPPER(LEFT(%1, %2)) = ?").arg(name).arg(typed.size());
        else
            l.expression = QStringLiteral("UPPER(%1) = ?").arg(name);
        l.params << Value(typed.toUpper());
    } else if (f->type == FieldType::Date) {
        const std::optional<QDate> d = parseMdy(typed);
        // An unreadable date answers not found, and any earlier search stays for Locate next.
        if (!d) {
            m_boxes.inform(NotFoundText);
            return false;
        }
        l.expression = name + QStringLiteral(" = ?");
        l.params << Value(*d);
    } else if (f->type == FieldType::Logical) {
        const QString t = typed.toUpper();
        // "Y…", "T…" or "1" searches for true; anything else searches for false or null, with no
        // bound value.
        const bool on = t.startsWith(u'Y') || t.startsWith(u'T') || t == u"1";
        l.expression = on ? name + QStringLiteral(" = true") : QStringLiteral("(%1 = false OR %1 = null)").arg(name);
    } else {
        bool ok = false;
        // Any other type must read as a number; "abc" answers not found.
        const double d = typed.toDouble(&ok);
        if (!ok) {
            m_boxes.inform(NotFoundText);
            return false;
        }
        l.expression = name + QStringLiteral(" = ?");
        l.params << Value(d);
    }
    // A malformed search never reaches the table: the expression is ours, the value is bound.
    m_locate = l;
    // Inclusive: the row at fromRow itself is tested.
    return runLocate(fromRow, true);
}

bool ListCursor::locateNext(int fromRow)
{
    if (!m_locate)
        return false;
    return runLocate(fromRow, false);
}

bool ListCursor::runLocate(int fromRow, bool inclusive)
{
    const Locate& l = *m_locate;
    // Locate next starts one row on; a negative start counts from row 0.
    int start = std::max(0, inclusive ? fromRow : fromRow + 1);
    // The rows already read first; then one query from the last of them on.
    for (int r = start; r < m_rows.size(); ++r)
        if (rowMatches(m_rows[r], l)) {
            m_found = r;
            return true;
        }
    // The table is queried only when more rows may lie beyond those read, or when none are read
    // yet.
    if (!m_atEnd || m_rows.isEmpty()) {
        ensureTable();
        // Without rows the query runs from the table's start, otherwise from the last row read.
        const bool fromStart = m_rows.isEmpty();
        if (fromStart || placeTableAt(int(m_rows.size()) - 1, true)) {
            const TableDef& def = m_table->def();
            const FilterExpression condition(l.expression, def.fields, l.params);
            if (m_table->locateNext(condition, fromStart)) {
                // The table stands on the match; the rows are read around it, so foundRow() is the
                // number of rows read before it.
                fillAround(m_back);
                return true;
            }
        }
    }
    m_boxes.inform(NotFoundText);
    return false;
}

// ---- layout

QString ListCursor::layoutKey() const
{
    // The settings key comes from the definition's window and grid names.
    return Settings::gridKey(m_def.window, m_def.grid);
}

void ListCursor::resetLayout()
{
    m_visible.clear();
    m_widths.clear();
    for (const ListColumn& c : m_def.columns) {
        if (c.shown)
            m_visible << c.field;
        m_widths.insert(c.field.toUpper(), c.width);
    }
    // A definition that shows no column still shows its first, so the grid is never empty.
    if (m_visible.isEmpty() && !m_def.columns.isEmpty())
        m_visible << m_def.columns.first().field;
}

QStringList ListCursor::hiddenFields() const
{
    QStringList out;
    for (const ListColumn& c : m_def.columns)
        if (!m_visible.contains(c.field, Qt::CaseInsensitive))
            out << c.field;
    return out;
}

int ListCursor::width(const QString& field) const
{
    // A field without a stored width is 80 pixels.
    return m_widths.value(field.toUpper(), 80);
}

void ListCursor::setWidth(const QString& field, int width)
{
    // Widths for fields the definition lacks, and widths of zero or less, are ignored.
    if (m_def.column(field) && width > 0)
        m_widths.insert(field.toUpper(), width);
}

void ListCursor::moveField(int from, int to)
{
    // Out-of-range or equal positions change nothing.
    if (from < 0 || from >= m_visible.size() || to < 0 || to >= m_visible.size() || from == to)
        return;
    m_visible.move(from, to);
}

bool ListCursor::addField(const QString& field, int at)
{
    const ListColumn* c = m_def.column(field);
    if (!c || m_visible.contains(c->field, Qt::CaseInsensitive))
        return false;
    if (at < 0 || at > m_visible.size())
        at = int(m_visible.size());
    // The definition's spelling is stored, whatever case was passed.
    m_visible.insert(at, c->field);
    return true;
}

bool ListCursor::removeField(const QString& field)
{
    // The last visible column cannot be removed.
    if (m_visible.size() <= 1)
        return false;
    for (int i = 0; i < m_visible.size(); ++i)
        if (m_visible[i].compare(field, Qt::CaseInsensitive) == 0) {
            m_visible.removeAt(i);
            return true;
        }
    return false;
}

void ListCursor::loadLayout(const Settings& settings)
{
    const QString key = layoutKey();
    // With no stored columns the current layout stays as it is.
    const int count = settings.readInt(key, QStringLiteral("Column Count"), 0);
    QStringList fields;
    QHash<QString, int> widths;
    for (int i = 0; i < count; ++i) {
        const QString name = settings.readString(key, QStringLiteral("Column %1 Field").arg(i));
        const ListColumn* c = m_def.column(name);
        // A column the window no longer has (or a layout of an older kind) is passed over.
        if (!c || fields.contains(c->field, Qt::CaseInsensitive))
            continue;
        fields << c->field;
        const int w = settings.readInt(key, QStringLiteral("Column %1 Width").arg(i), c->width);
        // A stored width of zero or less falls back to the definition's width.
        widths.insert(c->field.toUpper(), w > 0 ? w : c->width);
    }
    // Only a layout with at least one known column replaces the visible list; the widths are
    // merged, so other columns keep theirs.
    if (!fields.isEmpty()) {
        m_visible = fields;
        for (auto it = widths.cbegin(); it != widths.cend(); ++it)
            m_widths.insert(it.key(), it.value());
    }
    const QString sort = settings.readString(key, QStringLiteral("Sort Field"));
    const ListColumn* c = m_def.column(sort);
    if (c && !c->computed() && !c->sortIndex.isEmpty()) {
        m_sortField = c->field;
        // The table is dropped only when the stored sort needs another index.
        if (m_index.compare(c->sortIndex, Qt::CaseInsensitive) != 0) {
            m_index = c->sortIndex;
            dropTable();
        }
    }
}

void ListCursor::saveLayout(Settings& settings) const
{
    const QString key = layoutKey();
    // Old entries are removed first, so a shorter layout leaves no stale "Column n" entries
    // behind.
    settings.removeKey(key);
    settings.writeInt(key, QStringLiteral("Column Count"), int(m_visible.size()));
    for (int i = 0; i < m_visible.size(); ++i) {
        settings.writeString(key, QStringLiteral("Column %1 Field").arg(i), m_visible[i]);
        settings.writeInt(key, QStringLiteral("Column %1 Width").arg(i), width(m_visible[i]));
    }
    // An empty sort field is written too and restores nothing on load.
    settings.writeString(key, QStringLiteral("Sort Field"), m_sortField);
}
