#pragma once

#include "ListCursor.h"

#include <QList>
#include <QString>
#include <memory>

class Connection;
class MessageBoxes;

// The rules of the patient list ("Patients/Guarantors and Cases") and of the chart lookup of
// transaction entry: the patients of KVPAT a page at a time in the order of the chosen index,
// inactive patients left out when the practice hides them, and the cases of the patient in view.
class PatientList
{
public:
    static constexpr int PageSize = 100;

    struct SearchField {
        QString caption;
        QString index;
    };
    // The indexes of KVPAT a user searches by, in the order the window offers them.
    static const QList<SearchField>& searchFields();
    // The grid's columns: the shown ones first, then those Add Field offers.
    static ListDefinition definition(bool fullNumbers = true);

    struct CaseRow {
        qint64 caseNumber = 0;
        QString description;
        QString guarantor;
        QString carrier;
    };

    // fullNumbers: Social Security numbers are shown whole; otherwise by their last four digits
    // (searching and locating by the whole number work either way).
    PatientList(Connection& c, MessageBoxes& boxes, bool fullNumbers = true);

    ListCursor& cursor() { return m_cursor; }
    // Searching by another index orders the list by it.
    void setSearchIndex(const QString& index);
    QString searchIndex() const { return m_cursor.index(); }
    void setHideInactive(bool hide);
    bool hideInactive() const { return m_hideInactive; }

    // The cases of a chart, closed ones left out while inactive records are hidden.
    QList<CaseRow> cases(const QString& chart) const;

private:
    Connection& m_c;
    ListCursor m_cursor;
    bool m_hideInactive = false;
};

// Finding a chart by the patient's name: the patients whose last name begins with the typed text
// and, after a comma, whose first name begins with what follows, in name order.
class ChartLookup
{
public:
    static constexpr int PageSize = 50;
    static ListDefinition definition();

    ChartLookup(Connection& c, MessageBoxes& boxes);
    ListCursor& cursor() { return m_cursor; }
    // Reads the first page for "last" or "last, first".
    void search(const QString& typed);

private:
    ListCursor m_cursor;
};
