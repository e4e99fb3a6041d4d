/*
 * Tests that PracticeDatabase builds a new practice exactly as the declared schema tables
 * describe, fills the options row and default settings, classifies data versions, and brings a
 * version-25 practice up to 26. Each TEST_P runs against the engine that isPostgres reports, using
 * the database and helpers (exec, createPractice, openAnother, rows) of PracticeTest.
 * PhysicalSchema::read reads back what the engine really stores, and PhysicalSchema::differences
 * compares it with a TableDef. An empty list means the two match. A separate test proves that this
 * comparison notices each kind of change, so the declaration tests that lean on it mean something.
 * The failure tests check through a second connection that a failed creation or upgrade leaves
 * nothing behind.
 */
#include "AuditTriggers.h"
#include "DataError.h"
#include "PhysicalSchema.h"
#include "PracticeDatabase.h"
#include "SchemaTestSupport.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

namespace {

class PracticeDatabaseTest : public PracticeTest
{
protected:
    // PhysicalSchema::differences takes the engine kind, so the comparison follows how that engine
    // stores the declared types and indexes.
    EngineKind kind() const { return isPostgres() ? EngineKind::Postgres : EngineKind::Sqlite; }

    // Reads every declared table back from the engine and expects an empty difference list. After
    // an upgrade, columns are added to tables that already exist, so callers can ask to ignore
    // column order there.
    void expectStoredAsDeclared(bool ignoreColumnOrder)
    {
        for (const SchemaTable& t : schemaTables()) {
            // Labels any failure with the table it came from.
            SCOPED_TRACE(t.def.name.toStdString());
            const TableDef stored = PhysicalSchema::read(db(), t.def.name);
            EXPECT_EQ(PhysicalSchema::differences(t.def, stored, kind(), ignoreColumnOrder), QStringList());
        }
    }

    // Every KVOPT row gets the version number. dataVersion and upgrade read the version from this
    // row, so this makes the practice look like that version.
    void setVersion(int version) { exec(QStringLiteral("UPDATE KVOPT SET [Data Version Number] = ?"), {version}); }

