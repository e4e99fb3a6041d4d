/*
 * Checks FilterExpression in three ways. normalize must turn empty literals into null. Malformed
 * or runaway-nested text must be refused with a BadFilter DataError. On each engine, one parsed
 * filter must select the same rows whether matches() evaluates it in memory or toSql() hands it to
 * the database. The agreement rows cover every mix of null, true and false flags with the types
 * and amounts, so each expression meets nulls.
 */
#include "DataError.h"
#include "EngineFixture.h"
#include "FilterExpression.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TestTables.h"

#include <gtest/gtest.h>

namespace {

TEST(FilterNormalisation, EmptyLiteralsBecomeNull)
{
    // Empty literals become null in any quote style, as does CTOD of an empty string in any letter
    // case and with inner spaces. A doubled quote inside a literal and a CTOD with a date are left
    // unchanged.
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Chart Number = ''", "Chart Number = null"},
        {"[Chart Number] = \"\"", "[Chart Number] = null"},
        {"Date Modified > CTOD('')", "Date Modified > null"},
        {"Date Modified > ctod( \"\" ) and A = 'x'", "Date Modified > null and A = 'x'"},
        {"Name = 'O''Neil'", "Name = 'O''Neil'"},   // two quoted pieces, neither empty
        {"Deposit Date = CTOD(\"12/12/2026\")", "Deposit Date = CTOD(\"12/12/2026\")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterExpression::normalize(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(FilterParsing, MalformedExpressionsNameTheProblem)
{
    const QList<FieldDef> fields = chargesDef().fields;
    // The texts are incomplete, carry a stray token, name an unknown field or function, hold an
    // impossible date, leave a string open, or are empty. Each must throw BadFilter with the
    // shared message prefix, and accepting any of them is a failure.
    for (const char* text : {"Amount >", "(Amount > 0", "Amount > 0 Amount", "Nope = 1", "UPPER(Chart Number",
                             "CTOD('13/45/2026') = Date From", "FOO(1) = 1", "Amount > 'x", ""}) {
        try {
            FilterExpression f(QString::fromUtf8(text), fields);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const DataError& e) {
            EXPECT_EQ(e.code(), DataError::BadFilter) << text;
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Invalid filter expression"))) << e.text().toStdString();
        }
    }
}

// Typed filters are outside input: nesting or chaining without end gets a message, not a crashed
// process, whichever construct builds the depth; sensible nesting still parses and evaluates.
TEST(FilterParsing, RunawayNestingIsRefusedWithAMessage)
{
    const QList<FieldDef> fields = chargesDef().fields;
    auto repeat = [](const char* piece, int n) { return QString::fromLatin1(piece).repeated(n); };
    // 100000 levels is far past the 200 named in the message. Each case builds its depth through a
    // different construct (parentheses, NOT, !, unary minus, function calls, chained AND, chained
    // +), so every one of these parser paths must count depth.
    const int deep = 100000;
    const QString cases[] = {
        repeat("(", deep) + QStringLiteral("Amount > 0") + repeat(")", deep),
        repeat("NOT ", deep) + QStringLiteral("Amount > 0"),
        repeat("!", deep) + QStringLiteral("Amount > 0"),
        QStringLiteral("Amount > ") + repeat("-", deep) + QStringLiteral("1"),
        repeat("UPPER(", deep) + QStringLiteral("Chart Number") + repeat(")", deep),
        QStringLiteral("Amount > 0") + repeat(" AND Amount > 0", deep),
        QStringLiteral("Amount > 1") + repeat(" + 1", deep),
    };
    for (const QString& text : cases) {
        try {
            FilterExpression f(text, fields);
            ADD_FAILURE() << "accepted: " << text.left(40).toStdString();
        } catch (const DataError& e) {
            EXPECT_EQ(e.code(), DataError::BadFilter);
            EXPECT_TRUE(e.text().endsWith(QStringLiteral(": it is nested more than 200 levels deep")))
                << e.text().right(80).toStdString();
        }
    }

    // Forty parentheses followed by forty AND terms must still parse; the limit may not refuse
    // ordinary nesting.
    const QString nested = repeat("(", 40) + QStringLiteral("Amount > 0") + repeat(")", 40)
                         + repeat(" AND Amount < 1000", 40);
    const FilterExpression f(nested, fields);
    // Looks up the index of the Amount field by name, because matches() asks for field values by
    // index.
    int amount = 0;
    while (fields[amount].name != u"Amount")
        ++amount;
    // Only Amount has a value, 5.00, which is above 0 and below 1000, so the filter matches; every
    // other field reads as an empty Value.
    EXPECT_TRUE(f.matches([&](int i) { return i == amount ? Value(Currency::fromCents(500)) : Value(); }));
    EXPECT_FALSE(f.toSql(EngineKind::Sqlite).text.isEmpty());
}

// The same parsed filter evaluated in memory and by the engine selects the same rows, nulls included.
class FilterAgreementTest : public EngineTest
{
};

TEST_P(FilterAgreementTest, MemoryAndSqlAgreeOnEveryRow)
{
    db().createTable(chargesDef());
    TcpTable t(db());
    t.setTableName(QStringLiteral("KVTRN"));
    t.open();
    const Value bools[] = {Value(), Value(true), Value(false)};
    const char* types[] = {"A", "H", "Z", ""};
    const Value amounts[] = {Value(), Value(Currency::fromCents(0)), Value(Currency::fromCents(-500)),
                             Value(Currency::fromCents(1250))};
    // 3 × 3 × 4 × 4 = 144 rows. n varies the chart and the date: n = 6 gives C0 with 2026-01-07,
    // and n = 8 gives a null date, as does every n divisible by 4.
    int n = 0;
    for (const Value& ins : bools)
        for (const Value& gua : bools)
            for (const char* type : types)
                for (const Value& amount : amounts) {
                    t.append();
                    t["Chart Number"].setValue(QStringLiteral("C%1").arg(n % 3));
                    t["Date From"].setValue(n % 4 ? Value(QDate(2026, 1, 1 + n % 20)) : Value());
                    t["Transaction Type"].setValue(QString::fromLatin1(type));
                    t["Amount"].setValue(amount);
                    t["Insurance 1 Paid"].setValue(ins);
                    t["Guarantor Paid"].setValue(gua);
                    t.post();
                    ++n;
                }

    // The filters mix bracketed and bare field names, dotted .AND./.NOT./.T./.F. forms,
    // arithmetic, string and date functions, and comparisons against null.
    const char* filters[] = {
        "[Insurance 1 Paid] and not [Guarantor Paid]",
        "Insurance 1 Paid .AND. .NOT. Guarantor Paid .OR. Amount > 0",
        "Transaction Type <= 'H' AND (Insurance 1 Paid = .T. OR Guarantor Paid = .F.)",
        "NOT (Amount < 0)",
        "Amount = null OR Transaction Type = ''",
        "EMPTY(Amount) AND NOT EMPTY(Chart Number)",
        "Date From >= CTOD('01/05/2026') AND Date From < CTOD('1/15/2026') + 1",
        "UPPER(Chart Number) + Transaction Type = 'C1A'",
        "Amount * 2 - 1 > 0.5 OR Amount / 4 = -1.25",
        "YEAR(Date From) = 2026 AND DAY(Date From) > 10",
        "LEFT(Chart Number, 1) = 'C' AND SUBSTR(Chart Number, 2, 1) = '2'",
        "Insurance 1 Paid <> Guarantor Paid",
        // A flag against a constant (the server writes these without a parameter), nulls included.
        "NOT (Insurance 1 Paid = .F.) AND .T. = Guarantor Paid",
        "NOT (Insurance 1 Paid <> .T.) OR Guarantor Paid <> .F.",
    };
    const TableDef def = chargesDef();
    for (const char* text : filters) {
        FilterExpression f(QString::fromUtf8(text), def.fields);
        QSet<std::int64_t> inMemory;
        // The in-memory pass walks every row and collects the Entry Number of each row that
        // matches() accepts, reading fields through the table's current row.
        for (t.first(); !t.eof(); t.next()) {
            if (f.matches([&](int i) { return t.field(i).value(); }))
                inMemory.insert(t["Entry Number"].asInteger());
        }
        // toSql yields engine-specific text and a separate parameter list, which are bound to the
        // query as given.
        const FilterExpression::Sql sql = f.toSql(db().kind());
        TcpQuery q(db());
        q.setSql(QStringLiteral("SELECT [Entry Number] FROM KVTRN WHERE ") + sql.text);
        q.setParams(sql.params);
        QSet<std::int64_t> inSql;
        for (q.open(); !q.eof(); q.next())
            inSql.insert(q.value(0).toInt());
        EXPECT_EQ(inMemory, inSql) << text;
        // Two empty sets would agree trivially, so each filter must also select at least one row
        // to prove anything.
        EXPECT_FALSE(inSql.isEmpty()) << "a useless case: " << text;
    }
}

TM_ENGINE_TEST_SUITE(FilterAgreementTest);

} // namespace
