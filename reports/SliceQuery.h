#pragma once

#include "Value.h"

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// The rows of a report's query in the order of several keys, read a slice at a time: each slice is
// a query of its own that continues after the last row read (by the keys' values, never by an
// offset), so neither engine holds more than a slice and no statement stays open between slices.
//
//     SliceQuery q(c, {QStringLiteral("[Amount]"), QStringLiteral("[Description]")}, QStringLiteral("KVTRN"),
//                  QStringLiteral("[Date From] >= ?"), {from}, {dateKey, QStringLiteral("[Entry Number]")});
//     while (q.next())
//         use(q.value(0).toCurrency(), q.value(1).toString());
//
// The keys must never be null and together tell every row apart; `tail` (GROUP BY ...) goes after
// the conditions, and then the keys must be the grouped expressions.
class SliceQuery
{
public:
    static constexpr int DefaultSliceRows = 1000;

    SliceQuery(Connection& c, const QStringList& columns, const QString& from, const QString& where, QList<Value> params,
               QStringList keys, const QString& tail = {}, int sliceRows = DefaultSliceRows);

    bool next();
    // The current row's columns (the keys are not among them).
    const Value& value(int column) const { return m_slice[m_at][column]; }
    // The keys of the current row.
    const Value& key(int k) const { return m_slice[m_at][m_columns + k]; }

    // The expression an index of `table` orders `column` by (upper-cased when `upper`), naming the
    // column through `alias`: what joins and conditions over aliased tables compare, so that the
    // engine can use the index.
    static QString key(Connection& c, const QString& table, const QString& column, bool upper, const QString& alias);

private:
    void fetch();

    Connection& m_c;
    QString m_firstSql, m_afterSql;
    QList<Value> m_params;
    int m_keys = 0;
    int m_columns = 0;
    int m_sliceRows;
    QList<QList<Value>> m_slice;
    QList<Value> m_lastKeys;
    qsizetype m_at = -1;
    bool m_started = false;
    bool m_last = false;
};
