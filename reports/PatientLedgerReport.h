#pragma once

#include "Currency.h"
#include "ReportDocument.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class Connection;
class Session;
namespace Report {
class ReportBuilder;
class TableBuilder;
}

// The Patient Ledger of a chart: every transaction of the chart's cases in date order (entry order
// within a day), each with the running balance, and the account total at the end.
class PatientLedgerReport
{
public:
    struct Line {
        std::int64_t entry = 0;
        QDate date;
        std::int64_t caseNumber = 0;
        QString type;         // the Transaction Type letter
        QString code;
        QString description;
        QString provider;
        Currency amount;
        Currency balance;     // the running balance after this line
    };

    // Reads the lines in slices of `sliceRows`, each slice its own query continuing after the last
    // line read, so a chart of any length is never held in memory whole (on either engine). With a
    // guarantor, only the lines of the chart's cases that name that guarantor.
    class Cursor
    {
    public:
        Cursor(Connection& connection, const QString& chart, int sliceRows, const QString& guarantor = {});
        bool next(Line& line);

    private:
        bool readSlice();

        Connection& m_c;
        QString m_chart;
        QString m_guarantor;
        int m_sliceRows;
        QList<Line> m_slice;
        qsizetype m_at = 0;
        bool m_undatedDone = false;  // lines without a date come first, read apart
        bool m_started = false;
        bool m_end = false;
        QDate m_lastDate;
        std::int64_t m_lastEntry = 0;
        Currency m_balance;
    };

    static constexpr int DefaultSliceRows = 1000;

    PatientLedgerReport(Session& session, const QString& chart);

    // The patient's chart as stored and name; nullopt for a chart that does not exist.
    struct Patient {
        QString chart;
        QString name;   // "Last, First M"
    };
    static std::optional<Patient> findPatient(Connection& connection, const QString& chart);
    static QString notFoundMessage(const QString& chart)
    {
        return QStringLiteral("There is no patient with chart number %1.").arg(chart.trimmed());
    }

    std::unique_ptr<Cursor> lines(int sliceRows = DefaultSliceRows) const;
    // The document: header with the practice and the print date, the patient, the table of lines
    // with its "Account Total", and the family total when the chart is a guarantor. Its rows are
    // read anew by each output.
    Report::Document document(int sliceRows = DefaultSliceRows) const;

    static QString title() { return QStringLiteral("Patient Ledger"); }

    // Whether any case names the chart as its guarantor.
    static bool isGuarantor(Connection& connection, const QString& chart);

    // What the ledgers share: the page header (practice, print date, title) and footer, and the
    // table of lines, of one chart or of several each under its group line.
    struct LedgerPart {
        QString chart;
        QString groupTitle;  // empty: no group line
    };
    static void beginDocument(Report::ReportBuilder& b, Session& session, const QString& title, const QString& footer);
    static Report::TableBuilder& lineTable(Report::ReportBuilder& b, Connection& connection, QList<LedgerPart> parts,
                                           int sliceRows, const QString& guarantor);

private:
    Session& m_session;
    QString m_chart;
};
