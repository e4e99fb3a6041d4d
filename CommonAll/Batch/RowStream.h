#pragma once

#include "RowData.h"

#include <QList>
#include <QString>

class Connection;

// The rows of a query, read a page at a time in the order of a unique key of the table, so that a
// batch run over a practice of any size holds one page in memory on either engine (PostgreSQL hands
// a statement's whole result over at once; a page query keeps that to a page). No statement stays
// open between pages, so the units of a run may write between them.
//
//     RowStream charges(c, QStringLiteral("KVTRN"), QStringLiteral("[Entry Number], [Amount]"),
//                       QStringLiteral("Entry Number"), QStringLiteral("[Transaction Type] = ?"), {QStringLiteral("A")});
//     while (charges.next())
//         use(charges.row().integer(QStringLiteral("Entry Number")), charges.row().money(QStringLiteral("Amount")));
//
// `columns` is the select list (expressions may name the table's columns by the table's name, as
// in a correlated subquery); `where` an optional condition with `params`. The key is read through
// the table's own index expression of it, so each page is a seek on that index.
class RowStream
{
public:
    static constexpr int DefaultPageSize = 500;

    RowStream(Connection& c, const QString& table, const QString& columns, const QString& key, const QString& where = {},
              QList<Value> params = {}, int pageSize = DefaultPageSize);

    // To the next row; false after the last.
    bool next();
    const RowData& row() const { return m_page[m_at]; }

    // Or a page at a time (for a pass that reads what belongs to a page's rows in one query):
    // false after the last page. Do not mix with next().
    bool nextPage();
    const QList<RowData>& page() const { return m_page; }

private:
    void fetch();

    Connection& m_c;
    QString m_firstSql, m_afterSql;
    QList<Value> m_params;
    int m_pageSize;
    QList<RowData> m_page;
    int m_at = -1;
    bool m_started = false;
    bool m_last = false;
    Value m_lastKey;
};
