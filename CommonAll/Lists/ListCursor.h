#pragma once

#include "ListDefinition.h"
#include "Value.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

class Connection;
class MessageBoxes;
class Settings;
class TcpTable;

// One row of a list as it was read: the fields the list needs, its key and its place in the table.
class ListRow
{
public:
    std::int64_t bookmark = 0;
    QString key;

    // A field the list reads (a column, an extra field, the key); DataError for any other name, so
    // a misspelt column fails loudly instead of showing as empty.
    Value value(const QString& field) const;
    bool has(const QString& field) const;

private:
    friend class ListCursor;
    std::shared_ptr<const QHash<QString, int>> m_fields;   // upper-cased name -> place in m_values
    QList<Value> m_values;
};

// The logic of a list window's grid: a window of rows over one table in the order of an index,
// read a page at a time in either direction from where the user typed, located or sorted; never the
// whole table, and never a query per row.
//
// Besides the reading it keeps what the grid conveniences need: the selection (by key, so it
// survives every re-read), Locate and Locate next, sorting by a column (the column's index), the
// visible columns with their order and widths (Add Field, Remove Field), and that layout under the
// window's "Grid Defaults\<window>\<grid>" settings key.
class ListCursor
{
public:
    inline static const QString NotFoundText = QStringLiteral("No further record matches the search.");

    ListCursor(Connection& c, ListDefinition definition, MessageBoxes& boxes);
    ~ListCursor();
    ListCursor(const ListCursor&) = delete;
    ListCursor& operator=(const ListCursor&) = delete;

    const ListDefinition& definition() const { return m_def; }

    // Rows read on each step forward, and before the found row on a seek (0: the found row is the
    // first one; rows before it come when asked).
    void setPageSizes(int forward, int back);
    int pageSize() const { return m_forward; }

    // ---- order, filter, range: each takes effect with the next seek.
    void setIndex(const QString& tag);
    const QString& index() const { return m_index; }
    // A filter in the record-filter language; what the user typed goes into `params` (one per ?).
    void setFilter(const QString& expression, const QList<Value>& params = {});
    // Keys between start and end (leading-part for text), as the table's ranges.
    void setRange(const QList<Value>& start, const QList<Value>& end);
    void clearRange();

    // ---- reading. The rows read so far are rows 0..rowCount()-1.
    // Starts the rows at the nearest key at or after the typed text (a text key matches by its
    // leading part; "Smith, Jo" fills both parts of a two-part index). foundRow() is its row; past
    // the last key it is rowCount() and only rows before it are read.
    void seek(const QString& typed);
    // Starts the rows at a record of the table (by bookmark); false when it is gone or filtered out.
    bool seekBookmark(std::int64_t bookmark);
    // Starts the rows at the record with this key (through the key index); false when not there.
    bool seekKey(const QString& key);
    // Reads the rows again around the given row's record (after an edit elsewhere), or from the
    // start when that record is gone.
    void reread(int aroundRow);
    // The next rows at the end (forward page); answers how many came.
    int fetchForward();
    // Rows before the first one (`count`, or the back page size when 0); answers how many came.
    int fetchBackward(int count = 0);
    bool atEnd() const { return m_atEnd; }
    bool atStart() const { return m_atStart; }
    int rowCount() const { return int(m_rows.size()); }
    const ListRow& row(int i) const { return m_rows[i]; }
    int foundRow() const { return m_found; }
    // The row holding this key among the rows read; -1 when not read.
    int rowOfKey(const QString& key) const;

    // ---- values as the grid shows them.
    Value value(const ListRow& row, const ListColumn& column) const;
    QString text(const ListRow& row, const ListColumn& column) const;
    ListFormat format(const ListColumn& column) const;
    // "***-**-6789" for "123-45-6789": only the last four digits of an identifying number.
    static QString maskedLastFour(const QString& number);
    bool rightAligned(const ListColumn& column) const;
    bool inactive(const ListRow& row) const;

