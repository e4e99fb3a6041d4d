#pragma once

#include "ReportDocument.h"

#include <QDate>
#include <QString>

class Session;

// The deposit list as printed and exported: the deposits of a range of deposit dates (or of all
// days), all of them or only those with money left to apply, in the order of one of the list's
// indexes, with the totals of the payments and of what is unapplied.
class DepositListReport
{
public:
    struct Criteria {
        QDate from, to;                 // both null: every day
        bool unappliedOnly = false;
        QString index = QStringLiteral("PRIMARY");   // a KVDEP index the deposit list sorts by
    };

    DepositListReport(Session& session, Criteria criteria) : m_session(session), m_criteria(std::move(criteria)) {}
    static QString title() { return QStringLiteral("Deposit List"); }
    Report::Document document(int sliceRows = 1000) const;

private:
    Session& m_session;
    Criteria m_criteria;
};
