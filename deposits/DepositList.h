#pragma once

#include "Currency.h"
#include "ListCursor.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>

class Connection;
class MessageBoxes;

// The deposit list's rules: the deposits of KVDEP a page at a time in the order of the chosen
// index, of one day or of all days, all of them or only those with money left to apply; what each
// row shows and how it is coloured; and when Apply and Detail may act on a row.
class DepositList
{
public:
    static constexpr int PageSize = 100;

    struct SortOrder {
        QString caption;   // as the Sort By box offers it
        QString index;     // the KVDEP index that orders the list
    };
    // The seven orders of the Sort By box, Date-Description first.
    static const QList<SortOrder>& sortOrders();
    static ListDefinition definition();

    // How a row is painted: a deposit without money (an explanation of benefits only) in navy; a
    // deposit with money on silver once nothing is left to apply, on white otherwise.
    enum class RowStyle { Navy, Silver, White };
    static RowStyle rowStyle(Currency payment, Currency unapplied);
    // "#,##0.00", or "EOB Only" for a zero payment.
    static QString paymentText(Currency payment);

    DepositList(Connection& c, MessageBoxes& boxes);

    ListCursor& cursor() { return m_cursor; }

    // The day shown; a null date takes `programDate` (the field is never left empty).
    void setDate(const QDate& date, const QDate& programDate);
    const QDate& date() const { return m_date; }
    void setShowAll(bool all);
    bool showAll() const { return m_showAll; }
    void setUnappliedOnly(bool only);
    bool unappliedOnly() const { return m_unappliedOnly; }
    // One of sortOrders()' captions; an unknown caption changes nothing.
    bool setSortOrder(const QString& caption);
    const QString& sortOrder() const { return m_sort; }
    // The filter in force, as the cursor reads it (for tests and the window's status).
    const QString& filter() const { return m_filter; }

    // Apply: a saved deposit whose payor is not a capitation payer.
    static bool canApply(std::int64_t entryNumber, const QString& payorType);
    // Detail: at least one transaction was drawn from the deposit.
    bool hasDetail(std::int64_t entryNumber) const;

private:
    void rebuild();
    QString sortIndex() const;

    Connection& m_c;
    ListCursor m_cursor;
    QDate m_date;
    bool m_showAll = false;
    bool m_unappliedOnly = false;
    QString m_sort;
    QString m_filter;
};
