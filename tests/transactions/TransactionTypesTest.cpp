/*
 * Checks the transaction-type helpers in TransactionTypes. It tests each class predicate against
 * its expected letter set, the descriptive texts and payer lookups, and the temporary entry-number
 * counter. For each database engine it also checks that each class's SQL condition selects the
 * same rows as its C++ predicate. The first two tests work on plain strings. The third inserts one
 * KVTRN row per type and compares the entry numbers a WHERE clause returns against is() for each
 * stored type.
 */
#include "TransactionTypes.h"

#include "PostingFixture.h"
#include "RowQueries.h"

#include <gtest/gtest.h>

namespace {

using namespace TransactionTypes;

// Every letter against the class lists as the rules define them; letters without a text (F, Q, R,
// W, X, Y) must still land in their range's class.
TEST(TransactionTypes, ClassesGoByLetterRange)
{
    // One row of the table below: a label for failure output, the predicate under test, and every
    // upper-case letter it must accept; any other input must be rejected.
    struct Class {
        const char* name;
        bool (*test)(QStringView);
        const char* letters;
    };
    const Class classes[] = {
        {"charge", isCharge, "ABCDEFGH"},
        {"payment", isPayment, "IJKLMNOPQR"},
        {"patient payment", isPatientPayment, "JKLMNOQR"},
        {"last payment", isLastPaymentType, "IJKLMNOQR"},
        {"adjustment", isAdjustment, "STUV"},
        {"removable adjustment", isRemovableAdjustment, "STUVWXY"},
        {"copayment", isCopayment, "JKL"},
        {"deductible", isDeductible, "P"},
        {"take-back", isTakeBack, "V"},
        {"comment", isComment, "Z"},
        {"visit", isVisit, "AC"},
        {"guarantor payment", isGuarantorPayment, "JKLMNO"},
        {"coloured payment", [](QStringView t) { return is(TransactionTypes::Class::ColouredPayment, t); }, "IJKLMNOP"},
    };
    // Besides A to Z, the inputs include an empty string, a space, a lower-case a and a digit,
    // none of which is in any letter set, so every predicate must reject them.
    QStringList letters{QString(), QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("0")};
    for (char c = 'A'; c <= 'Z'; ++c)
        letters << QString(QChar(c));
    // Expected value: false for the empty string, otherwise whether the first Latin-1 byte is in
    // the class's letter string; for example isCopayment on "K" expects true and on "M" false.
    for (const Class& k : classes)
        for (const QString& l : letters)
            EXPECT_EQ(k.test(l), !l.isEmpty() && QByteArray(k.letters).contains(l.toLatin1().at(0)))
                << k.name << " '" << l.toStdString() << "'";
}

TEST(TransactionTypes, TextsAndPayers)
{
    EXPECT_EQ(text(u"A"), QStringLiteral("Procedure charge"));
    EXPECT_EQ(text(u"V"), QStringLiteral("Insurance Take Back Adjustment"));
    for (const char* textless : {"F", "Q", "R", "W", "X", "Y", ""})
        EXPECT_TRUE(text(QString::fromLatin1(textless)).isEmpty()) << textless;
    // Twenty defined types is the 26 letters less the six without a text checked just above.
    EXPECT_EQ(definedTypes().size(), 20);

    // carrierNumber gives the digit's value for "3" and 0 for a letter code such as "G".
    EXPECT_EQ(Payers::suffix(u"2"), QStringLiteral("-Secondary"));
    EXPECT_EQ(Payers::suffix(u"A"), QStringLiteral("-Attorney"));
    EXPECT_EQ(Payers::carrierNumber(u"3"), 3);
    EXPECT_EQ(Payers::carrierNumber(u"G"), 0);

    // Temporary entry numbers count up by one from 2000000001, and reset() starts the sequence
    // over. The isTemporary boundary is 2000000000 itself: that value counts as temporary and
    // 1999999999 does not.
    EntryNumbers::TemporaryCounter counter;
    EXPECT_EQ(counter.next(), 2000000001);
    EXPECT_EQ(counter.next(), 2000000002);
    counter.reset();
    EXPECT_EQ(counter.next(), 2000000001);
    EXPECT_TRUE(EntryNumbers::isTemporary(2000000000));
    EXPECT_FALSE(EntryNumbers::isTemporary(1999999999));
}

// The SQL form of every class selects exactly the rows the C++ test accepts, on both engines,
// for every letter, a blank type and a null one.
class TransactionTypesSql : public PostingTest
{
};

// Unlike the first test, the stored types include a SQL NULL as well as a blank and a lower-case
// letter.
TEST_P(TransactionTypesSql, SqlFormsAgreeWithTheLetterTests)
{
    QList<Value> types{Value(), QStringLiteral(" "), QStringLiteral("a")};
    for (char c = 'A'; c <= 'Z'; ++c)
        types << QString(QChar(c));
    // Maps each inserted row's entry number to its type, with the null Value kept as a null
    // QString, so is() is asked about what the row actually holds.
    QHash<std::int64_t, QString> typeOf;
    for (const Value& t : types)
        typeOf.insert(insert(QStringLiteral("KVTRN"), row({{"Chart Number", "X"}, {"Transaction Type", t}})),
                      t.isNull() ? QString() : t.toString());
    // Steps through every enumerator value from Charge to ColouredPayment by integer.
    for (int k = int(Class::Charge); k <= int(Class::ColouredPayment); ++k) {
        const Class cls = Class(k);
        // Each condition is built twice, on the bare column name and on the name qualified with
        // the alias t, so sql() must work either way.
        for (const QString& column : {QStringLiteral("[Transaction Type]"), QStringLiteral("t.[Transaction Type]")}) {
            QSet<std::int64_t> selected;
            for (const RowData& r : RowQueries::selectRows(
                     db(), QStringLiteral("SELECT t.[Entry Number] FROM KVTRN t WHERE %1").arg(sql(cls, column))))
                selected.insert(r.integer("Entry Number"));
            // Every inserted row is checked both ways: a selected row must pass is(), and a
            // skipped row, the null-type row included, must fail it.
            for (auto it = typeOf.cbegin(); it != typeOf.cend(); ++it)
                EXPECT_EQ(selected.contains(it.key()), is(cls, it.value()))
                    << "class " << k << " type '" << it.value().toStdString() << "' " << sql(cls, column).toStdString();
        }
    }
}

// Instantiates the suite for each database engine the fixture provides.
TM_ENGINE_TEST_SUITE(TransactionTypesSql);

} // namespace
