#pragma once

#include <QDate>
#include <QString>

// The visit series of a case (Visit Series ID, Visit Series Counter, Authorized No of Visits, Last
// Visit Date of KVCAS), held by the entry window while the case is open and written back when lines
// are saved. A series only runs out when the case has an authorized number of visits: a case
// without one counts its visits and never starts a new series.
struct VisitCounter {
    int counter = 0;
    int authorized = 0;
    QString seriesId;      // blank, then "A" to "Y"
    QDate lastVisit;

    inline static const QString LastVisitWarning = QStringLiteral("This is the last visit in this series.");
    inline static const QString LastVisitAlert = QStringLiteral("This will be the last visit for this series.");

    // A new visit on `date`. Answers true when the counter has just reached the authorized number
    // (the caller warns with LastVisitWarning); past it a new series starts at 1.
    bool addVisit(const QDate& date);
    // A visit deleted: one less, never below 0.
    void removeVisit();
    // Whether the next visit is the last one the authorization allows.
    bool nextIsLast() const { return authorized > 0 && counter + 1 == authorized; }

    // The letter of the series after `letter`: "A" after a blank, then the next letter, and a letter
    // that would become "Z" becomes "A" again (so "A" follows "Y").
    static QString nextSeries(const QString& letter);
    // "Visit: n of m"; "Visit: n" when the case has no authorised number of visits.
    QString label() const;
};
