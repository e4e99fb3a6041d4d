/*
 * Builds the practice tables a posting test needs and inserts rows into them. SetUp runs the
 * engine fixture first, stops if that skipped the test, then creates only the listed tables from
 * the practice schema. Each add helper starts from a base row of defaults, lets `more` add or
 * replace columns through merge, and appends the row through insert. The lookup helpers read a row
 * back; when none is found they record a non-fatal failure and return an empty RowData so the test
 * can go on.
 */
#include "PostingFixture.h"

#include "SchemaTable.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TransactionLookup.h"

void PostingTest::SetUp()
{
    EngineTest::SetUp();
    // Tables are created only when the engine fixture did not skip the test, so a skipped run
    // touches no database.
    if (IsSkipped())
        return;
    // Only schema tables whose names are in this list are created, each from its schema
    // definition.
    static const QStringList needed = {QStringLiteral("KVTRN"), QStringLiteral("KVPAX"), QStringLiteral("KVCAS"),
                                       QStringLiteral("KVPAT"), QStringLiteral("KVPRO"), QStringLiteral("KVALL"),
                                       QStringLiteral("KVOPT"), QStringLiteral("KVSTA")};
    for (const SchemaTable& t : practiceSchema())
        if (needed.contains(t.def.name))
            db().createTable(t.def);
}

RowData PostingTest::row(Columns columns)
{
    RowData r;
    for (const auto& [name, value] : columns)
        r.set(QString::fromUtf8(name), value);
    return r;
}

// Opens the table, appends one record, writes the values into it and posts. The key is read from
// the posted record's auto-increment field, and a table without one answers 0, a result addPatient
// and addCode do not use.
std::int64_t PostingTest::insert(const QString& table, const RowData& values)
{
    TcpTable t(db());
    t.setTableName(table);
    t.open();
    t.append();
    values.writeTo(t);
    t.post();
    const int autoInc = t.def().autoIncField();
    // autoIncField() below 0 means the table has no auto-increment column.
    return autoInc < 0 ? 0 : t.field(autoInc).asInteger();
}

namespace {
// Runs after the base row is built, so a caller's column replaces a default of the same name;
// addCase with a blank Price Code relies on this.
void merge(RowData& into, PostingTest::Columns more)
{
    for (const auto& [name, value] : more)
        into.set(QString::fromUtf8(name), value);
}
} // namespace

void PostingTest::addPatient(const QString& chart, const QString& last, const QString& first, Columns more)
{
    RowData r = row({{"Chart Number", chart}, {"Last Name", last}, {"First Name", first}, {"EntityType", 1}});
    merge(r, more);
    insert(QStringLiteral("KVPAT"), r);
}

std::int64_t PostingTest::addCase(const QString& chart, Columns more)
{
    // The default case is a non-cash case guaranteed by its own chart, with price code A, a first
    // carrier and assignment accepted in all three slots.
    RowData r = row({{"Chart Number", chart},
                     {"Guarantor", chart},
                     {"Description", "Case"},
                     {"Cash Case", false},
                     {"Price Code", "A"},
                     {"Insurance Carrier #1", "MED"},
                     {"Accept Assignment #1", true},
                     {"Accept Assignment #2", true},
                     {"Accept Assignment #3", true},
                     {"Assigned Provider", "DR1"}});
    merge(r, more);
    return insert(QStringLiteral("KVCAS"), r);
}

void PostingTest::addCode(const QString& code, Columns more)
{
    RowData r = row({{"Code 1", code}, {"Type", "A"}, {"Description", QStringLiteral("Code ") + code}});
    merge(r, more);
    insert(QStringLiteral("KVPRO"), r);
}

void PostingTest::addAllowed(const QString& carrier, const QString& procedure, const QString& modifiers,
                             double amount, bool nonCovered)
{
    insert(QStringLiteral("KVALL"), row({{"Insurance Code", carrier},
                                         {"Procedure", procedure},
                                         {"Modifiers", modifiers},
                                         {"Amount", amount},
                                         {"Non_Covered", nonCovered}}));
}

