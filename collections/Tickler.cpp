/*
 * Loads, edits and saves one KVWRK collection item through public fields that mirror the dialog.
 * The constructor presets a new item. load() fills the fields from a row on file and remembers its
 * guarantor and patient. save() runs its checks in order, defaulting the guarantor and responsible
 * party along the way, and then writes the row inside a transaction. After posting, save()
 * refreshes the In Collections state of every chart the item concerns now or concerned when it was
 * loaded.
 */
#include "Tickler.h"

#include "Clock.h"
#include "CollectionChallenge.h"
#include "Connection.h"
#include "MessageBoxes.h"
#include "RowQueries.h"
#include "Session.h"
#include "TcpTable.h"
#include "WorkListItems.h"

Tickler::Tickler(Session& session) : m_session(session)
{
    assignTo = session.userCode();
    followUp = session.programDate();
}

// When no row matches, false is returned and every field is left as it was. Unknown type or status
// codes fall back to Patient and Open. Action and office notes are kept untrimmed.
bool Tickler::load(std::int64_t itemNumber)
{
    const auto r = RowQueries::selectOne(m_session.connection(),
                                         QStringLiteral("SELECT * FROM KVWRK WHERE [Item Number] = ?"), {itemNumber});
    if (!r)
        return false;
    m_item = itemNumber;
    patient = r->text(QStringLiteral("Patient")).trimmed();
    guarantor = r->text(QStringLiteral("Guarantor")).trimmed();
    type = ResponsibleTypes::fromCode(r->text(QStringLiteral("Responsible Type")).trimmed()).value_or(ResponsibleType::Patient);
    responsibleParty = r->text(QStringLiteral("Responsible Party")).trimmed();
    status = CollectionItemStatuses::fromCode(r->text(QStringLiteral("Status")).trimmed()).value_or(CollectionItemStatus::Open);
    assignTo = r->text(QStringLiteral("User ID")).trimmed();
    action = r->text(QStringLiteral("Action"));
    followUp = r->date(QStringLiteral("Follow Up Date"));
    dateResolved = r->date(QStringLiteral("Date Resolved"));
    officeNotes = r->text(QStringLiteral("Office Notes"));
    claim = r->integer(QStringLiteral("Claim"));
    statement = r->integer(QStringLiteral("Statement_Number"));
    m_loadedGuarantor = guarantor;
    m_loadedPatient = patient;
    return true;
}

QString Tickler::caption() const
{
    return QStringLiteral("Tickler Item: ") + (isNew() ? QStringLiteral("(new)") : QString::number(m_item));
}

// The chart is matched trimmed and uppercased. Descending case order makes the most recent case
// the row read. For example, " ab1 " is looked up as "AB1", and when it has no case or a blank
// guarantor, the result is "ab1".
QString Tickler::guarantorOf(const QString& chart)
{
    Connection& c = m_session.connection();
    const auto r = RowQueries::selectOne(
        c, QStringLiteral("SELECT [Guarantor] FROM KVCAS WHERE %1 = ? ORDER BY [Case Number] DESC")
               .arg(RowQueries::keyColumn(c, QStringLiteral("KVCAS"), QStringLiteral("Chart Number"), true)),
        {chart.trimmed().toUpper()});
    if (r && !r->isBlank(QStringLiteral("Guarantor")))
        return r->text(QStringLiteral("Guarantor")).trimmed();
    return chart.trimmed();
}

bool Tickler::save()
{
    MessageBoxes& boxes = m_session.boxes();
    Connection& c = m_session.connection();
    if (patient.trimmed().isEmpty()) {
        boxes.error(ChartRequired);
        return false;
    }
    // The guarantor is filled in before the responsible party, so a Patient-type item with no
    // party takes the derived guarantor.
    if (guarantor.trimmed().isEmpty())
        guarantor = guarantorOf(patient);
    if (responsibleParty.trimmed().isEmpty() && type == ResponsibleType::Patient)
        responsibleParty = guarantor;
    // Only Open items are checked for duplicates. m_item is passed along, and it is 0 for a new
    // item.
    if (status == CollectionItemStatus::Open
        && CollectionChallenge::openDuplicate(c, responsibleParty, guarantor, patient, claim, statement, m_item)) {
        boxes.warning(Duplicate);
        return false;
    }
    // A refused assignee ends the save with false, and no row is touched.
    const std::optional<QString> assignee = WorkListItems::checkedAssignee(m_session, assignTo, WorkListItems::NotSaved);
    if (!assignee)
        return false;
    assignTo = *assignee;

    const QDate today = m_session.clock().today();
    Transaction tx(c);
    TcpTable t(c);
    t.setTableName(QStringLiteral("KVWRK"));
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
    QString before;
    if (isNew()) {
        t.append();
        t.setValue(QStringLiteral("Date Created"), today);
    } else {
        // If the row vanished since it was loaded, the save returns false without a message here.
        if (!t.findKey({m_item}))
            return false;
        t.edit();   // the engine's lock message when another workstation holds it
        // The status on file is kept so that Date Deleted is stamped only when the item turns
        // Deleted. A new item has an empty before, so saving it as Deleted stamps the date at
        // once.
        before = t.value(QStringLiteral("Status")).toString().trimmed();
    }
    const QString code = CollectionItemStatuses::code(status);
    // A Resolved item keeps a resolution date it already has, and only a missing one becomes
    // today.
    if (status == CollectionItemStatus::Resolved && !dateResolved.isValid())
        dateResolved = today;
    if (status == CollectionItemStatus::Deleted && before != code)
        t.setValue(QStringLiteral("Date Deleted"), today);
    t.setValue(QStringLiteral("Patient"), patient.trimmed());
    t.setValue(QStringLiteral("Guarantor"), guarantor.trimmed());
    t.setValue(QStringLiteral("Responsible Type"), ResponsibleTypes::code(type));
    t.setValue(QStringLiteral("Responsible Party"), responsibleParty.trimmed());
    t.setValue(QStringLiteral("Status"), code);
    t.setValue(QStringLiteral("User ID"), assignTo);
    t.setValue(QStringLiteral("Action"), action);
    t.setValue(QStringLiteral("Follow Up Date"), followUp);
    t.setValue(QStringLiteral("Date Resolved"), dateResolved);
    t.setValue(QStringLiteral("Office Notes"), officeNotes);
    t.setValue(QStringLiteral("Claim"), claim);
    t.setValue(QStringLiteral("Statement_Number"), statement);
    t.setValue(QStringLiteral("Modified By"), m_session.userCode());
    t.post();
    // The number is read back after post(), so a new item learns its key and isNew() turns false.
    m_item = t.field(QStringLiteral("Item Number")).asInteger();
    // Both the current charts and those loaded earlier are refreshed, so moving an item to another
    // chart also updates the chart it left. Blank charts are skipped.
    for (const QString& chart : {guarantor, patient, m_loadedGuarantor, m_loadedPatient})
        if (!chart.trimmed().isEmpty())
            WorkListItems::updateInCollections(c, chart);
    tx.commit();
    // These are updated only after commit, so the next save compares against what is now on file.
    m_loadedGuarantor = guarantor;
    m_loadedPatient = patient;
    return true;
}
