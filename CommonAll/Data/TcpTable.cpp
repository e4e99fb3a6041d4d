/*
 * Presents one table as a navigable, editable cursor over SQL, in the order of the chosen index,
 * reading rows in pages by keyset seeks rather than offsets. prepareIndex turns the index into key
 * expressions, a select list and ORDER BY texts. fetch adds range, filter and seek conditions to
 * these and caches the prepared statement under a key that describes the shape of the query.
 * advance serves moves from the loaded page and goes back to fetch only at the page's edge,
 * doubling the page size each time. Editing runs through m_buffer: append or edit fill it,
 * setFieldValue converts values into it, and post writes an INSERT, or an UPDATE by rowid under
 * the record lock that edit took.
 */
#include "TcpTable.h"

#include "DataError.h"
#include "FieldDefaults.h"

#include <QDate>
#include <algorithm>
#include <climits>

namespace {

// The cap on the page size when no read-ahead is set; doubling from 16 reaches it after eight
// fetches.
constexpr int maxPage = 4096;
const QString dateModifiedName = QStringLiteral("Date Modified");
// Appended to the last text value of an end key so that the range takes every key that begins with it.
const QString highSuffix = QString::fromUcs4(U"\U0010FFFF", 1);

// Strips only trailing spaces and keeps leading ones, the way Char columns are stored.
QString rtrim(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    s.truncate(n);
    return s;
}

QDate parseDateText(const QString& s)
{
    const QString t = s.trimmed();
    // ISO text is tried first on its first ten characters, so a trailing time part does no harm;
    // month/day/year text is tried after that.
    QDate d = QDate::fromString(t.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("M/d/yyyy"));
    return d;
}

} // namespace

// ---------------------------------------------------------------- TcpField

const FieldDef& TcpField::def() const { return m_table->m_def->fields[m_index]; }
Value TcpField::value() const { return m_table->fieldValue(m_index); }
void TcpField::setValue(const Value& v) { m_table->setFieldValue(m_index, v); }

// ---------------------------------------------------------------- TcpTable

TcpTable::TcpTable(Connection& connection) : m_c(connection)
{
    m_ownLock.description = QStringLiteral("this window");
}

TcpTable::~TcpTable()
{
    // close can cancel an edit and release its lock, and either step may throw; the destructor
    // swallows such errors.
    try {
        close();
    } catch (...) {
    }
}

void TcpTable::setTableName(const QString& name)
{
    if (isOpen())
        throw DataError(DataError::BadState, QStringLiteral("Close table %1 before changing its name.").arg(m_tableName));
    // The name is normalized, so "kvpat.adt" and "KVPAT" open the same table.
    m_tableName = tableNameFromFile(name);
}

void TcpTable::setIndexName(const QString& tag)
{
    // The same tag in any case on an open table needs no work. On a closed table the tag is only
    // stored, and open prepares it.
    if (m_indexName.compare(tag, Qt::CaseInsensitive) == 0 && isOpen())
        return;
    const QString previous = m_indexName;
    m_indexName = tag;
    if (isOpen()) {
        // If the new tag fails, the previous one is restored and prepared again so the table keeps
        // a usable order, and the error is passed on.
        try {
            prepareIndex();
        } catch (...) {
            m_indexName = previous;
            prepareIndex();
            throw;
        }
        // Range bounds were normalized for the old index parts, so the range no longer applies.
        m_range.reset();
        // Stay on the same record, now in the new order.
        m_row.key.clear();
        m_page.clear();
        m_pageAtEnd = false;
    }
}

void TcpTable::open()
{
    if (isOpen())
        return;
    if (m_tableName.isEmpty())
        throw DataError(DataError::UnknownTable, QStringLiteral("No table name has been set."));
    // The name map is upper-cased so that fieldIndex lookups ignore case.
    m_def = m_c.tableDefPtr(m_tableName);
    m_fieldIndex.clear();
    for (int i = 0; i < m_def->fields.size(); ++i)
        m_fieldIndex.insert(m_def->fields[i].name.toUpper(), i);
    // This is -1 when the table has no such field, and stampDateModified then does nothing.
    m_dateModified = m_def->fieldIndex(dateModifiedName);
    prepareIndex();
    // A filter set while the table was closed was only stored; it is built here when filtering is
    // on and its text is not empty.
    if (m_filtered && !m_filterText.isEmpty())
        m_filter.emplace(m_filterText, m_def->fields, m_filterParams, nullptr);
    m_state = State::Browse;
    moveToStart();
}

void TcpTable::moveToStart()
{
    // With m_autoFirst the table opens on its first record. Otherwise it has no current record and
    // bof and eof are both true until a move.
    if (m_autoFirst) {
        first();
        return;
    }
    clearCurrent();
    m_page.clear();
    m_pageAtEnd = false;
}

bool TcpTable::tryOpen()
{
    if (isOpen())
        return true;
    // A missing table gives false instead of an error.
    if (m_tableName.isEmpty() || !m_c.hasTable(m_tableName))
        return false;
    open();
    return true;
}

void TcpTable::close()
{
    if (m_state == State::Inactive)
        return;
    // Pending changes are discarded, not posted.
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    m_state = State::Inactive;
    invalidateQueries();
    m_insert.reset();
    m_delete.reset();
    m_def = nullptr;
    m_filter.reset();
    m_range.reset();
    clearCurrent();
    m_page.clear();
}

