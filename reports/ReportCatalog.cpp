/*
 * A fixed catalog of reports, each with its name, guarding permission item and criteria flags.
 * names() lists the entries, find() looks one up by name, and check() validates a request against
 * the entry's flags before build() runs it. build() dispatches by comparing the entry's name with
 * each report class's title, so an entry's name must match the title its report returns.
 * remembered() and remember() read and write a request's criteria under one settings key per
 * report and user, storing only the fields the entry takes.
 */
#include "ReportCatalog.h"

#include "DaySheetReport.h"
#include "DepositListReport.h"
#include "DepositBalanceReports.h"
#include "InsuranceAgingReport.h"
#include "PatientAgingReport.h"
#include "PermissionItems.h"
#include "PracticeAnalysisReport.h"
#include "ReceiptReport.h"
#include "RemainderAgingReport.h"
#include "SecurityReports.h"
#include "Session.h"
#include "Settings.h"
#include "UnappliedReport.h"

namespace ReportCatalog {

const QList<Entry>& entries()
{
    // Built once, on first use. The trailing booleans follow Entry's field order:
    // currentUserOption, userOption, tableOption, chartOption. So the day sheets offer the
    // current-user choice, the login log takes a user, the audit log takes a user and a table, and
    // the receipt needs a chart.
    static const QList<Entry> list = {
        {QStringLiteral("Patient Aging"), PermissionItems::AgingReports, Criteria::AsOf},
        {InsuranceAgingReport::title(1), PermissionItems::InsuranceAgingReports, Criteria::AsOf},
        {InsuranceAgingReport::title(2), PermissionItems::InsuranceAgingReports, Criteria::AsOf},
        {InsuranceAgingReport::title(3), PermissionItems::InsuranceAgingReports, Criteria::AsOf},
        {InsuranceAgingReport::summaryTitle(1), PermissionItems::InsuranceAgingReports, Criteria::AsOf},
        {InsuranceAgingReport::summaryTitle(2), PermissionItems::InsuranceAgingReports, Criteria::AsOf},
        {InsuranceAgingReport::summaryTitle(3), PermissionItems::InsuranceAgingReports, Criteria::AsOf},
        {RemainderAgingReport::title(RemainderAgingReport::Kind::Remainder), PermissionItems::AgingReports, Criteria::AsOf},
        {RemainderAgingReport::title(RemainderAgingReport::Kind::RemainderDetail), PermissionItems::AgingReports, Criteria::AsOf},
        {RemainderAgingReport::title(RemainderAgingReport::Kind::AppliedPayment), PermissionItems::AgingReports, Criteria::AsOf},
        {DaySheetReport::title(DaySheetReport::Kind::Patient), PermissionItems::PatientDaySheet, Criteria::DateRange, true},
        {DaySheetReport::title(DaySheetReport::Kind::Procedure), PermissionItems::ProcedureDaySheet, Criteria::DateRange, true},
        {DaySheetReport::title(DaySheetReport::Kind::Payment), PermissionItems::PaymentDaySheet, Criteria::DateRange, true},
        {PracticeAnalysisReport::title(), PermissionItems::PracticeAnalysis, Criteria::DateRange},
        {UnappliedReport::title(), PermissionItems::UnappliedPayments, Criteria::None},
        {DepositListReport::title(), PermissionItems::PrintDeposit, Criteria::DateRange},
        {UnappliedDepositsReport::title(), PermissionItems::UnappliedDeposits, Criteria::None},
        {QuickBalanceListReport::title(), PermissionItems::GuarantorQuickBalance, Criteria::None},
        {SecurityReports::loginTitle(), PermissionItems::LoginLogoutReport, Criteria::DateRange, false, true, false},
        {SecurityReports::permissionsTitle(), PermissionItems::SecurityPermissionsReport, Criteria::None},
        {SecurityReports::auditTitle(), PermissionItems::DataAuditReport, Criteria::DateRange, false, true, true},
        {ReceiptReport::title(), PermissionItems::PrintWalkoutReceipt, Criteria::DateRange, false, false, false, true},
    };
    return list;
}

QStringList names()
{
    QStringList out;
    for (const Entry& e : entries())
        out << e.name;
    return out;
}

std::optional<Entry> find(const QString& name)
{
    // simplified() trims and collapses inner whitespace, so "patient   aging " still finds the
    // Patient Aging. The two alias names fall through to the first entry, which is the Patient
    // Aging.
    const QString wanted = name.simplified();
    for (const Entry& e : entries())
        if (e.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return e;
    if (wanted.compare(QLatin1String("Patient Aging by Date of Service"), Qt::CaseInsensitive) == 0
        || wanted.compare(QLatin1String("Patient Aging by Statement Date"), Qt::CaseInsensitive) == 0)
        return entries().front();
    return std::nullopt;
}

QString check(const Entry& entry, const Request& request)
{
    // The rules run in order and the first one broken is reported: a stray table or user, then the
    // chart, then the dates by criteria.
    if ((!entry.tableOption && !request.table.trimmed().isEmpty()) || (!entry.userOption && !request.user.trimmed().isEmpty()))
        return TakesNoTableOrUser;
    // A chart is required exactly when chartOption is set. Example: the receipt without a chart
    // gives NeedsChart; the Patient Aging with a chart gives TakesNoChart.
    if (entry.chartOption != !request.chart.trimmed().isEmpty())
        return entry.chartOption ? NeedsChart : TakesNoChart;
    if (entry.criteria == Criteria::None)
        return request.from.isValid() || request.to.isValid() ? TakesNoDates : QString();
    // An aging report takes only the To date; a To date alone, or no date at all, passes.
    if (entry.criteria == Criteria::AsOf)
        return request.from.isValid() ? AgingTakesNoStart : QString();
    // A range with one end missing passes here, and build() fills in the missing end.
    if (request.from.isValid() && request.to.isValid() && request.from > request.to)
        return ReversedDates;
    return {};
}

Report::Document build(Session& session, const Entry& entry, const Request& request)
{
    // request.to is passed as it is, even when empty; RemainderAgingReport treats an empty date as
    // the program date.
    if (entry.name == u"Patient Aging")
        return PatientAgingReport(session, request.to).document();
    // Positions 1 to 3 match the six insurance entries, and a detail and a summary document come
    // from the same report class.
    for (int position = 1; position <= 3; ++position) {
        if (entry.name == InsuranceAgingReport::title(position))
            return InsuranceAgingReport(session, position, request.to).document();
        if (entry.name == InsuranceAgingReport::summaryTitle(position))
            return InsuranceAgingReport(session, position, request.to).summaryDocument();
    }
    for (auto kind : {RemainderAgingReport::Kind::Remainder, RemainderAgingReport::Kind::RemainderDetail,
                      RemainderAgingReport::Kind::AppliedPayment})
        if (entry.name == RemainderAgingReport::title(kind))
            return RemainderAgingReport(session, kind, request.to).document();
    if (entry.name == UnappliedDepositsReport::title())
        return UnappliedDepositsReport(session).document();
    if (entry.name == QuickBalanceListReport::title())
        return QuickBalanceListReport(session).document();
    if (entry.name == SecurityReports::permissionsTitle())
        return SecurityReports::permissionsDocument(session);
    // The logs take the range as given: one end open when only the other is.
    const SecurityReports::Filter filter{request.from, request.to, request.table, request.user};
    if (entry.name == SecurityReports::loginTitle())
        return SecurityReports::loginDocument(session, filter);
    if (entry.name == SecurityReports::auditTitle())
        return SecurityReports::auditDocument(session, filter);
    // A range with one date given: that day.
    const QDate from = request.from.isValid() ? request.from : request.to;
    // With only To = D, both ends become D; with only From = D, To becomes D; with neither, both
    // stay invalid.
    const QDate to = request.to.isValid() ? request.to : from;
    // The current-user flag reaches only the day sheets; the other range reports are not given it.
    for (auto kind : {DaySheetReport::Kind::Patient, DaySheetReport::Kind::Procedure, DaySheetReport::Kind::Payment})
        if (entry.name == DaySheetReport::title(kind))
            return DaySheetReport(session, kind, {from, to, request.currentUserOnly}).document();
    if (entry.name == ReceiptReport::title()) {
        // The receipt of the chart's lines of the range (of the program date when none is given).
        const QDate day = session.programDate();
        // The fallback matters only when no date was given, because both ends are then invalid and
        // both become the program date.
        return ReceiptReport::quick(session, request.chart, from.isValid() ? from : day, to.isValid() ? to : day).document();
    }
    if (entry.name == PracticeAnalysisReport::title())
        return PracticeAnalysisReport(session, from, to).document();
    if (entry.name == UnappliedReport::title())
        return UnappliedReport(session).document();
    // Passes false in place of request.currentUserOnly, unlike the day sheets.
    if (entry.name == DepositListReport::title())
        return DepositListReport(session, {from, to, false}).document();
    // Every name in entries() is matched above, so this is reached only for an entry built
    // elsewhere.
    return {};
}

namespace {

QString criteriaKey(const Entry& entry, const QString& user)
{
    const QString key = Settings::dialogKey(entry.name);
    // The user's sub-key is trimmed and upper-cased, so the case of the login does not matter. An
    // empty user uses the report's key itself.
    return user.trimmed().isEmpty() ? key : key + u'\\' + user.trimmed().toUpper();
}

} // namespace

Request remembered(Settings& settings, const Entry& entry, const QString& user, const QDate& programDate)
{
    const QString key = criteriaKey(entry, user);
    Request r;
    r.to = QDate::fromString(settings.readString(key, QStringLiteral("To")), Qt::ISODate);
    // A missing or unreadable stored date parses as invalid and falls back to the program date;
    // From then falls back to To, so a first run covers just that one day.
    if (!r.to.isValid())
        r.to = programDate;
    if (entry.criteria == Criteria::DateRange) {
        r.from = QDate::fromString(settings.readString(key, QStringLiteral("From")), Qt::ISODate);
        if (!r.from.isValid())
            r.from = r.to;
        r.currentUserOnly = settings.readBool(key, QStringLiteral("Current User Only"));
    }
    // Table and user are read only for the entries that take them, so other reports' requests keep
    // them empty and pass check().
    if (entry.tableOption)
        r.table = settings.readString(key, QStringLiteral("Table"));
    if (entry.userOption)
        r.user = settings.readString(key, QStringLiteral("User"));
    return r;
}

void remember(Settings& settings, const Entry& entry, const QString& user, const Request& request)
{
    const QString key = criteriaKey(entry, user);
    // To is always written; an invalid date stores an empty string, which reads back as the
    // program date.
    settings.writeString(key, QStringLiteral("To"), request.to.toString(Qt::ISODate));
    if (entry.criteria == Criteria::DateRange) {
        settings.writeString(key, QStringLiteral("From"), request.from.toString(Qt::ISODate));
        settings.writeBool(key, QStringLiteral("Current User Only"), request.currentUserOnly);
    }
    // Saved trimmed and upper-cased, so they come back normalized whatever was typed.
    if (entry.tableOption)
        settings.writeString(key, QStringLiteral("Table"), request.table.trimmed().toUpper());
    if (entry.userOption)
        settings.writeString(key, QStringLiteral("User"), request.user.trimmed().toUpper());
}

} // namespace ReportCatalog
