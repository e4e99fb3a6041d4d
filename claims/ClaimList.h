#pragma once

#include "ClaimCreation.h"
#include "ListCursor.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

class Session;
class Settings;

// The conditions of "List Only Claims That Match"; each applies only when set, all of them
// together. With payer position All a condition holds when any of the three positions meets it;
// with one position only that position's column counts, Exclude Done included.
struct ClaimFilter {
    enum class Method { All, Paper, Electronic };

    QString chart;
    QDate created;                  // Date Created
    int position = 0;               // 0 All, 1..3
    QString carrier, receiver;
    Method method = Method::All;
    int status = 0;                 // 0 All, else the status code + 1 ("Hold" is 1)
    bool excludeDone = true;        // only while the status is All
    std::optional<std::int64_t> batch;
    QDate billingDate;

    // The record filter with its values bound; empty when nothing is set.
    QString expression(QList<Value>& params) const;
};

// The rules of the claim list window: the claims (or estimate claims) a page at a time in the
// order of a chosen index (sorting by the sorted column again reverses it), each payer position's
// status name and medium, the filter, and Exclude Done and the sort kept per user under
// "Defaults\Claim Management" (the other conditions are not kept).
class ClaimList
{
public:
    static constexpr int PageSize = 100;

    // The grid's columns: the shown ones first, then those Add Field offers.
    static ListDefinition definition(ClaimCreation::Mode mode);
    // "Hold" .. "Pending" for a status code; blank for anything else.
    static QString statusName(const QString& code);
    // "EDI" for an electronic method, "Paper" for any other, blank without a carrier.
    static QString mediaText(const QString& carrier, const QString& method);

    static QString caption(ClaimCreation::Mode mode);

    ClaimList(Session& session, ClaimCreation::Mode mode);

    ListCursor& cursor() { return m_cursor; }
    ClaimCreation::Mode mode() const { return m_mode; }

    const ClaimFilter& filter() const { return m_filter; }
    void setFilter(const ClaimFilter& filter);
    // Exclude Done: a claim whose positions (or whose one position filtered on) are Done is left out.
    void setExcludeDone(bool on);
    bool excludeDone() const { return m_filter.excludeDone; }
    void loadDefaults(const Settings& settings);
    void saveDefaults(Settings& settings) const;

    // Reads the list again from the first claim (or keeps the claim in view).
    void refresh();

private:
    Session& m_session;
    ClaimCreation::Mode m_mode;
    ListCursor m_cursor;
    ClaimFilter m_filter;
};
