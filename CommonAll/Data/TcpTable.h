#pragma once

#include "Connection.h"
#include "FilterExpression.h"
#include "RecordLock.h"
#include "TableDef.h"
#include "Value.h"

#include <QHash>
#include <algorithm>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TcpTable;
class MessageBoxes;

// Typed access to one field of a table's current record.
class TcpField
{
public:
    TcpField(TcpTable* table, int index) : m_table(table), m_index(index) {}

    const FieldDef& def() const;
    const QString& name() const { return def().name; }
    Value value() const;
    bool isNull() const { return value().isEmpty(); }

    QString asString() const { return value().toString(); }
    std::int64_t asInteger() const { return value().toInt(); }
    double asFloat() const { return value().toDouble(); }
    Currency asCurrency() const { return value().toCurrency(); }
    bool asBoolean() const { return value().toBool(); }
    QDate asDate() const { return value().toDate(); }
    QTime asTime() const { return value().toTime(); }
    QDateTime asDateTime() const { return value().toDateTime(); }
    QByteArray asBytes() const { return value().toBytes(); }

    // Setting converts to the field's type and checks the width; the table must be in edit or
    // insert state. Throws DataError naming the field on a bad value.
    void setValue(const Value& v);
    void setAsString(const QString& v) { setValue(v); }
    void clear() { setValue(Value()); }

private:
    TcpTable* m_table;
    int m_index;
};

// One table of a practice, navigated through one of its index tags: seeks, ranges, filters,
// first/next/prior/last, bookmarks, and the append/edit/post/cancel/delete cycle. Every post stamps
// Date Modified (unless told not to); editing a record holds its record lock until post or cancel.
//
// Rows are read ahead in small pages in the direction of travel, so long scans cost one query per
// page and a seek costs one indexed query.
class TcpTable
{
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = std::int64_t;   // the row id

    explicit TcpTable(Connection& connection);
    ~TcpTable();
    TcpTable(const TcpTable&) = delete;
    TcpTable& operator=(const TcpTable&) = delete;

    Connection& connection() { return m_c; }

    // "kvpat.adt" or "KVPAT"; takes effect on the next open.
    void setTableName(const QString& name);
    const QString& tableName() const { return m_tableName; }
    // An index tag of the table; empty for the natural (insertion) order.
    void setIndexName(const QString& tag);
    const QString& indexName() const { return m_indexName; }
    // Reads the index the other way round (a list sorted descending); takes effect on the next open.
    void setReversed(bool v) { m_reversed = v; }
    bool reversed() const { return m_reversed; }
    void setDontAddDateModified(bool v) { m_dontAddDateModified = v; }
    bool dontAddDateModified() const { return m_dontAddDateModified; }
    // false (the default): a key seek matches a leading part of a text key.
    void setExactMatch(bool v) { m_exactMatch = v; }
    // Rows read per query when moving on (0, the default: start small and double, for walks that
    // may stop after a few rows). A list that shows pages of rows reads a page per query.
    void setReadAhead(int rows) { m_readAhead = rows > 0 ? std::min(rows, 4096) : 0; }
    // true (the default): opening, and changing the range or the filter of an open table, moves to
    // the first record. A caller that positions the table itself right after (a list seeking its
    // page) turns it off and saves those reads; the table then has no current record until moved.
    void setAutoFirst(bool on) { m_autoFirst = on; }
    // The owner recorded for the record locks this table takes; the table itself by default.
    void setLockOwner(const LockOwner* owner) { m_lockOwner = owner ? owner : &m_ownLock; }
    const LockOwner* lockOwner() const { return m_lockOwner; }

    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // Opens when the table exists; false (and stays closed) when it does not.
    bool tryOpen();
    State state() const { return m_state; }
    const TableDef& def() const { return *m_def; }

    // Filter in the record-filter language; applied while filtered is on (normalised when switched on).
    // Each ? of the expression takes the next of `params`.
    void setFilter(const QString& expression, const QList<Value>& params = {});
    const QString& filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }

    // Navigation. At the ends, eof()/bof() turn true and the record stays where it was.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty();
    bool hasRecord() const { return m_hasRow; }
    // Count of records in the current range and filter.
    std::int64_t recordCount();

    // Seek in the current index: exact (with leading-part matching of the last text value unless
    // ExactMatch) or to the nearest record at or after the key. Key values follow the index parts.
    bool findKey(const QList<Value>& key);
    void findNearest(const QList<Value>& key);
    // Limits the records to keys between start and end (inclusive; leading-part for text).
    void setRange(const QList<Value>& start, const QList<Value>& end);
    void cancelRange();
    bool hasRange() const { return m_range.has_value(); }

    // Moves to the first record after the current one in index order (from the first record when
    // fromStart or without a current record), within range and filter, for which `condition` also
    // holds; one indexed query. false leaves the position as it was.
    bool locateNext(const FilterExpression& condition, bool fromStart);

    Bookmark bookmark() const;
    // Moves to the record; false when it no longer exists (or is outside range/filter).
    bool gotoBookmark(Bookmark b);
    std::int64_t recNo() const { return m_row.rowid; }

    // Editing.
    void append();
    void insert() { append(); }
    void edit();
    void post();
    void cancel();
    void remove();   // deletes the current record and moves to the next one
    // The record is locked by this table's owner (as edit() does) without editing it.
    LockResult lockRecord();
    void unlockRecord();

    // Fields.
    TcpField field(const QString& name);
    TcpField field(int index) { return TcpField(this, index); }
    TcpField operator[](const QString& name) { return field(name); }
    bool fieldExists(const QString& name) const;
    int fieldIndex(const QString& name) const;   // -1 when missing
    int fieldCount() const { return m_def ? int(m_def->fields.size()) : 0; }
    Value value(const QString& name) { return field(name).value(); }
    void setValue(const QString& name, const Value& v) { field(name).setValue(v); }
    bool isModified(int index) const { return index < int(m_modified.size()) && m_modified[index]; }

    // Field defaults kept in KVDEF for new records.
    void saveDefaults(MessageBoxes& boxes);
    void loadDefaults();
    void removeDefaults(MessageBoxes& boxes);

