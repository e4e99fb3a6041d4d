#include "BatchRun.h"
#include "CollectionItemStatus.h"
#include "Connection.h"
#include "PracticeCheck.h"
#include "RowQueries.h"
#include "RowStream.h"

#include <QSet>

// The collection list's invariant in the practice check: a person's In Collections flag says
// exactly whether a tracer of the person (as responsible party or as patient) refers to an open
// guarantor item. Status changes, deletions, purges and the tickler dialog keep it so.

namespace {

const QString Kind = QStringLiteral("in collections");

void checkInCollections(Connection& c, BatchRun& run, const BreachReporter& report)
{
    if (!c.hasTable(QStringLiteral("KVPAT")) || !c.hasTable(QStringLiteral("KVWRK")) || !c.hasTable(QStringLiteral("KVWTR")))
        return;
    // The people in collections come from the tracers of open items: a set the size of the
    // collection work, not of the practice.
    QSet<QString> inCollections;
    for (const RowData& r : RowQueries::selectRows(
             c, QStringLiteral("SELECT t.[Responsible Party], t.[Patient Chart] FROM KVWTR t JOIN KVWRK w "
                               "ON w.[Item Number] = t.[Item Number] WHERE w.[Responsible Type] = ? AND w.[Status] = ?"),
             {ResponsibleTypes::code(ResponsibleType::Patient), CollectionItemStatuses::code(CollectionItemStatus::Open)}))
        for (const QString& column : {QStringLiteral("Responsible Party"), QStringLiteral("Patient Chart")})
            if (!r.isBlank(column))
                inCollections.insert(r.text(column).trimmed().toUpper());

    RowStream patients(c, QStringLiteral("KVPAT"), QStringLiteral("[Chart Number], [In Collections]"),
                       QStringLiteral("Chart Number"));
    while (patients.nextPage()) {
        for (const RowData& row : patients.page()) {
            const QString chart = row.text(QStringLiteral("Chart Number")).trimmed();
            const bool flag = row.flag(QStringLiteral("In Collections"));
            const bool expected = inCollections.contains(chart.toUpper());
            if (flag == expected)
                continue;
            report({Kind, QStringLiteral("KVPAT"), QStringLiteral("Chart %1").arg(chart),
                    expected ? QStringLiteral("has an open guarantor item with a tracer but In Collections is off")
                             : QStringLiteral("is In Collections but no tracer refers to an open guarantor item")});
        }
        if (!run.advance(patients.page().size()))
            return;
    }
}

const PracticeCheck::Registration registration{410, QStringLiteral("In Collections and the collection list"),
                                               checkInCollections};

} // namespace