    // ---- sorting: the column's index; a column without one is refused with the window's text.
    // Where the definition says so, sorting by the sorted column again reverses the order.
    bool sortBy(const QString& field, int currentRow = -1);
    const QString& sortField() const { return m_sortField; }
    bool reversed() const { return m_reversed; }
    // A kept sort (a window's settings) put back without a word: false, and the order unchanged,
    // for a field that cannot order the list; an empty field is the default order, never reversed.
    bool restoreSort(const QString& field, bool reversed);

    // ---- multi-select, kept by key.
    void setSelected(const QString& key, bool on);
    bool isSelected(const QString& key) const { return m_allSelected != m_selected.contains(key); }
    void selectAll();
    void clearSelection();
    bool allSelected() const { return m_allSelected; }
    // Every selected key in list order; after Select All this reads the keys of the whole list.
    QStringList selectedKeys();
    bool hasSelection() const { return m_allSelected || !m_selected.isEmpty(); }

    // ---- Locate: the first row at or after `fromRow` whose field holds the value (partial: begins
    // with it; text compares without regard to case). No wrapping past the last row. Locate next
    // goes on after `fromRow` with the same search. On a find, foundRow() is its row; a miss shows
    // NotFoundText, a computed column the window's refusal.
    bool locate(const QString& field, const QString& value, bool partial, int fromRow);
    bool locateNext(int fromRow);
    bool hasLocate() const { return m_locate.has_value(); }
    // The fields Locate may search: the list's columns that are fields of the table.
    QStringList locateFields() const;

    // ---- the layout: visible columns, their order and widths.
    const QStringList& visibleFields() const { return m_visible; }
    const ListColumn& visibleColumn(int i) const { return *m_def.column(m_visible[i]); }
    QStringList hiddenFields() const;
    int width(const QString& field) const;
    void setWidth(const QString& field, int width);
    void moveField(int from, int to);
    // Add Field puts the column at `at` (the end when out of range); Remove Field keeps at least one.
    bool addField(const QString& field, int at = -1);
    bool removeField(const QString& field);
    void resetLayout();
    QString layoutKey() const;
    void loadLayout(const Settings& settings);
    void saveLayout(Settings& settings) const;

private:
    struct Locate {
        QString field;
        QString expression;
        QList<Value> params;
    };

    void ensureTable();
    std::unique_ptr<TcpTable> openTable(const QString& index) const;
    void dropTable();
    ListRow readCurrent() const;
    // Notes a row's key; false when the row is read already.
    bool remember(const ListRow& row);
    void clearRows();
    // The rows around the table's current record: it, forward-1 after it, `back` before it.
    void fillAround(int back);
    void fillBeforeEnd(int back);
    bool placeTableAt(int row, bool forward);
    int readForward(int count);
    int readBackward(int count);
    int readOn(bool forward, int count);
    bool rowMatches(const ListRow& row, const Locate& locate) const;
    bool runLocate(int fromRow, bool inclusive);

    Connection& m_c;
    ListDefinition m_def;
    MessageBoxes& m_boxes;
    int m_forward = 100;
    int m_back = 0;

    QString m_index;
    QString m_filter;
    QList<Value> m_filterParams;
    std::optional<std::pair<QList<Value>, QList<Value>>> m_range;

    std::unique_ptr<TcpTable> m_table;
    std::shared_ptr<const QHash<QString, int>> m_fieldMap;
    QList<int> m_readFields;           // table field indexes, in the order of m_fieldMap
    int m_keyAt = -1;                  // the key field's place in a row, -1 without a key field

    QList<ListRow> m_rows;
    QSet<QString> m_keys;              // upper-cased keys of m_rows
    int m_found = 0;
    bool m_atEnd = true;
    bool m_atStart = true;

    QString m_sortField;
    bool m_reversed = false;
    QSet<QString> m_selected;          // with Select All: the keys taken out of it
    bool m_allSelected = false;
    std::optional<Locate> m_locate;

    QStringList m_visible;
    QHash<QString, int> m_widths;      // upper-cased field -> pixels
};
