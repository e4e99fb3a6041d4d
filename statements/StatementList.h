#pragma once

#include "ListCursor.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

class Session;
class Settings;

// The conditions of "List Only Statements That Match"; each applies only when it is set, and all
// of them together.
struct StatementFilter {
    enum class Method { All, Paper, Electronic };
    enum class CountOperator { Less, LessOrEqual, Greater, GreaterOrEqual, Equal, Not };

    QString chart;                           // the guarantor
    QDate created;                           // Date Created
    Method method = Method::All;
    int status = 0;                          // 0 All, else the status code + 1 ("Hold" is 1)
    bool excludeDone = true;
    std::optional<std::int64_t> batch;
    QDate billingDate;                       // Last Billing Date
    CountOperator countOperator = CountOperator::Equal;
    std::optional<int> submissionCount;

    // The record filter with its values bound (never pasted into the text); empty when nothing is set.
    QString expression(QList<Value>& params) const;
    static QStringList countOperators();     // "<", "<=", ">", ">=", "=", "Not"
};

// The rules of Statement Management's list: every statement a page at a time in the order of a
// column's index, the status, billing-method and type labels, the comment marker, the filter, and
// Exclude Done kept per user under "Defaults\Statement Management".
class StatementList
{
public:
    static constexpr int PageSize = 100;
    inline static const QString Caption = QStringLiteral("Statement Management");
    inline static const QString SortRefusal = QStringLiteral("The statement lists may not be sorted by this field type");

    static ListDefinition definition();
    // "Hold", "Ready To Send", "Sent", "Failed", "Done", "Challenge"; blank for any other code.
    static QString statusLabel(const QString& code);
    static QString methodLabel(const QString& code);   // "Paper", "Electronic", blank
    static QString typeLabel(const QString& code);     // "Standard", "Remainder", blank

    explicit StatementList(Session& session);

    ListCursor& cursor() { return m_cursor; }
    const StatementFilter& filter() const { return m_filter; }
    void setFilter(const StatementFilter& filter);
    void setExcludeDone(bool on);

    void loadDefaults(const Settings& settings);
    void saveDefaults(Settings& settings) const;

    void refresh();

private:
    Session& m_session;
    ListCursor m_cursor;
    StatementFilter m_filter;
};
