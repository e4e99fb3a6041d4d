#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <functional>

class ListCursor;
class MessageBoxes;

// A list cursor's rows for a Qt view: rows come as the view scrolls (fetchMore at the end,
// fetchBefore at the top), columns are the cursor's visible fields. A database failure while the
// view reads on is shown once and stops the reading until the next seek.
class ListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    ListModel(ListCursor& cursor, MessageBoxes& boxes, QObject* parent = nullptr);

    ListCursor& cursor() const { return m_cursor; }

    // Each re-reads the rows (a model reset); false when the database refused (already shown).
    bool seek(const QString& typed);
    bool seekKey(const QString& key);
    bool reread(int aroundRow);
    // Sorting by a visible column; a column that cannot sort is refused by the cursor.
    bool sortByColumn(int column, int currentRow);
    // Locate / Locate next from a row; the found row is foundRow().
    bool locate(const QString& field, const QString& value, bool partial, int fromRow);
    bool locateNext(int fromRow);
    int foundRow() const;
    // Rows before the first one; answers how many came.
    int fetchBefore();
    bool canFetchBefore() const;

    // Any other reading of the cursor (a window's own search), with the rows re-read around it.
    bool read(const std::function<void()>& reading);
    // The columns changed (Add Field, Remove Field, a move).
    void columnsChanged();

    QString keyAt(int row) const;
    int rowOfKey(const QString& key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    template <typename F>
    bool resetWith(F&& read);
    bool afterLocate(const std::function<bool()>& search);
    int cursorRow(int row) const { return row + m_front; }

    ListCursor& m_cursor;
    MessageBoxes& m_boxes;
    int m_count = 0;      // rows the view knows of
    int m_front = 0;      // rows read at the top that the view has not been told of yet
    bool m_failed = false;
};
