#pragma once

#include "Currency.h"
#include "ReportDocument.h"
#include "Value.h"

#include <QDate>
#include <QList>
#include <QString>
#include <memory>

class Connection;
class Session;

// The day sheets over a range of dates of service:
//  - Patient Day Sheet: every transaction, by patient, with each patient's subtotal;
//  - Procedure Day Sheet: the charges, by procedure code;
//  - Payment Day Sheet: the payments and take-backs, by payment code.
// Each ends with its total line and a block of totals by kind (charges, payments, adjustments)
// that the engine sums from the same rows. "Current user only" keeps the lines the logged-in user
// entered.
class DaySheetReport
{
public:
    enum class Kind { Patient, Procedure, Payment };

    struct Criteria {
        QDate from, to;
        bool currentUserOnly = false;
    };

    struct Line {
        QString group;          // chart, procedure code or payment code as stored
        QString groupName;      // the patient's name on a patient day sheet
        QDate date;
        std::int64_t entry = 0;
        QString chart;
        QString name;
        QString type;           // the Transaction Type letter
        QString code;
        QString description;
        QString provider;
        Currency amount;
    };

    // Totals by kind of line, summed by the engine, the kinds as the practice totals count them
    // (payments with take-backs; adjustments S to U, W, X; the rest, comments among them, Other).
    struct KindTotal {
        QString label;          // "Charges", "Payments", "Adjustments", "Other"
        std::int64_t count = 0;
        Currency amount;
    };

    DaySheetReport(Session& session, Kind kind, const Criteria& criteria);

    static QString title(Kind kind);
    QString title() const { return title(m_kind); }

    class Cursor;
    std::unique_ptr<Cursor> lines(int sliceRows = 1000) const;
    QList<KindTotal> totals() const;
    Report::Document document(int sliceRows = 1000) const;

private:
    struct Query {
        QString from, where;
        QList<Value> params;
    };
    static Query query(Connection& c, Kind kind, const Criteria& criteria, const QString& user);

    Session& m_session;
    Kind m_kind;
    Criteria m_criteria;
};

class SliceQuery;
class DaySheetReport::Cursor
{
public:
    Cursor(Connection& c, Kind kind, const Criteria& criteria, const QString& user, int sliceRows);
    ~Cursor();
    bool next(Line& line);

private:
    Kind m_kind;
    std::unique_ptr<SliceQuery> m_query;
};
