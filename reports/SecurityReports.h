#pragma once

#include "ReportDocument.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class Session;

// The reports of who did what: the login and logout log, the permission table by window, and the
// audit log of data changes.
namespace SecurityReports {

struct Filter {
    QDate from, to;   // inclusive; an empty date leaves that end open
    QString table;    // Data Audit: the table's name ("KVPAT"); empty: every table
    QString user;     // the user's login name; empty: every user
};

// Login/Logout Report: the log's entries in date order, attempts that were refused among them.
struct LoginLine {
    QString user, inOut;
    QDate date;
    QTime time;
    bool successful = false;
    QString note;
};
QString loginTitle();
QList<LoginLine> loginLines(Session& session, const Filter& filter);
Report::Document loginDocument(Session& session, const Filter& filter);

// Security Permissions Report: every item of the permission table under its window, with the
// access levels that may run it.
QString permissionsTitle();
Report::Document permissionsDocument(Session& session);

// Data Audit Report: the audit log's rows (each change to an audited table, its old values or the
// new ones of an insert, who and when), oldest first.
struct AuditLine {
    QDateTime when;
    QString table, event, user, values;
    std::int64_t record = 0;
};
QString auditTitle();
QList<AuditLine> auditLines(Session& session, const Filter& filter);
Report::Document auditDocument(Session& session, const Filter& filter);

} // namespace SecurityReports
