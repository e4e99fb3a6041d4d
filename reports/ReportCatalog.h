#pragma once

#include "ReportDocument.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Session;
class Settings;

// The reports the program builds itself, by name: what the Reports menu and `tollmarkctl report`
// run. Each has the permission item that guards it and the criteria it takes.
namespace ReportCatalog {

enum class Criteria { AsOf, DateRange, None };

struct Entry {
    QString name;
    int permission = 0;
    Criteria criteria = Criteria::AsOf;
    bool currentUserOption = false;   // "only the lines I entered" applies
    bool userOption = false;          // narrows to one user's entries (the logs)
    bool tableOption = false;         // narrows to one table's changes (the audit log)
    bool chartOption = false;         // the report of one chart, which must be given (the receipt)
};

struct Request {
    QDate from;   // date ranges; empty: the program date
    QDate to;     // date ranges' end, or the date an aging report ages to; empty: the program date
    bool currentUserOnly = false;
    QString table;   // a table's name ("KVPAT"): reports with tableOption only
    QString user;    // a login name: reports with userOption only
    QString chart;   // a chart number: reports with chartOption only
};

const QList<Entry>& entries();
QStringList names();
// Case does not matter; "Patient Aging by Date of Service" and "... by Statement Date" name the
// Patient Aging as well.
std::optional<Entry> find(const QString& name);

// Why the request cannot run (reversed dates, a start date for an aging report); empty when it can.
QString check(const Entry& entry, const Request& request);
Report::Document build(Session& session, const Entry& entry, const Request& request);

// The criteria last used for the report by this user, kept under "Defaults\<report name>" with one
// sub-key per user; the dates the report starts with when there are none (the program date).
Request remembered(Settings& settings, const Entry& entry, const QString& user, const QDate& programDate);
void remember(Settings& settings, const Entry& entry, const QString& user, const Request& request);

inline const QString TakesNoDates = QStringLiteral("This report lists what is open now: give it no dates.");
inline const QString ReversedDates = QStringLiteral("The From date cannot be after the To date.");
inline const QString TakesNoTableOrUser =
    QStringLiteral("Only the login and audit logs can be narrowed to a user, and only the audit log to a table.");
inline const QString NeedsChart = QStringLiteral("This report is for one chart: give its chart number (--chart).");
inline const QString TakesNoChart = QStringLiteral("Only the receipt is for one chart: give no chart number to this report.");
inline const QString AgingTakesNoStart =
    QStringLiteral("An aging report ages to one date: give only the To date (--to), not a From date.");
inline QString unknownMessage(const QString& name)
{
    return QStringLiteral("There is no report named \"%1\".").arg(name);
}

} // namespace ReportCatalog