private:
    friend class TcpField;
    struct Row {
        std::int64_t rowid = 0;
        QList<Value> values;
        QList<Value> key;    // the current index's key values (empty: not known, read on demand)
    };
    struct Range {
        QList<Value> start, end;
    };
    enum class Dir { Forward, Backward };

    void requireOpen() const;
    void requireBrowse(const char* what);
    void requireRecord() const;
    Value fieldValue(int index) const;
    void setFieldValue(int index, const Value& v);
    Value convert(int index, const Value& v) const;

    void prepareIndex();
    QList<Value> normalizedKey(const QList<Value>& key, bool endBound) const;

    // The conditions of one query and the values they bind, in order. Text is built only when
    // the statement is not prepared yet.
    struct Query {
        bool wantText = true;
        QStringList conds;
        QList<Value> params;
    };
    enum class Extra { None, Rowid, Nearest };
    void addKeyBound(Query& q, int parts, const char* op, const QList<Value>& values) const;
    void addRangeAndFilter(Query& q, bool skipStart, bool skipEnd) const;
    QString whereText(const Query& q) const;
    std::shared_ptr<Statement> memoStatement(quint32 key, const std::function<QString()>& sql);
    void bindAll(Statement& st, const QList<Value>& params) const;
    void invalidateQueries();
    Statement& rowidStatement();
    // Fetches up to limit rows after (or before) the given key; no key: from the start (or end).
    std::vector<Row> fetch(Dir dir, const QList<Value>* after, int limit, Extra extra = Extra::None,
                           const QList<Value>& extraValues = {});
    // withKey false: the index key values are left unread (ensureKey() reads them on demand).
    Row readRow(Statement& st, bool withKey = true) const;
    void setCurrent(Row row);
    void clearCurrent();
    void ensureKey();
    void loadPage(Dir dir, std::vector<Row> rows, int limit);
    bool advance(Dir dir);
    void stampDateModified();
    void postInsert();
    void postEdit();
    void releaseEditLock();
    // first(), or with auto-first off no current record (after the range or filter changed).
    void moveToStart();
    [[noreturn]] void lockFailure(LockResult r) const;

    Connection& m_c;
    LockOwner m_ownLock;
    const LockOwner* m_lockOwner = &m_ownLock;
    QString m_tableName;
    QString m_indexName;
    bool m_dontAddDateModified = false;
    bool m_exactMatch = false;
    std::shared_ptr<const TableDef> m_def;
    QHash<QString, int> m_fieldIndex;
    int m_dateModified = -1;

    // Current index.
    QList<IndexPart> m_parts;
    QStringList m_partSql;
    bool m_uniqueIndex = false;
    bool m_descending = false;
    bool m_reversed = false;
    QString m_selectList;     // rowid, fields..., key expressions
    QString m_orderAsc, m_orderDesc;
    QStringList m_keyExprs;   // the index parts, then rowid where needed to make keys distinct
    QHash<quint32, std::shared_ptr<Statement>> m_queries;
    std::shared_ptr<Statement> m_insert, m_byRowid, m_delete;
    QList<Value> m_rangeStart, m_rangeEnd;   // normalised range keys

    QString m_filterText;
    QList<Value> m_filterParams;
    bool m_filtered = false;
    std::optional<FilterExpression> m_filter;
    std::optional<Range> m_range;

    State m_state = State::Inactive;
    Row m_row;
    bool m_hasRow = false;
    bool m_eof = true, m_bof = true;
    std::vector<Row> m_page;
    std::vector<Row> m_spare;   // the page before, kept for its storage
    std::size_t m_pagePos = 0;
    Dir m_pageDir = Dir::Forward;
    bool m_pageAtEnd = false;   // the page holds the last rows in its direction
    int m_pageSize = 16;
    int m_readAhead = 0;
    bool m_autoFirst = true;

    // Edit/insert buffer.
    QList<Value> m_buffer;
    std::vector<bool> m_modified;
    bool m_editLocked = false;
    Row m_beforeInsert;
    bool m_hadRowBeforeInsert = false;
};
