#pragma once

#include "ClaimCreation.h"
#include "ListCursor.h"

#include <QString>

class Session;
class Settings;

// The rules of the claim list window: the claims (or estimate claims) a page at a time in the
// order of a chosen index, each payer position's status name and medium, and Exclude Done kept per
// workstation under "Defaults\Claim Management".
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

    // Exclude Done: a claim whose three positions are all Done is left out.
    void setExcludeDone(bool on);
    bool excludeDone() const { return m_excludeDone; }
    void loadDefaults(const Settings& settings);
    void saveDefaults(Settings& settings) const;

    // Reads the list again from the first claim (or keeps the claim in view).
    void refresh();

private:
    Session& m_session;
    ClaimCreation::Mode m_mode;
    ListCursor m_cursor;
    bool m_excludeDone = true;
};
