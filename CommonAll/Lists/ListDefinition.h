#pragma once

#include "Value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class ListRow;

// How a column's values are shown.
// LastFour shows an identifying number by its last four digits only ("***-**-6789"): the full
// value still orders, searches and locates.
enum class ListFormat { Auto, Text, Money, Date, Number, Flag, LastFour };

// One column a list window may show: a field of the table, or a value the window computes from the
// row's fields (a computed column can neither order the list nor be searched).
struct ListColumn {
    QString field;           // the table's column; for a computed column a name of the window's own
    QString caption;
    int width = 80;          // pixels, in the default layout
    QString sortIndex;       // the index tag that orders the list by this column; empty: it cannot
    bool shown = true;       // part of the default layout (else offered by Add Field)
    ListFormat format = ListFormat::Auto;
    bool alignRight = false; // a text column of amounts (figures and "EOB Only") is right-aligned
    std::function<Value(const ListRow&)> compute;   // computed columns only

    bool computed() const { return bool(compute); }
};

inline ListColumn listColumn(const QString& field, const QString& caption, int width, const QString& sortIndex = {},
                             bool shown = true)
{
    ListColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.sortIndex = sortIndex;
    c.shown = shown;
    return c;
}

// A column the window computes from the row's fields, shown as text.
inline ListColumn computedColumn(const QString& name, const QString& caption, int width,
                                 std::function<Value(const ListRow&)> compute)
{
    ListColumn c = listColumn(name, caption, width);
    c.compute = std::move(compute);
    c.format = ListFormat::Text;
    return c;
}

// One list window's grid over one table: its columns, its key, where its layout is kept and the
// texts of its refusals.
struct ListDefinition {
    QString table;
    QString window;           // "Grid Defaults\<window>\<grid>" keeps the layout
    QString grid;
    QString keyField;         // unique per row: selection and re-reads follow it
    QString keyIndex = QStringLiteral("PRIMARY");   // an index whose first part is the key
    QString defaultIndex = QStringLiteral("PRIMARY");
    QList<ListColumn> columns;
    // Further fields read with each row (for computed columns, row colours, the window's commands).
    QStringList extraFields;
    // A row whose field is true is shown dimmed ("Inactive").
    QString inactiveField;

    QString sortRefusal = QStringLiteral("You cannot sort the grid by this field.");
    QString locateRefusal = QStringLiteral("You cannot search by this field.");

    const ListColumn* column(const QString& field) const
    {
        for (const ListColumn& c : columns)
            if (c.field.compare(field, Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
};