// Insurance 2 and 3 are not responsible and already marked paid, so only Insurance 1 and the
// guarantor are open on a fresh charge; procedure, date, statement and claim numbers can all be
// replaced through `more`.
std::int64_t PostingTest::addCharge(const QString& chart, std::int64_t caseNumber, double amount, Columns more)
{
    RowData r = row({{"Chart Number", chart},     {"Case Number", caseNumber},       {"Transaction Type", "A"},
                     {"Procedure Code", "99213"}, {"Date From", QDate(2026, 3, 2)}, {"Amount", amount},
                     {"Insurance 1 Amount Paid", 0.0}, {"Insurance 2 Amount Paid", 0.0},
                     {"Insurance 3 Amount Paid", 0.0}, {"Guarantor Amount Paid", 0.0},
                     {"Attorney Amount Paid", 0.0},    {"Adjustment Amount", 0.0},
                     {"Guarantor Responsible", true},  {"Guarantor Paid", false},
                     {"Insurance 1 Responsible", true}, {"Insurance 1 Paid", false},
                     {"Insurance 2 Responsible", false}, {"Insurance 2 Paid", true},
                     {"Insurance 3 Responsible", false}, {"Insurance 3 Paid", true},
                     {"Accept Assignment 1", true},    {"Accept Assignment 2", true},
                     {"Accept Assignment 3", true},    {"Statement Number", 0},
                     {"Claim Number", 0}});
    merge(r, more);
    return insert(QStringLiteral("KVTRN"), r);
}

std::int64_t PostingTest::addPayment(const QString& chart, std::int64_t caseNumber, const QString& type,
                                     double amount, const QString& whoPaid, Columns more)
{
    // Unapplied Amount starts equal to Amount, as for a payment with nothing applied yet. The
    // procedure code is PAY followed by the type, e.g. PAYM for type M.
    RowData r = row({{"Chart Number", chart},
                     {"Case Number", caseNumber},
                     {"Transaction Type", type},
                     {"Procedure Code", QStringLiteral("PAY") + type},
                     {"Date From", QDate(2026, 3, 10)},
                     {"Amount", amount},
                     {"Unapplied Amount", amount},
                     {"Who Paid", whoPaid},
                     {"Statement Number", 0},
                     {"Claim Number", 0}});
    merge(r, more);
    return insert(QStringLiteral("KVTRN"), r);
}

void PostingTest::addApplication(std::int64_t payment, std::int64_t charge, double amount, const QString& whoPaid)
{
    // Links the payment to the charge in KVPAX with deposit 0.
    insert(QStringLiteral("KVPAX"), row({{"Payment Reference", payment},
                                         {"Charge Reference", charge},
                                         {"Payment Amount", amount},
                                         {"Who Paid", whoPaid},
                                         {"Deposit ID", 0}}));
}

RowData PostingTest::transaction(std::int64_t entry)
{
    // A missing transaction records a failed expectation instead of aborting, and an empty RowData
    // comes back.
    auto r = TransactionLookup::findTransaction(db(), entry);
    EXPECT_TRUE(r.has_value()) << "no transaction " << entry;
    return r.value_or(RowData());
}

RowData PostingTest::caseRow(std::int64_t caseNumber)
{
    auto r = TransactionLookup::findCase(db(), caseNumber);
    EXPECT_TRUE(r.has_value()) << "no case " << caseNumber;
    return r.value_or(RowData());
}

RowData PostingTest::patient(const QString& chart)
{
    auto r = TransactionLookup::findPatient(db(), chart);
    EXPECT_TRUE(r.has_value()) << "no patient " << chart.toStdString();
    return r.value_or(RowData());
}

RowData PostingTest::code(const QString& c)
{
    auto r = TransactionLookup::findCode(db(), c);
    EXPECT_TRUE(r.has_value()) << "no code " << c.toStdString();
    return r.value_or(RowData());
}

std::int64_t PostingTest::count(const QString& table)
{
    // The table name is appended to the SQL unchanged, so it must be a plain table name.
    return TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}