    // Whether the database itself has the table (the layer's own record can run ahead of a rollback).
    bool engineHas(const QString& table) { return openAnother()->hasTable(table); }
};

TEST_P(PracticeDatabaseTest, NewPracticeHoldsEveryTableAsDeclared)
{
    // Creation time is printed and recorded as the create_ms test property for both engines. Only
    // SQLite is held to under 2000 ms.
    QElapsedTimer timer;
    timer.start();
    PracticeDatabase(db()).create();
    const qint64 ms = timer.elapsed();
    std::cout << "[ timing   ] new practice on " << (isPostgres() ? "PostgreSQL" : "SQLite") << ": " << ms << " ms\n";
    RecordProperty("create_ms", int(ms));
    if (!isPostgres()) {
        EXPECT_LT(ms, 2000);
    }

    expectStoredAsDeclared(false);
    // Besides the engine's own catalogue, the layer's record of each table must also equal the
    // declaration.
    for (const SchemaTable& t : schemaTables())
        EXPECT_EQ(db().tableDef(t.def.name), t.def) << t.def.name.toStdString();
    // KVDBLIST must not be created for a new practice.
    EXPECT_FALSE(db().hasTable(QStringLiteral("KVDBLIST")));
    EXPECT_TRUE(PracticeDatabase(db()).exists());

    // Every audited table has its triggers: a second check finds nothing to do.
    const AuditTriggers::Report again = AuditTriggers(db()).check();
    // check reports the triggers it had to create or drop. Two empty lists mean create already
    // left every audited table with its triggers.
    EXPECT_EQ(again.created, QStringList());
    EXPECT_EQ(again.dropped, QStringList());
    // A non-empty table on the found description shows that the KVPAT update audit trigger exists.
    EXPECT_FALSE(AuditTriggers(db()).find(QStringLiteral("KVPATUPDATE_AUDIT")).table.isEmpty());
}

// The check behind the declaration tests must see each kind of difference, or those tests prove nothing.
TEST_P(PracticeDatabaseTest, StoredSchemaCheckSeesEveryKindOfDifference)
{
    createPractice({QStringLiteral("KVCAS")});
    const TableDef declared = findSchemaTable(QStringLiteral("KVCAS"))->def;
    const TableDef stored = PhysicalSchema::read(db(), QStringLiteral("KVCAS"));
    // The baseline must be clean; otherwise each case's count would include unrelated differences,
    // and the per-case counts would be meaningless.
    ASSERT_EQ(PhysicalSchema::differences(declared, stored, kind()), QStringList());

    struct Case {
        const char* what;
        std::function<void(TableDef&)> change;
        // Most changes cause one difference. Swapping two columns gives 2, because both positions
        // then differ.
        int differences = 1;
    };
    // The cases index KVCAS's declared fields and indexes by position, so fields[123] needs at
    // least 124 declared fields. Index 4 must carry an UPPER key, index 1 must be unique, and the
    // last index must be descending.
    const Case cases[] = {
        {"width", [](TableDef& d) { d.fields[2].size = 31; }},
        {"type", [](TableDef& d) { d.fields[19].type = FieldType::Money; }},
        {"not null", [](TableDef& d) { d.fields[123].notNull = false; }},
        {"order", [](TableDef& d) { d.fields.swapItemsAt(3, 4); }, 2},
        {"missing column", [](TableDef& d) { d.fields.append(typedField(QStringLiteral("Extra"), FieldType::Date)); }},
        {"extra column", [](TableDef& d) { d.fields.removeLast(); }},
        {"missing index", [](TableDef& d) { d.indexes.append(IndexDef{QStringLiteral("IDXNEW"), QStringLiteral("Guarantor")}); }},
        {"upper", [](TableDef& d) { d.indexes[4].key = QStringLiteral("Guarantor"); }},
        {"key order", [](TableDef& d) { d.indexes[1].key = QStringLiteral("Case Number;UPPER(Chart Number)"); }},
        {"unique", [](TableDef& d) { d.indexes[1].unique = false; }},
        {"descending", [](TableDef& d) { d.indexes.last().descending = false; }},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy of the declaration, so the changes never pile up.
        TableDef changed = declared;
        c.change(changed);
        EXPECT_EQ(PhysicalSchema::differences(changed, stored, kind()).size(), c.differences) << c.what;
    }
}

// For each table with column defaults, a row is inserted that names only the NOT NULL columns
// without a default, and the defaulted columns are then read back.
TEST_P(PracticeDatabaseTest, ColumnDefaultsApplyWhenARowLeavesThemOut)
{
    createPractice();
    for (const SchemaTable& t : schemaTables()) {
        QStringList defaulted, given, marks;
        QList<Value> params;
        for (const FieldDef& f : t.def.fields) {
            if (!f.defaultValue.isNull()) {
                defaulted << u'[' + f.name + u']';
            } else if (f.notNull) {
                given << u'[' + f.name + u']';
                marks << QStringLiteral("?");
                // These placeholders only satisfy NOT NULL: false for Logical columns, 1 for any
                // other type.
                params << (f.type == FieldType::Logical ? Value(false) : Value(1));
            }
        }
        if (defaulted.isEmpty())
            continue;
        SCOPED_TRACE(t.def.name.toStdString());
        // When no column must be given, DEFAULT VALUES inserts a row made only of defaults.
        exec(given.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(t.def.name)
                             : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(t.def.name, given.join(u','), marks.join(u',')),
             params);
        auto st = db().prepare(QStringLiteral("SELECT %1 FROM %2").arg(defaulted.join(u','), t.def.name));
        ASSERT_TRUE(st->next());
        // column counts only the defaulted fields, in the order the SELECT list was built, so each
        // result column lines up with its FieldDef.
        int column = 0;
        for (const FieldDef& f : t.def.fields)
            if (!f.defaultValue.isNull()) {
                EXPECT_EQ(st->value(column++, f.type), f.defaultValue) << f.name.toStdString();
            }
    }
}

TEST_P(PracticeDatabaseTest, CaseKeysOrderAndChartNumbersAreUniqueWithoutCase)
{
    createPractice({QStringLiteral("KVPAT"), QStringLiteral("KVCAS")});
    // Two cases per chart are inserted without a case number, so the engine numbers them 1 to 4 in
    // insert order.
    for (const char* chart : {"SMIJO000", "DOEJA000"})
        for (int i = 0; i < 2; ++i)
            exec(QStringLiteral("INSERT INTO KVCAS ([Chart Number], [Cash Case]) VALUES (?, ?)"), {chart, false});
    auto casesBy = [&](const QString& index) {
        TcpTable cases(db());
        cases.setTableName(QStringLiteral("KVCAS"));
        cases.setIndexName(index);
        cases.open();
        QList<std::int64_t> numbers;
        for (cases.first(); !cases.eof(); cases.next())
            numbers << cases["Case Number"].asInteger();
        return numbers;
    };
    // Smith's cases are 1 and 2, Doe's 3 and 4: oldest first per patient, or newest first.
    EXPECT_EQ(casesBy(QStringLiteral("PRIMARY")), (QList<std::int64_t>{3, 4, 1, 2}));
    // The descending index reverses the case-number order. It still gives Smith's cases 2 and 1
    // before Doe's 4 and 3.
    EXPECT_EQ(casesBy(QStringLiteral("IDXCASENUMBERDESC")), (QList<std::int64_t>{2, 1, 4, 3}));

    exec(QStringLiteral("INSERT INTO KVPAT ([Chart Number], [EntityType]) VALUES (?, ?)"), {"SMIJO000", 1});
    try {
        // The second chart number differs only in letter case, so the unique index must reject it
        // with a constraint violation rather than store a second patient.
        exec(QStringLiteral("INSERT INTO KVPAT ([Chart Number], [EntityType]) VALUES (?, ?)"), {"smijo000", 1});
        FAIL() << "a chart number differing only in case was taken twice";
    } catch (const DataError& e) {
        EXPECT_EQ(e.code(), DataError::ConstraintViolation);
    }
}

TEST_P(PracticeDatabaseTest, NewPracticeHasTheOptionsRowAndDefaultSettings)
{
    createPractice();
    // A new practice has exactly one options row.
    EXPECT_EQ(count(QStringLiteral("KVOPT")), 1);
    TcpTable options(db());
    options.setTableName(QStringLiteral("kvopt.adt"));
    options.open();
    options.first();
    // Every column and value that newOptionValues lists must be stored in the options row.
    for (const auto& [column, value] : PracticeDatabase::newOptionValues())
        EXPECT_EQ(options.value(column), value) << column.toStdString();

    struct Case {
        const char* column;
        Value value;
    };
    // Options a new practice leaves empty, and the aging columns of a new practice.
    const Case cases[] = {
        {"Data Version Number", 26},          {"Numeric", Value()},
        {"Sales Tax Rate", Value()},          {"Auto Log Off", Value()},
        {"Default Location Code", "11"},      {"Deposit_Date", "REMIT"},
        {"Pat Age By Date From", true},       {"Pat Aging Column 1 Start", 0},
        {"Pat Aging Column 1 End", 30},       {"Pat Aging Column 2", 60},
        {"Pat Aging Column 3", 90},           {"Ins Aging Column 4", 120},
        {"Backup Program", PracticeDatabase::defaultBackupProgram()},
        {"Backup Command Line", Value()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(options.value(QString::fromUtf8(c.column)), c.value) << c.column;
    // Creation stamps the options row with a modification date.
    EXPECT_FALSE(options["Date Modified"].isNull());

    // A new practice also gets four KVPRS settings, all in context 0, ordered by setting id.
    EXPECT_EQ(rows(QStringLiteral("SELECT [Setting ID], [Context], [Value] FROM KVPRS ORDER BY [Setting ID]")),
              (QList<QList<Value>>{{38, 0, "1"}, {39, 0, "60"}, {40, 0, "1"}, {41, 0, "90"}}));
}

TEST_P(PracticeDatabaseTest, CreationIsAllOrNothing)
{
    // KVMUL already exists, so create throws a DataError when it reaches that table.
    createPractice({QStringLiteral("KVMUL")});
    EXPECT_THROW(PracticeDatabase(db()).create(), DataError);
    // engineHas asks a second connection, so these checks see the rollback: tables made before the
    // failure are gone, and the table that was already there survives.
    EXPECT_FALSE(engineHas(QStringLiteral("KVPAT")));
    EXPECT_FALSE(engineHas(QStringLiteral("KVOPT")));
    EXPECT_TRUE(engineHas(QStringLiteral("KVMUL")));
}

TEST(PracticeDataVersion, StatesOfEachVersion)
{
    using S = PracticeDatabase::VersionState;
    // nullopt stands for a practice with no options row. Versions 2 to 25 can be upgraded, 26 is
    // current, and 0, 1 and anything above 26 are incompatible.
    const std::pair<std::optional<int>, S> cases[] = {
        {std::nullopt, S::Incompatible}, {0, S::Incompatible}, {1, S::Incompatible}, {2, S::Upgradable},
        {21, S::Upgradable}, {25, S::Upgradable}, {26, S::Current}, {27, S::Incompatible},
    };
    for (const auto& [version, state] : cases)
        EXPECT_EQ(PracticeDatabase::versionState(version), state) << version.value_or(-1);
}

TEST_P(PracticeDatabaseTest, CurrentDataOpensAndVersionOneIsRefused)
{
    createPractice();
    PracticeDatabase practice(db());
    EXPECT_EQ(practice.dataVersion(), 26);
    // Upgrading current data changes nothing but still reports the version it started from.
    const PracticeDatabase::UpgradeReport nothing = practice.upgrade();
    EXPECT_EQ(nothing.fromVersion, 26);
    EXPECT_TRUE(nothing.createdTables.isEmpty() && nothing.addedColumns.isEmpty() && nothing.createdIndexes.isEmpty());

    // Version 1 is refused with the user-facing incompatibility text, and the stored version stays
    // 1.
    setVersion(1);
    try {
        practice.upgrade();
        FAIL() << "version 1 was upgraded";
    } catch (const UpgradeError& e) {
        EXPECT_EQ(e.text(), QStringLiteral("This data is not compatible with this program."));
    }
    EXPECT_EQ(practice.dataVersion(), 1);

    // With the options row deleted there is no version at all, and upgrade refuses that too.
    exec(QStringLiteral("DELETE FROM KVOPT"));
    EXPECT_EQ(practice.dataVersion(), std::nullopt);
    EXPECT_THROW(practice.upgrade(), UpgradeError);
}

// A version-25 practice as an older program left it: two tables, three columns and an index
// short, and one index with another key.
SchemaTables olderSchema()
{
    SchemaTables old;
    // t is a copy, so the edits below never touch the declared schema.
    for (SchemaTable t : PracticeTest::schemaTables()) {
        if (t.def.name == u"KVMUL" || t.def.name == u"KVKEY")
            continue;
        if (t.def.name == u"KVOPT")
            t.def.fields.resize(t.def.fields.size() - 2);
        if (t.def.name == u"KVPAT") {
            t.def.fields.removeIf([](const FieldDef& f) { return f.name == u"EntityType"; });
            t.def.indexes.removeIf([](const IndexDef& i) { return i.name == u"IDXFLAG"; });
        }
        if (t.def.name == u"KVSTA")
            for (IndexDef& i : t.def.indexes)
                if (i.name == u"IDXCHART")
                    i.key = QStringLiteral("UPPER(Chart Number)");
        old << t;
    }
    return old;
}

TEST_P(PracticeDatabaseTest, OlderPracticeIsBroughtToTheDeclaration)
{
    PracticeDatabase practice(db());
    practice.create(olderSchema());
    // The patient row is inserted before the upgrade, so the new columns must be filled in on
    // existing data.
    setVersion(25);
    exec(QStringLiteral("INSERT INTO KVPAT ([Chart Number], [Last Name]) VALUES (?, ?)"), {"SMIJO000", "Smith"});

    const PracticeDatabase::UpgradeReport report = practice.upgrade();
    EXPECT_EQ(report.fromVersion, 25);
    EXPECT_EQ(report.createdTables, (QStringList{QStringLiteral("KVMUL"), QStringLiteral("KVKEY")}));
    EXPECT_EQ(report.addedColumns, (QStringList{QStringLiteral("KVPAT.EntityType"),
                                                QStringLiteral("KVOPT.Auto_Calc_Blank_Pin_Qualifiers"),
                                                QStringLiteral("KVOPT.Copay_Remainder")}));
    // KVSTA.IDXCHART counts as created because its stored key differed from the declaration.
    EXPECT_EQ(report.createdIndexes, (QStringList{QStringLiteral("KVPAT.IDXFLAG"), QStringLiteral("KVSTA.IDXCHART")}));
    EXPECT_TRUE(report.triggers.contains(QStringLiteral("KVPATUPDATE_AUDIT")));
    EXPECT_TRUE(report.triggers.contains(QStringLiteral("KVMULUPDATE_AUDIT")));

    EXPECT_EQ(practice.dataVersion(), 26);
    // Added columns sit at the end of the stored tables, so column order is ignored here.
    expectStoredAsDeclared(true);
    // Rows already there keep their data and get the new columns' values.
    EXPECT_EQ(scalarAs(FieldType::Integer, QStringLiteral("SELECT [EntityType] FROM KVPAT")), Value(0));
    EXPECT_EQ(scalarAs(FieldType::Logical, QStringLiteral("SELECT [Auto_Calc_Blank_Pin_Qualifiers] FROM KVOPT")),
              Value(true));
    // The remade audit trigger records the new column.
    exec(QStringLiteral("UPDATE KVPAT SET [Last Name] = ?"), {"Smyth"});
    EXPECT_TRUE(scalarAs(FieldType::Memo, QStringLiteral("SELECT [Row Values] FROM KVAUDIT WHERE [Table Name] = ?"),
                         {"KVPAT"})
                    .toString()
                    .contains(QStringLiteral("EntityType")));
    // The procedures that need the new tables work.
    EXPECT_EQ(rows(QStringLiteral("EXECUTE PROCEDURE SP_NextPrimaryKey(3, 'LAB')")),
              (QList<QList<Value>>{{1, 3}}));
}

TEST_P(PracticeDatabaseTest, FailedUpgradeChangesNothing)
{
    // A case table without its numbered key cannot be repaired by adding columns.
    SchemaTables old = olderSchema();
    for (SchemaTable& t : old)
        if (t.def.name == u"KVCAS") {
            t.def.fields.removeIf([](const FieldDef& f) { return f.name == u"Case Number"; });
            t.def.indexes.removeIf([](const IndexDef& i) { return i.key.contains(QStringLiteral("Case Number")); });
        }
    PracticeDatabase practice(db());
    practice.create(old);
    setVersion(25);
    try {
        practice.upgrade();
        FAIL() << "the upgrade went through";
    } catch (const UpgradeError& e) {
        // The user sees a general message, while detail names the column that could not be
        // repaired.
        EXPECT_EQ(e.text(), QStringLiteral("The conversion process did not complete successfully."));
        EXPECT_TRUE(e.detail().contains(QStringLiteral("Case Number"))) << e.detail().toStdString();
    }
    // A second connection checks that nothing was committed. The version is still 25, KVMUL was
    // not created, and KVPAT did not gain EntityType, so the earlier upgrade steps were rolled
    // back too.
    auto other = openAnother();
    EXPECT_EQ(PracticeDatabase(*other).dataVersion(), 25);
    EXPECT_FALSE(other->hasTable(QStringLiteral("KVMUL")));
    EXPECT_FALSE(PhysicalSchema::read(*other, QStringLiteral("KVPAT")).hasField(QStringLiteral("EntityType")));
}

// Registers this fixture's TEST_P tests; without an instantiation, googletest runs none of them.
TM_ENGINE_TEST_SUITE(PracticeDatabaseTest);

} // namespace