void TcpTable::requireOpen() const
{
    if (m_state == State::Inactive)
        throw DataError(DataError::BadState, QStringLiteral("Table %1 is not open.").arg(m_tableName));
}

void TcpTable::requireBrowse(const char* what)
{
    requireOpen();
    // Every move posts a pending edit or insert first. If the post throws, the move does not
    // happen.
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    Q_UNUSED(what);
}

void TcpTable::requireRecord() const
{
    requireOpen();
    if (!m_hasRow)
        throw DataError(DataError::NotPositioned, QStringLiteral("Table %1 has no current record.").arg(m_tableName));
}

// Builds the SQL for each index part and derives the key expressions used by ORDER BY and seeks.
// Without a tag, or on a non-unique index, rowid is appended as the last key, so every row has a
// distinct key and keyset paging neither skips nor repeats rows with equal index values.
void TcpTable::prepareIndex()
{
    m_parts.clear();
    m_partSql.clear();
    m_uniqueIndex = true;
    // m_reversed flips the order: a descending index read reversed becomes ascending, because
    // descending != reversed is false.
    m_descending = m_reversed;
    Engine& e = m_c.engine();
    QStringList keyExprs;
    if (!m_indexName.isEmpty()) {
        const IndexDef* ix = m_def->index(m_indexName);
        if (!ix)
            throw DataError(DataError::BadIndex,
                            QStringLiteral("Index tag %1 does not exist on table %2.").arg(m_indexName, m_def->name));
        m_parts = ix->parts();
        for (const IndexPart& p : m_parts)
            m_partSql << e.indexPartSql(*m_def, p);
        m_uniqueIndex = ix->unique;
        m_descending = ix->descending != m_reversed;
        keyExprs = m_partSql;
    }
    if (!m_uniqueIndex || m_indexName.isEmpty())
        keyExprs << QStringLiteral("rowid");

    // Column layout: 0 is rowid, 1..n are the fields, and the key expressions follow. readRow
    // depends on this order.
    QStringList cols;
    cols << QStringLiteral("rowid");
    for (const FieldDef& f : m_def->fields)
        cols << quoteIdent(f.name);
    cols << keyExprs;
    m_selectList = cols.join(QStringLiteral(", "));

    // The second list mirrors the first and is used for backward fetches, which read the rows
    // nearest the seek point first.
    QStringList asc, desc;
    for (const QString& k : keyExprs) {
        asc << k + (m_descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        desc << k + (m_descending ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    }
    m_orderAsc = asc.join(QStringLiteral(", "));
    m_orderDesc = desc.join(QStringLiteral(", "));
    m_keyExprs = keyExprs;
    // Cached statements embed the old select list and order, so they are dropped.
    invalidateQueries();
}

// Turns caller values into the form the key expressions produce, so SQL comparisons line up. It
// takes at most one value per index part. Text is right-trimmed and upper-cased for UPPER parts.
// On an end bound the last text value gets highSuffix unless m_exactMatch is set, so an end of
// "SMI" also takes "SMITH".
QList<Value> TcpTable::normalizedKey(const QList<Value>& key, bool endBound) const
{
    QList<Value> out;
    const bool pg = m_c.kind() == EngineKind::Postgres;
    for (int i = 0; i < key.size() && i < m_parts.size(); ++i) {
        const IndexPart& part = m_parts[i];
        Value v = key[i];
        // Only a part made of one field gets its type; concatenations and literals compare as
        // text.
        const FieldDef* f = (part.terms.size() == 1 && !part.terms[0].literal) ? m_def->field(part.terms[0].text) : nullptr;
        const FieldType type = f ? f->type : FieldType::Char;
        if (isTextType(type) || !f) {
            QString s = rtrim(v.toString());
            if (part.upper)
                s = s.toUpper();
            if (endBound && i == key.size() - 1 && !m_exactMatch)
                s += highSuffix;
            out << Value(s);
        } else if (isNumberType(type)) {
            if (v.isString()) {
                bool ok = false;
                const double d = v.toString().trimmed().toDouble(&ok);
                v = ok ? Value(d) : Value();
            }
            // An empty or unparsable number becomes 0, so a key of "abc" seeks from 0.
            out << (v.isEmpty() ? Value(std::int64_t(0)) : v);
        } else if (type == FieldType::Logical) {
            out << Value(v.toBool());
        } else if (type == FieldType::Date) {
            const QDate d = v.isString() ? parseDateText(v.toString()) : v.toDate();
            if (d.isValid())
                out << Value(d);
            else
                out << (pg ? Value(QStringLiteral("-infinity")) : Value(QString()));
        } else if (type == FieldType::TimeStamp) {
            const QDateTime dt = v.toDateTime();
            if (dt.isValid())
                out << Value(dt);
            else
                out << (pg ? Value(QStringLiteral("-infinity")) : Value(QString()));
        } else {
            out << v;
        }
    }
    return out;
}

// One part gives a plain comparison. Several parts give a row-value comparison, which orders them
// lexicographically: (a, b) > (SMITH, 7) matches (SMITH, 8) and (SNOW, 1). Text is added only when
// wantText is set, but parameters always are, so a cached statement receives the same parameters
// in the same order.
void TcpTable::addKeyBound(Query& q, int parts, const char* op, const QList<Value>& values) const
{
    const bool sqlite = m_c.kind() == EngineKind::Sqlite;
    if (parts == 1) {
        if (q.wantText)
            q.conds << m_keyExprs[0] + u' ' + QLatin1String(op) + QStringLiteral(" ?");
        q.params << values[0];
        return;
    }
    // SQLite seeks an expression index only on a plain comparison of its first part; the row
    // value then picks the exact place.
    if (sqlite) {
        // ">" and ">=" give ">= ?" on the first part, and "<" and "<=" give "<= ?". Its parameter
        // comes before the row values, matching the order of the conditions.
        if (q.wantText)
            q.conds << m_keyExprs[0] + (op[0] == '>' ? QStringLiteral(" >= ?") : QStringLiteral(" <= ?"));
        q.params << values[0];
    }
    if (q.wantText)
        q.conds << u'(' + QStringList(m_keyExprs.mid(0, parts)).join(QStringLiteral(", ")) + QStringLiteral(") ")
                + QLatin1String(op) + QStringLiteral(" (")
                + QStringList(parts, QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
    q.params << values.mid(0, parts);
}

// When a seek after a key runs in a direction, the key itself already lies past the bound on that
// side, so that bound can be skipped.
void TcpTable::addRangeAndFilter(Query& q, bool skipStart, bool skipEnd) const
{
    if (m_range) {
        if (!skipStart && !m_rangeStart.isEmpty())
            addKeyBound(q, int(m_rangeStart.size()), m_descending ? "<=" : ">=", m_rangeStart);
        if (!skipEnd && !m_rangeEnd.isEmpty())
            addKeyBound(q, int(m_rangeEnd.size()), m_descending ? ">=" : "<=", m_rangeEnd);
    }
    if (m_filtered && m_filter) {
        // Filter parameters follow range parameters, in the same order as their conditions.
        const FilterExpression::Sql sql = m_filter->toSql(m_c.kind());
        if (q.wantText)
            q.conds << sql.text;
        q.params << sql.params;
    }
}

QString TcpTable::whereText(const Query& q) const
{
    return q.conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + q.conds.join(QStringLiteral(" AND "));
}

void TcpTable::bindAll(Statement& st, const QList<Value>& params) const
{
    int i = 0;
    for (const Value& p : params)
        st.bind(i++, p, true);
}

// The key identifies the query's text; sql() is called only on a miss. The statement is shared, so
// the caller resets it before binding.
std::shared_ptr<Statement> TcpTable::memoStatement(quint32 key, const std::function<QString()>& sql)
{
    auto it = m_queries.constFind(key);
    if (it != m_queries.constEnd())
        return *it;
    auto st = m_c.shared(sql());
    m_queries.insert(key, st);
    return st;
}

void TcpTable::invalidateQueries()
{
    // Every cached text depends on the select list, order, range and filter.
    m_queries.clear();
    m_byRowid.reset();
}

Statement& TcpTable::rowidStatement()
{
    // Built once per index setup and reset on every call so the caller can bind it directly.
    if (!m_byRowid)
        m_byRowid = m_c.shared(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(m_selectList, m_def->name));
    m_byRowid->reset();
    return *m_byRowid;
}

std::vector<TcpTable::Row> TcpTable::fetch(Dir dir, const QList<Value>* after, int limit, Extra extra,
                                           const QList<Value>& extraValues)
{
    // The shape of the query: everything that changes its text (values only bind).
    const bool skipStart = after && dir == Dir::Forward;
    const bool skipEnd = after && dir == Dir::Backward;
    // The limit is part of the text: a server plans a small LIMIT differently from an unknown one.
    const quint32 key = quint32(dir == Dir::Forward) | (after ? quint32(after->size()) << 1 : 0u)
                        | (quint32(extra) << 8) | (quint32(extraValues.size()) << 10)
                        | (quint32(skipStart) << 16) | (quint32(skipEnd) << 17) | (quint32(limit) << 18);
    Query q;
    // For a cached shape no condition text is built; only parameters are collected.
    q.wantText = !m_queries.contains(key);
    addRangeAndFilter(q, skipStart, skipEnd);
    if (extra == Extra::Rowid) {
        if (q.wantText)
            q.conds << QStringLiteral("rowid = ?");
        q.params << extraValues;
    } else if (extra == Extra::Nearest) {
        addKeyBound(q, int(extraValues.size()), m_descending ? "<=" : ">=", extraValues);
    }
    if (after) {
        // Forward on an ascending index and backward on a descending one both seek greater keys.
        const bool greater = (dir == Dir::Forward) != m_descending;
        addKeyBound(q, int(after->size()), greater ? ">" : "<", *after);
    }
    auto st = memoStatement(key, [&] {
        return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT %5")
            .arg(m_selectList, m_def->name, whereText(q), dir == Dir::Forward ? m_orderAsc : m_orderDesc)
            .arg(limit);
    });
    st->reset();
    bindAll(*st, q.params);
    // The storage of an earlier page is reused: a scan then allocates no page arrays.
    std::vector<Row> rows = std::move(m_spare);
    rows.clear();
    rows.reserve(std::size_t(limit));
    // Only the row a full page ends on needs its key, to fetch the page after it; the key of
    // any other row is read again when a move needs it.
    while (st->next())
        rows.push_back(readRow(*st, int(rows.size()) == limit - 1));
    st->reset();
    return rows;
}

TcpTable::Row TcpTable::readRow(Statement& st, bool withKey) const
{
    Row r;
    // Column 0 is rowid; the fields follow from column 1.
    r.rowid = st.value(0, FieldType::Integer).toInt();
    const int nf = int(m_def->fields.size());
    r.values.reserve(nf);
    for (int i = 0; i < nf; ++i)
        r.values.append(st.value(1 + i, m_def->fields[i].type));
    if (!withKey)
        return r;
    // Everything after the fields is a key column: with 10 fields and two parts plus rowid,
    // columnCount is 14 and nk is 3.
    const int nk = st.columnCount() - 1 - nf;
    r.key.reserve(nk);
    for (int k = 0; k < nk; ++k)
        r.key.append(st.rawValue(1 + nf + k));
    return r;
}

void TcpTable::setCurrent(Row row)
{
    m_row = std::move(row);
    m_hasRow = true;
}

void TcpTable::clearCurrent()
{
    m_row = Row{};
    m_hasRow = false;
    m_eof = m_bof = true;
}

void TcpTable::ensureKey()
{
    // Does nothing without a row or when the key was already read.
    if (!m_hasRow || !m_row.key.isEmpty())
        return;
    Statement& st = rowidStatement();
    st.bind(0, Value(m_row.rowid));
    if (st.next()) {
        Row fresh = readRow(st);
        m_row.key = fresh.key;
    }
    st.reset();
    // No row for the rowid means the record is gone, and a seek has no key to start from.
    if (m_row.key.isEmpty())
        throw DataError(DataError::NotPositioned,
                        QStringLiteral("The current record of table %1 was deleted by another user.").arg(m_def->name));
}

void TcpTable::loadPage(Dir dir, std::vector<Row> rows, int limit)
{
    // The old page becomes spare storage for the next fetch.
    m_spare = std::move(m_page);
    m_page = std::move(rows);
    m_pageDir = dir;
    m_pagePos = 0;
    // A page shorter than its limit means no rows lie beyond it in that direction.
    m_pageAtEnd = int(m_page.size()) < limit;
    if (!m_page.empty())
        setCurrent(m_page[0]);
}

void TcpTable::first()
{
    requireBrowse("first");
    // Each jump to an end starts again from the read-ahead size or 16.
    m_pageSize = m_readAhead > 0 ? m_readAhead : 16;
    auto rows = fetch(Dir::Forward, nullptr, m_pageSize);
    if (rows.empty()) {
        clearCurrent();
        m_page.clear();
        return;
    }
    loadPage(Dir::Forward, std::move(rows), m_pageSize);
    m_bof = true;
    m_eof = false;
}

void TcpTable::last()
{
    requireBrowse("last");
    m_pageSize = m_readAhead > 0 ? m_readAhead : 16;
    auto rows = fetch(Dir::Backward, nullptr, m_pageSize);
    if (rows.empty()) {
        clearCurrent();
        m_page.clear();
        return;
    }
    loadPage(Dir::Backward, std::move(rows), m_pageSize);
    m_eof = true;
    m_bof = false;
}

// Serves moves from the page first. A move in the page's direction steps forward in it, and a move
// the other way steps back while the position is above 0. Otherwise it seeks from the current key
// in the requested direction, so a prior at position 0 of a forward page fetches backward.
bool TcpTable::advance(Dir dir)
{
    if (!m_hasRow)
        return false;
    if (!m_page.empty()) {
        if (dir == m_pageDir && m_pagePos + 1 < m_page.size()) {
            setCurrent(m_page[++m_pagePos]);
            return true;
        }
        if (dir != m_pageDir && m_pagePos > 0) {
            setCurrent(m_page[--m_pagePos]);
            return true;
        }
        if (dir == m_pageDir && m_pageAtEnd)
            return false;
    }
    ensureKey();
    // With no read-ahead set, the size doubles on each seek (16, 32, 64...) up to maxPage.
    m_pageSize = m_readAhead > 0 ? m_readAhead : std::min(m_pageSize * 2, maxPage);
    const QList<Value> key = m_row.key;
    auto rows = fetch(dir, &key, m_pageSize);
    if (rows.empty()) {
        // Remember the end so that further moves this way cost nothing.
        m_page = {m_row};
        m_pageDir = dir;
        m_pagePos = 0;
        m_pageAtEnd = true;
        return false;
    }
    loadPage(dir, std::move(rows), m_pageSize);
    return true;
}

void TcpTable::next()
{
    requireBrowse("next");
    if (advance(Dir::Forward)) {
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void TcpTable::prior()
{
    requireBrowse("prior");
    if (advance(Dir::Backward)) {
        m_eof = false;
        m_bof = false;
    } else {
        m_bof = true;
    }
}

// Respects the range and the filter, like the navigation queries.
bool TcpTable::isEmpty()
{
    requireOpen();
    Query q;
    addRangeAndFilter(q, false, false);
    Statement& st = m_c.cached(QStringLiteral("SELECT 1 FROM %1%2 LIMIT 1").arg(m_def->name, whereText(q)));
    bindAll(st, q.params);
    const bool any = st.next();
    st.reset();
    return !any;
}

std::int64_t TcpTable::recordCount()
{
    requireOpen();
    Query q;
    addRangeAndFilter(q, false, false);
    Statement& st = m_c.cached(QStringLiteral("SELECT COUNT(*) FROM %1%2").arg(m_def->name, whereText(q)));
    bindAll(st, q.params);
    st.next();
    const std::int64_t n = st.value(0, FieldType::Integer).toInt();
    st.reset();
    return n;
}

// Positions with findNearest, then compares the record found with the normalized key, part by
// part. When the answer is false, the table stays on the nearest record.
bool TcpTable::findKey(const QList<Value>& key)
{
    findNearest(key);
    if (!m_hasRow || m_eof)
        return false;
    const QList<Value> want = normalizedKey(key, false);
    for (int i = 0; i < want.size(); ++i) {
        const Value& have = m_row.key.value(i);
        const Value& w = want[i];
        bool same;
        if (w.isNumeric())
            same = have.toDouble() == w.toDouble();
        else if (w.isBool())
            same = have.toBool() == w.toBool();
        else if (w.isDate())
            same = have.toString().left(10) == w.toString();
        else if (i == want.size() - 1 && !m_exactMatch)
            same = have.toString().startsWith(w.toString());
        else
            same = rtrim(have.toString()) == w.toString();
        if (!same)
            return false;
    }
    return true;
}

void TcpTable::findNearest(const QList<Value>& key)
{
    requireBrowse("findNearest");
    if (m_parts.isEmpty())
        throw DataError(DataError::BadIndex, QStringLiteral("Table %1 has no index set for a key search.").arg(m_def->name));
    if (key.isEmpty() || key.size() > m_parts.size())
        throw DataError(DataError::BadArguments, QStringLiteral("A key of %1 value(s) does not fit index %2 of table %3.")
                                                     .arg(key.size()).arg(m_indexName, m_def->name));
    const QList<Value> want = normalizedKey(key, false);
    // A page of one row; later moves then double from 1.
    m_pageSize = 1;
    // Takes the first row at or after the key in index order (at or before it on a descending
    // index).
    auto rows = fetch(Dir::Forward, nullptr, 1, Extra::Nearest, want);
    if (rows.empty()) {
        // Past the last key: the position is the end of the table.
        m_page.clear();
        // No row at or after the key: the position becomes the last record, with eof set.
        m_pageSize = 16;
        auto lastRows = fetch(Dir::Backward, nullptr, 1);
        if (lastRows.empty()) {
            clearCurrent();
            return;
        }
        loadPage(Dir::Backward, std::move(lastRows), 1);
        m_eof = true;
        m_bof = false;
        return;
    }
    // One row with a limit of 1 leaves m_pageAtEnd false, so the next move seeks.
    loadPage(Dir::Forward, std::move(rows), 1);   // a single row never marks the end
    m_eof = false;
    m_bof = false;
}

void TcpTable::setRange(const QList<Value>& start, const QList<Value>& end)
{
    requireBrowse("setRange");
    if (m_parts.isEmpty())
        throw DataError(DataError::BadIndex, QStringLiteral("Table %1 has no index set for a range.").arg(m_def->name));
    if (start.size() > m_parts.size() || end.size() > m_parts.size())
        throw DataError(DataError::BadArguments, QStringLiteral("The range does not fit index %1 of table %2.")
                                                     .arg(m_indexName, m_def->name));
    // m_range keeps the raw values; m_rangeStart and m_rangeEnd hold the normalized bounds.
    m_range = Range{start, end};
    // Keys of the range begin with the given values: the far bound of the index order takes every
    // key that starts with its value (on a descending index that is the start).
    m_rangeStart = normalizedKey(start, m_descending);
    m_rangeEnd = normalizedKey(end, !m_descending);
    invalidateQueries();
    moveToStart();
}

void TcpTable::cancelRange()
{
    requireBrowse("cancelRange");
    if (!m_range)
        return;
    m_range.reset();
    invalidateQueries();
    // The current record is kept; only the page is dropped so the next move seeks under the wider
    // set.
    m_page.clear();
    m_pageAtEnd = false;
}

// Finds the first row in index order that meets the condition within the range and filter, after
// the current record unless fromStart is set. It always uses the ascending order text, so the
// search runs forward.
bool TcpTable::locateNext(const FilterExpression& condition, bool fromStart)
{
    requireBrowse("locateNext");
    Query q;
    addRangeAndFilter(q, false, false);
    const FilterExpression::Sql sql = condition.toSql(m_c.kind());
    // Parentheses keep an OR in the condition from binding with the surrounding ANDs.
    q.conds << u'(' + sql.text + u')';
    q.params << sql.params;
    if (!fromStart && m_hasRow) {
        ensureKey();
        const QList<Value> after = m_row.key;
        addKeyBound(q, int(after.size()), m_descending ? "<" : ">", after);
    }
    Statement& st = m_c.cached(QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT 1")
                                   .arg(m_selectList, m_def->name, whereText(q), m_orderAsc));
    bindAll(st, q.params);
    std::optional<Row> found;
    if (st.next())
        found = readRow(st);
    st.reset();
    if (!found)
        return false;
    setCurrent(std::move(*found));
    m_page.clear();
    m_pageAtEnd = false;
    // The page is dropped, so the next move fetches from this record's key.
    m_pageSize = 16;
    m_eof = m_bof = false;
    return true;
}

TcpTable::Bookmark TcpTable::bookmark() const
{
    requireRecord();
    // The rowid serves as the bookmark, so it stays valid across index changes.
    return m_row.rowid;
}

bool TcpTable::gotoBookmark(Bookmark b)
{
    requireBrowse("gotoBookmark");
    // The range and filter apply too, so a bookmarked record outside them is not found.
    auto rows = fetch(Dir::Forward, nullptr, 1, Extra::Rowid, {Value(std::int64_t(b))});
    if (rows.empty())
        return false;
    setCurrent(std::move(rows.front()));
    m_page.clear();
    m_pageAtEnd = false;
    m_eof = m_bof = false;
    return true;
}

// Text and parameters are always stored but take effect only while the table is open and filtered.
// Blank text means no filter.
void TcpTable::setFilter(const QString& expression, const QList<Value>& params)
{
    m_filterText = expression;
    m_filterParams = params;
    if (isOpen() && m_filtered) {
        m_filter.reset();
        if (!expression.trimmed().isEmpty())
            m_filter.emplace(expression, m_def->fields, m_filterParams, nullptr);
        invalidateQueries();
        moveToStart();
    }
}

void TcpTable::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    if (isOpen()) {
        // The new filter is built before any state changes, so a malformed expression leaves
        // m_filtered and m_filter as they were.
        std::optional<FilterExpression> f;
        if (on && !m_filterText.trimmed().isEmpty())
            f.emplace(m_filterText, m_def->fields, m_filterParams, nullptr);
        m_filtered = on;
        m_filter = std::move(f);
        invalidateQueries();
        moveToStart();
    } else {
        m_filtered = on;
    }
}

// ---------------------------------------------------------------- fields

int TcpTable::fieldIndex(const QString& name) const
{
    // Before open there are no fields.
    if (!m_def)
        return -1;
    const auto it = m_fieldIndex.constFind(name.toUpper());
    return it == m_fieldIndex.constEnd() ? -1 : *it;
}

bool TcpTable::fieldExists(const QString& name) const { return fieldIndex(name) >= 0; }

TcpField TcpTable::field(const QString& name)
{
    requireOpen();
    const int i = fieldIndex(name);
    if (i < 0)
        throw DataError(DataError::UnknownField, QStringLiteral("Field %1 does not exist in table %2.").arg(name, m_def->name));
    return TcpField(this, i);
}

Value TcpTable::fieldValue(int index) const
{
    // In edit or insert mode the buffer is read, so unposted changes show.
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(index);
    return m_hasRow ? m_row.values.value(index) : Value();
}

// Turns a value into the stored form of the field's type. Empty values become null. It throws
// ValueTooWide or BadArguments when the value cannot be stored.
Value TcpTable::convert(int index, const Value& v) const
{
    const FieldDef& f = m_def->fields[index];
    auto badValue = [&]() -> DataError {
        return DataError(DataError::BadArguments, QStringLiteral("\"%1\" is not a valid value for field %2 of table %3.")
                                                      .arg(v.toString(), f.name, m_def->name));
    };
    if (v.isEmpty())
        return {};
    switch (f.type) {
    case FieldType::Char: case FieldType::Memo: {
        // A date stored in text takes the form M/d/yyyy. Text is right-trimmed, and text that ends
        // up empty is stored as null.
        const QString s = rtrim(v.isDate() ? v.toDate().toString(QStringLiteral("M/d/yyyy")) : v.toString());
        // Width counts after trimming, so "AB  " fits a field of width 2.
        if (f.type == FieldType::Char && s.size() > f.size)
            throw DataError(DataError::ValueTooWide,
                            QStringLiteral("The value \"%1\" is too long for field %2 of table %3 (%4 characters; the field holds %5).")
                                .arg(s, f.name, m_def->name).arg(s.size()).arg(f.size));
        return s.isEmpty() ? Value() : Value(s);
    }
    case FieldType::Integer: case FieldType::Short: case FieldType::AutoInc: {
        std::int64_t n = 0;
        if (v.isString()) {
            bool ok = false;
            n = v.toString().trimmed().toLongLong(&ok);
            if (!ok)
                throw badValue();
        } else if (v.isDouble() || v.isCurrency()) {
            const double d = v.toDouble();
            // Only whole numbers pass: 3.0 is accepted, 3.5 rejected.
            if (d != std::trunc(d))
                throw badValue();
            n = std::int64_t(d);
        } else {
            n = v.toInt();
        }
        // Short allows -32768..32767; Integer and AutoInc allow the 32-bit range.
        const std::int64_t lo = f.type == FieldType::Short ? SHRT_MIN : INT_MIN;
        const std::int64_t hi = f.type == FieldType::Short ? SHRT_MAX : INT_MAX;
        if (n < lo || n > hi)
            throw DataError(DataError::ValueTooWide, QStringLiteral("The value %1 is out of range for field %2 of table %3.")
                                                         .arg(n).arg(f.name, m_def->name));
        return Value(n);
    }
    case FieldType::Double: case FieldType::CurDouble: {
        if (v.isString()) {
            // Currency text is tried first, then a plain number.
            const auto c = Currency::parse(v.toString());
            bool ok = false;
            const double d = c ? c->toDouble() : v.toString().trimmed().toDouble(&ok);
            if (!c && !ok)
                throw badValue();
            return Value(d);
        }
        return Value(v.toDouble());
    }
    case FieldType::Money: {
        if (v.isString()) {
            const auto c = Currency::parse(v.toString());
            if (!c)
                throw badValue();
            return Value(*c);
        }
        return Value(v.toCurrency());
    }
    case FieldType::Logical:
        return Value(v.toBool());
    case FieldType::Date: {
        const QDate d = v.isString() ? parseDateText(v.toString()) : v.toDate();
        if (!d.isValid())
            throw badValue();
        return Value(d);
    }
    case FieldType::Time: {
        const QTime t = v.toTime();
        if (!t.isValid())
            throw badValue();
        return Value(t);
    }
    case FieldType::TimeStamp: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            throw badValue();
        return Value(dt);
    }
    case FieldType::Binary:
        return Value(v.toBytes());
    }
    return v;
}

void TcpTable::setFieldValue(int index, const Value& v)
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw DataError(DataError::BadState, QStringLiteral("Table %1 is not in edit or insert mode.").arg(m_tableName));
    m_buffer[index] = convert(index, v);
    // Marks the column so that postEdit writes it.
    m_modified[index] = true;
}

// ---------------------------------------------------------------- editing

void TcpTable::lockFailure(LockResult r) const
{
    // HeldHere names the window holding the lock when its owner can be found.
    if (r == LockResult::HeldHere) {
        const LockOwner* holder = RecordLocks::holder(m_c, m_def->name, m_row.rowid);
        throw DataError(DataError::RecordLocked,
                        QStringLiteral("The record is in use by another window of this workstation (%1).")
                            .arg(holder ? holder->description : QStringLiteral("unknown")));
    }
    throw DataError(DataError::RecordLocked, QStringLiteral("The record is locked by another user."));
}

LockResult TcpTable::lockRecord()
{
    requireRecord();
    // Answers the lock result without throwing.
    return RecordLocks::acquire(m_c, m_def->name, m_row.rowid, m_lockOwner);
}

void TcpTable::unlockRecord()
{
    if (m_hasRow && m_def)
        RecordLocks::release(m_c, m_def->name, m_row.rowid, m_lockOwner);
}

void TcpTable::append()
{
    requireBrowse("append");
    // The position is saved so that cancel can restore it.
    m_beforeInsert = m_row;
    m_hadRowBeforeInsert = m_hasRow;
    m_buffer.clear();
    // The buffer starts with the field defaults; the insert binds every column except AutoInc,
    // modified or not.
    for (const FieldDef& f : m_def->fields)
        m_buffer.append(f.defaultValue);
    m_modified.assign(m_def->fields.size(), false);
    m_state = State::Insert;
}

void TcpTable::edit()
{
    requireRecord();
    // Already editing: the lock is already held.
    if (m_state == State::Edit)
        return;
    if (m_state == State::Insert)
        throw DataError(DataError::BadState, QStringLiteral("Table %1 is inserting a record.").arg(m_tableName));
    const LockResult r = RecordLocks::acquire(m_c, m_def->name, m_row.rowid, m_lockOwner);
    if (r != LockResult::Acquired)
        lockFailure(r);
    // Edit what is stored now, not what was read earlier.
    Statement& st = rowidStatement();
    st.bind(0, Value(m_row.rowid));
    const bool found = st.next();
    if (found)
        m_row = readRow(st);
    st.reset();
    if (!found) {
        // The lock is released before throwing, so a deleted record leaves no lock behind.
        RecordLocks::release(m_c, m_def->name, m_row.rowid, m_lockOwner);
        throw DataError(DataError::NotPositioned,
                        QStringLiteral("The record of table %1 was deleted by another user.").arg(m_def->name));
    }
    m_buffer = m_row.values;
    m_modified.assign(m_def->fields.size(), false);
    m_editLocked = true;
    m_state = State::Edit;
}

void TcpTable::stampDateModified()
{
    if (m_dontAddDateModified || m_dateModified < 0)
        return;
    m_buffer[m_dateModified] = Value(m_c.stampNow());
    m_modified[m_dateModified] = true;
}

void TcpTable::post()
{
    requireOpen();
    if (m_state == State::Insert)
        postInsert();
    else if (m_state == State::Edit)
        postEdit();
}

void TcpTable::postInsert()
{
    stampDateModified();
    const int autoInc = m_def->autoIncField();
    // SQLite answers RETURNING through a temporary table built for every execution, which costs
    // more than the insert itself; there the new rowid (which an AutoInc column is an alias of)
    // comes from the connection instead.
    const bool returning = m_c.kind() != EngineKind::Sqlite;
    // Built once and kept until close; the column list does not depend on which fields changed.
    if (!m_insert) {
        QStringList cols, marks;
        for (int i = 0; i < m_def->fields.size(); ++i) {
            if (i == autoInc)
                continue;
            cols << quoteIdent(m_def->fields[i].name);
            marks << QStringLiteral("?");
        }
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(m_def->name, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        if (returning) {
            sql += QStringLiteral(" RETURNING rowid");
            if (autoInc >= 0)
                sql += QStringLiteral(", ") + quoteIdent(m_def->fields[autoInc].name);
        }
        m_insert = m_c.shared(sql);
    }
    Statement& st = *m_insert;
    st.reset();
    int p = 0;
    for (int i = 0; i < m_def->fields.size(); ++i) {
        if (i == autoInc)
            continue;
        const FieldDef& f = m_def->fields[i];
        // convert stores empty text as null, so a NOT NULL text column left empty gets an empty
        // string bound exactly.
        const bool emptyText = f.notNull && isTextType(f.type) && m_buffer[i].isEmpty();
        st.bind(p++, emptyText ? Value(QString()) : m_buffer[i], emptyText);
    }
    std::int64_t rowid = 0;
    if (returning) {
        if (!st.next()) {
            st.reset();
            throw DataError(DataError::EngineError, QStringLiteral("The record was not added to table %1.").arg(m_def->name));
        }
        // RETURNING gives rowid in column 0 and the AutoInc value in column 1.
        rowid = st.value(0, FieldType::Integer).toInt();
        if (autoInc >= 0)
            m_buffer[autoInc] = st.value(1, FieldType::Integer);
    } else {
        st.next();   // a failed insert throws here
        rowid = m_c.engine().lastInsertRowid();
        if (autoInc >= 0)
            m_buffer[autoInc] = Value(rowid);
    }
    if (autoInc >= 0)
        m_c.setLastAutoInc(m_buffer[autoInc].toInt());
    st.reset();
    m_state = State::Browse;
    // The new row has no key yet, so the next move reads it through ensureKey.
    setCurrent(Row{rowid, m_buffer, {}});
    m_page.clear();
    m_pageAtEnd = false;
    m_eof = m_bof = false;
}

// Only modified fields go into SET. n != 1 means no row had that rowid any more.
void TcpTable::postEdit()
{
    stampDateModified();
    QStringList sets;
    QList<Value> params;
    QList<bool> exact;
    for (int i = 0; i < m_def->fields.size(); ++i) {
        if (!m_modified[i])
            continue;
        const FieldDef& f = m_def->fields[i];
        sets << quoteIdent(f.name) + QStringLiteral(" = ?");
        const bool emptyText = f.notNull && isTextType(f.type) && m_buffer[i].isEmpty();
        params << (emptyText ? Value(QString()) : m_buffer[i]);
        exact << emptyText;
    }
    if (!sets.isEmpty()) {
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(m_def->name, sets.join(QStringLiteral(", ")));
        Statement& st = m_c.cached(sql);
        int p = 0;
        for (int i = 0; i < params.size(); ++i)
            st.bind(p++, params[i], exact[i]);
        st.bind(p, Value(m_row.rowid));
        st.next();
        const std::int64_t n = st.affectedRows();
        st.reset();
        if (n != 1)
            throw DataError(DataError::NotPositioned,
                            QStringLiteral("The record of table %1 was deleted by another user.").arg(m_def->name));
    }
    // The lock is released only after success; an error leaves the table in Edit with the lock
    // still held.
    releaseEditLock();
    m_state = State::Browse;
    m_row.values = m_buffer;
    // The changes may touch key columns, so the key is cleared and read again when needed.
    m_row.key.clear();
    m_page.clear();
    m_pageAtEnd = false;
}

void TcpTable::releaseEditLock()
{
    if (m_editLocked) {
        RecordLocks::release(m_c, m_def->name, m_row.rowid, m_lockOwner);
        m_editLocked = false;
    }
}

void TcpTable::cancel()
{
    if (m_state == State::Edit) {
        releaseEditLock();
        m_state = State::Browse;
    } else if (m_state == State::Insert) {
        m_state = State::Browse;
        if (m_hadRowBeforeInsert)
            setCurrent(m_beforeInsert);
        else
            clearCurrent();
    }
    m_buffer.clear();
    m_modified.clear();
}

void TcpTable::remove()
{
    // Removing an unposted insert just cancels it.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    requireRecord();
    const bool wasEditing = m_state == State::Edit;
    // In Edit the lock is already held.
    if (!wasEditing) {
        const LockResult r = RecordLocks::acquire(m_c, m_def->name, m_row.rowid, m_lockOwner);
        if (r != LockResult::Acquired)
            lockFailure(r);
    }
    const std::int64_t rowid = m_row.rowid;
    try {
        // The key has to be read before the delete; it then locates the neighbouring record.
        ensureKey();
        if (!m_delete)
            m_delete = m_c.shared(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_def->name));
        Statement& st = *m_delete;
        st.reset();
        st.bind(0, Value(rowid));
        st.next();
        st.reset();
    } catch (...) {
        if (!wasEditing)
            RecordLocks::release(m_c, m_def->name, rowid, m_lockOwner);
        throw;
    }
    if (wasEditing)
        releaseEditLock();
    else
        RecordLocks::release(m_c, m_def->name, rowid, m_lockOwner);
    m_state = State::Browse;
    m_buffer.clear();
    const QList<Value> key = m_row.key;
    m_pageSize = 16;
    // Moves to the record after the deleted key. If there is none, it moves to the record before,
    // with eof set, and if there is none either, the table has no record.
    auto rows = fetch(Dir::Forward, &key, m_pageSize);
    if (!rows.empty()) {
        loadPage(Dir::Forward, std::move(rows), m_pageSize);
        m_eof = m_bof = false;
        return;
    }
    rows = fetch(Dir::Backward, &key, 1);
    if (rows.empty()) {
        clearCurrent();
        m_page.clear();
        return;
    }
    loadPage(Dir::Backward, std::move(rows), 1);
    m_eof = true;
    m_bof = false;
}

// ---------------------------------------------------------------- defaults

void TcpTable::saveDefaults(MessageBoxes& boxes)
{
    requireRecord();
    // Defaults are saved from the current record through FieldDefaults.
    FieldDefaults(m_c).save(*this, boxes);
}

void TcpTable::loadDefaults()
{
    requireOpen();
    FieldDefaults(m_c).load(*this);
}

void TcpTable::removeDefaults(MessageBoxes& boxes)
{
    requireOpen();
    FieldDefaults(m_c).remove(m_def->name, boxes);
}
