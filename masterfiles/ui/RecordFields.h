#pragma once

#include "RowData.h"
#include "TableDef.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Connection;
class MessageBoxes;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

// A code table offered by a lookup field: the code column, the columns shown beside each code and
// an optional condition (an employer address is a KVADD row of type "Employer").
struct CodeSource {
    QString table;
    QString code = QStringLiteral("Code");
    QStringList shown;          // e.g. {"Last Name", "First Name"}
    QString condition;          // SQL over bracketed columns, its values in conditionValues
    QList<Value> conditionValues;
    bool large = false;         // too many rows for a drop-down: a completer that asks as the user types

    static CodeSource of(const QString& table, const QString& code, const QStringList& shown, bool large = false)
    {
        CodeSource s;
        s.table = table;
        s.code = code;
        s.shown = shown;
        s.large = large;
        return s;
    }
};

// The widgets of one record window, bound by column name to a record held by a logic class. Each
// widget is made for its column's type (text, flag, date, number, memo) or as a choice or code
// lookup, and is named after its column so that tests and the focus rules find it.
//
// Every change the user makes is handed to the sink at once when it reads well, so logic commands
// that look at the record see what is on screen. Text that does not read as its type (a date such
// as 2/30/2026, letters in an amount) is refused by store() with a message at the field.
class RecordFields : public QObject
{
    Q_OBJECT
public:
    using Sink = std::function<void(const QString& column, const Value& value)>;

    RecordFields(Connection& c, const TableDef& def, MessageBoxes& boxes, QObject* parent = nullptr);

    void setSink(Sink sink) { m_sink = std::move(sink); }

    // A widget for the column by its type.
    QWidget* field(const QString& column, QWidget* parent);
    // A fixed list of values; a stored value outside the list is shown as it is.
    QComboBox* choice(const QString& column, const QStringList& items, QWidget* parent);
    // A fixed list of codes shown by their names (code, name); the code is stored, as a number for
    // a number column.
    QComboBox* codedChoice(const QString& column, const QList<QPair<QString, QString>>& items, QWidget* parent);
    // A pick list over a code table; a typed code is accepted as it is.
    QWidget* lookup(const QString& column, const CodeSource& source, QWidget* parent);
    // Shown, never written (balances kept by posting, stamps).
    QWidget* readOnly(const QString& column, QWidget* parent);

    QWidget* widget(const QString& column) const { return m_widgets.value(column.toLower()); }
    QStringList columns() const { return m_order; }

    // Fills every widget from the record.
    void load(const RowData& row);
    // Hands every field to the sink; at the first field that does not read, shows why, puts the
    // user on it and answers false (what came before it has been handed over).
    bool store();
    // Hands over every field that reads well and passes the others by, without a word (a window
    // being left asks its own question about the changes).
    void storeReadable();
    // Brings the page holding the column's widget to the front and focuses the widget.
    void focus(const QString& column);

    // What the widget holds, read as its column's type; nullopt with `why` set when it does not read.
    std::optional<Value> read(const QString& column, QString* why = nullptr) const;

    // Lays out label/field pairs in `columns` side-by-side columns of a grid.
    void addRows(QGridLayout* grid, const QList<std::pair<QString, QString>>& labelsAndColumns, int gridColumn = 0,
                 int firstRow = -1);

    static QString badDateMessage(const QString& label, const QString& text);
    static QString badNumberMessage(const QString& label, const QString& text);

signals:
    // The user changed the column and the sink has its new value.
    void edited(const QString& column);

private:
    void bind(const QString& column, QWidget* w);
    void commit(const QString& column);
    QString label(const QString& column) const;
    void fillSmallLookup(QComboBox* combo, const CodeSource& source);
    void refreshCompleter(QLineEdit* edit, const CodeSource& source, const QString& typed);

    Connection& m_c;
    TableDef m_def;
    MessageBoxes& m_boxes;
    Sink m_sink;
    QHash<QString, QWidget*> m_widgets;   // lower-case column -> widget
    QHash<QString, QString> m_labels;     // lower-case column -> caption shown
    // Lookups that ask as the user types show the name of the code beside it.
    struct Described {
        CodeSource source;
        QLabel* name = nullptr;
        QWidget* box = nullptr;           // the field and its name, as laid out
    };
    QHash<QString, Described> m_described;
    void describe(const QString& column);
    QStringList m_order;
    bool m_loading = false;
};

// The code part of a lookup's text "CODE - description".
QString codeOfLookupText(const QString& text);
