#pragma once

#include "CollectionItemStatus.h"

#include <QDate>
#include <QString>
#include <cstdint>

class Session;

// The logic of the "Tickler Item" dialog: one collection item, new or on file, its fields as the
// dialog shows them, and Save with its checks in order.
class Tickler
{
public:
    inline static const QString ChartRequired = QStringLiteral("Field 'Chart Number' must have a value");
    inline static const QString AssigneeRequired = QStringLiteral("Field 'Assign To' must have a value.");
    inline static const QString Duplicate = QStringLiteral(
        "This is a duplicate tickler item.  \rTicklers with the same guarantor, patient, claim, statement number "
        "\rand have a status of \"open\" are considered duplicates.\r\rDuplicate ticklers are not saved.");

    // A new item: Open, assigned to the logged-in user, to follow up on the program date.
    explicit Tickler(Session& session);
    // The item on file; false when it is gone.
    bool load(std::int64_t itemNumber);

    std::int64_t itemNumber() const { return m_item; }
    bool isNew() const { return m_item == 0; }
    // "Tickler Item: 12" or "Tickler Item: (new)".
    QString caption() const;

    QString patient;             // the chart number the item concerns
    QString guarantor;
    ResponsibleType type = ResponsibleType::Patient;
    QString responsibleParty;    // a chart for Patient, a carrier for Insurance
    CollectionItemStatus status = CollectionItemStatus::Open;
    QString assignTo;
    QString action;
    QDate followUp, dateResolved;
    QString officeNotes;
    // Kept from the item on file (an item made for a claim or statement stays so).
    std::int64_t claim = 0, statement = 0;

    // The guarantor of the chart's most recent case, or the chart itself: what the dialog fills
    // in when a chart is chosen.
    QString guarantorOf(const QString& chart);

    // The checks in order, then stores the item and follows In Collections; false with the message
    // shown when a check refuses (the dialog stays open).
    bool save();

private:
    Session& m_session;
    std::int64_t m_item = 0;
    // Whom the item concerned when loaded: an edit that moves it takes their flag along.
    QString m_loadedGuarantor, m_loadedPatient;
};
