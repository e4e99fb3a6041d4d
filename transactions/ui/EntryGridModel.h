#pragma once

#include "TransactionEntry.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStyledItemDelegate>

class Connection;
class PracticeOptions;
class MessageBoxes;

// One column of an entry grid: the row column it shows, its title, how its text is read and
// written, and the list a cell editor offers.
struct EntryColumn {
    enum class Kind { Text, Date, Money, Number, Flag, Memo };
    enum class Lookup { None, ChargeCode, PaymentCode, Diagnosis, Provider, WhoPaid };
    QString name;
    QString title;
    Kind kind = Kind::Text;
    bool editable = false;
    Lookup lookup = Lookup::None;
    int width = 80;
};

// The code lists the cell editors offer, read once when the window opens.
struct EntryLookups {
    struct Item {
        QString code;
        QString text;   // "code  description", what the list shows
    };
    QList<Item> chargeCodes, paymentCodes, providers;
    QList<Item> whoPaid;   // of the open case: value and "name-Primary" etc.
    // Diagnosis tables run to tens of thousands of codes: they are read a page at a time, by the
    // beginning the user typed, and checked one code at a time.
    static constexpr int DiagnosisPage = 50;
    QList<Item> diagnosesStartingWith(const QString& prefix) const;

    void load(Connection& c);
    void loadWhoPaid(Connection& c, const RowData& caseRow);
    const QList<Item>& items(EntryColumn::Lookup lookup) const;
    // The code of a picked list text, or the text itself when it was typed.
    QString codeOf(EntryColumn::Lookup lookup, const QString& text) const;
    bool contains(EntryColumn::Lookup lookup, const QString& code) const;

private:
    Connection* m_c = nullptr;
};

// Row colours of the grids, from the practice's colour options.
struct EntryColours {
    bool enabled = true;
    QHash<int, QColor> byColour;   // TransactionEntry::RowColour -> colour
    void load(const PracticeOptions& options);
    QColor colour(TransactionEntry::RowColour colour) const;
    static QString title(TransactionEntry::RowColour colour);
};

// A grid of the entry window over the logic's row list: every cell is read from the row held in
// memory (no database work per cell), every typed cell goes to TransactionEntry::setValue. Text
// that cannot be taken (letters in an amount, an impossible date, an unknown code) is refused with
// a message, kept in the cell in red, and blocks saving until it is corrected.
class EntryGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    EntryGridModel(TransactionEntry& entry, TransactionEntry::Grid grid, QList<EntryColumn> columns,
                   const EntryLookups& lookups, const EntryColours& colours, MessageBoxes& boxes,
                   QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const EntryColumn& column(int i) const { return m_columns[i]; }
    const QList<EntryColumn>& columns() const { return m_columns; }
    int columnOf(const QString& name) const;
    TransactionEntry::Grid grid() const { return m_grid; }

    // The row lists changed shape (rows added, removed, reloaded or sorted).
    void reload();
    // Values of one row changed.
    void rowChanged(int row);

    // Typed text that was refused and not yet corrected.
    bool hasRefusedCells() const { return !m_refused.isEmpty(); }
    QModelIndex firstRefusedCell() const;
    QString refusedMessage(const QModelIndex& index) const;

    // The text a refused cell showed, or empty.
    static QString formatValue(const Value& value, EntryColumn::Kind kind);

signals:
    // A cell was written; the window may need to refresh other rows and the labels.
    void edited(int row);

private:
    struct Refused {
        QString text, message;
    };
    const QList<RowData>& rows() const;
    std::int64_t rowKey(int row) const;
    // Reads typed text into a value; false with a message when it cannot be taken.
    bool parse(const EntryColumn& col, const QString& text, Value& out, QString& message, QString& title) const;

    TransactionEntry& m_entry;
    TransactionEntry::Grid m_grid;
    QList<EntryColumn> m_columns;
    const EntryLookups& m_lookups;
    const EntryColours& m_colours;
    MessageBoxes& m_boxes;
    QHash<QPair<std::int64_t, int>, Refused> m_refused;   // (entry number, column) -> what was typed
    int m_rowCount = 0;   // rows the view knows of; the logic's list may be ahead until reload()
};

// Cell editors of the entry grids: an editable list of codes for the lookup columns, a plain line
// otherwise (check boxes edit in place).
class EntryGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    EntryGridDelegate(const EntryLookups& lookups, QObject* parent = nullptr)
        : QStyledItemDelegate(parent), m_lookups(lookups) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    const EntryLookups& m_lookups;
};
