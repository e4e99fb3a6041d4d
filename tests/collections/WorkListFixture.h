#pragma once

#include "ClaimFixture.h"
#include "CollectionItemStatus.h"

#include <QDate>
#include <QList>
#include <cstdint>

// A claim practice with the collection tables (items, tracers, practice settings) and an options
// row, and builders for items and tracers.
class WorkListTest : public ClaimTest
{
protected:
    void SetUp() override;

    // An item for chart `patient` (its own guarantor), Open unless told, followed up on `followUp`.
    std::int64_t addItem(const QString& patient, Columns more = {});
    void addTracer(std::int64_t item, const QString& responsibleParty, const QString& patientChart = {});
    void setPracticeSetting(int id, const QString& value);

    RowData item(std::int64_t number);
    QString status(std::int64_t number) { return item(number).text(QStringLiteral("Status")); }
    bool inCollections(const QString& chart) { return patient(chart).flag(QStringLiteral("In Collections")); }
    // The item numbers of KVWRK in number order.
    QList<std::int64_t> items();
};
