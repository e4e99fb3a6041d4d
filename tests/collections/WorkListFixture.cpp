/*
 * Builds the collection work-list database on top of the claim fixture and gives tests helpers to
 * add items, tracers and practice settings and to read items back. SetUp runs the claim fixture's
 * setup first, which supplies KVWRK. It then creates the remaining tables, one options row and two
 * users, and signs the session in as ANNE. The helpers read and write through SQL on db(), so each
 * call sees the rows left by earlier ones.
 */
#include "WorkListFixture.h"

#include "RowQueries.h"
#include "SchemaTable.h"
#include "TcpQuery.h"

void WorkListTest::SetUp()
{
    // The base setup must run first; if it skipped the test, there are no tables to build on.
    ClaimTest::SetUp();
    if (IsSkipped())
        return;
    static const QStringList tables = {QStringLiteral("KVWTR"), QStringLiteral("KVPRS"),
                                       QStringLiteral("KVSEC")};   // KVWRK: the claim fixture
    for (const SchemaTable& t : practiceSchema())
        if (tables.contains(t.def.name))
            db().createTable(t.def);
    // Creates the only KVOPT row. The refresh test's UPDATE of WL_Last_Update depends on this row
    // existing.
    insert(QStringLiteral("KVOPT"), row({{"Enforce Accept Assignment", false}}));
    // The users items may be assigned to.
    insert(QStringLiteral("KVSEC"), row({{"Code", "ANNE"}, {"Name", "Anne Adams"}, {"Access Level", "1"}}));
    insert(QStringLiteral("KVSEC"), row({{"Code", "BOB"}, {"Name", "Bob Baker"}, {"Access Level", "3"}}));
    // ANNE is also addItem's default User ID and the assignee a new Tickler starts with.
    session->setUserCode(QStringLiteral("ANNE"));
}

std::int64_t WorkListTest::addItem(const QString& patient, Columns more)
{
    // The defaults give an open (status 0) item assigned to ANNE and linked to no claim or
    // statement (0). Entries in more are set afterwards and replace these defaults.
    RowData r = row({{"Responsible Type", "P"},
                     {"Responsible Party", patient},
                     {"Guarantor", patient},
                     {"Patient", patient},
                     {"Status", "0"},
                     {"User ID", "ANNE"},
                     {"Follow Up Date", QDate(2026, 12, 1)},
                     {"Date Created", QDate(2026, 11, 1)},
                     {"Claim", 0},
                     {"Statement_Number", 0}});
    for (const auto& [name, value] : more)
        r.set(QString::fromUtf8(name), value);
    return insert(QStringLiteral("KVWRK"), r);
}

void WorkListTest::addTracer(std::int64_t item, const QString& responsibleParty, const QString& patientChart)
{
    insert(QStringLiteral("KVWTR"),
           row({{"Item Number", item}, {"Responsible Party", responsibleParty}, {"Patient Chart", patientChart}}));
}

void WorkListTest::setPracticeSetting(int id, const QString& value)
{
    // Each call inserts a new row in context 0; an earlier row for the same id is not replaced.
    TcpQuery::exec(db(), QStringLiteral("INSERT INTO KVPRS ([Setting ID], [Context], [Value]) VALUES (?, ?, ?)"),
                   {id, 0, value});
}

RowData WorkListTest::item(std::int64_t number)
{
    const auto r = RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVWRK WHERE [Item Number] = ?"), {number});
    // A missing item fails the test, but an empty RowData is returned so the caller can carry on.
    EXPECT_TRUE(r.has_value()) << "no item " << number;
    return r.value_or(RowData());
}

QList<std::int64_t> WorkListTest::items()
{
    QList<std::int64_t> numbers;
    // Item numbers come back in ascending order, so front() is the lowest-numbered item.
    for (const RowData& r : RowQueries::selectRows(db(), QStringLiteral("SELECT [Item Number] FROM KVWRK ORDER BY [Item Number]")))
        numbers << r.integer(QStringLiteral("Item Number"));
    return numbers;
}
