/*
 * Tests the patient list and the chart lookup. The tests cover searching by each index with and
 * without inactive patients, masking Social Security numbers when full view is not allowed,
 * listing a chart's cases, and prefix lookup by name, including quote and percent characters. Each
 * test adds patients through the fixture and builds a PatientList or ChartLookup over the fixture
 * database and message boxes. It then seeks with typed text and compares the keys of the cursor's
 * rows, in order.
 */
#include "MasterFileFixture.h"
#include "PatientList.h"

#include <gtest/gtest.h>

namespace {

class PatientListTest : public MasterFileTest
{
protected:
    // Collects the key of every row the cursor currently holds, in row order.
    static QStringList keys(ListCursor& c)
    {
        QStringList out;
        for (int i = 0; i < c.rowCount(); ++i)
            out << c.row(i).key;
        return out;
    }
};

TEST_P(PatientListTest, SearchesByEachIndexAndLeavesInactivePatientsOutWhenAsked)
{
    addPatient(QStringLiteral("SMIJO000"), QStringLiteral("Smith"), QStringLiteral("John"),
               {{"Social Security Number", QStringLiteral("111-22-3333")}, {"Patient ID #2", QStringLiteral("X9")}});
    addPatient(QStringLiteral("SMIAN000"), QStringLiteral("Smith"), QStringLiteral("Anne"), {{"Inactive", true}});
    addPatient(QStringLiteral("BROBO000"), QStringLiteral("Brown"), QStringLiteral("Bob"),
               {{"Social Security Number", QStringLiteral("999-00-1111")}});
    PatientList list(db(), boxes);
    struct Case {
        const char* index;
        const char* typed;
        bool hide;
        QStringList rows;
    };
    // Every expected list fits a seek that shows rows from the first key at or after the typed
    // text, ignoring case. For example, b on PRIMARY lands on BROBO000, and both Smith charts
    // follow. On IDXPATID only SMIJO000 has an ID of X or later.
    const QList<Case> cases = {
        {"IDXNAME", "smith", false, {"SMIAN000", "SMIJO000"}},
        {"IDXNAME", "smith", true, {"SMIJO000"}},
        {"IDXNAME", "Smith, J", false, {"SMIJO000"}},
        {"PRIMARY", "b", false, {"BROBO000", "SMIAN000", "SMIJO000"}},
        {"SSN", "999", false, {"BROBO000"}},
        {"IDXPATID", "x", false, {"SMIJO000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        list.setSearchIndex(QString::fromUtf8(c.index));
        // Hiding inactive patients drops SMIAN000, which was added with Inactive set.
        list.setHideInactive(c.hide);
        list.cursor().seek(QString::fromUtf8(c.typed));
        EXPECT_EQ(keys(list.cursor()), c.rows);
    }
}

// Without the right to edit patients the list shows a Social Security number by its last four
// digits; the whole number still finds the patient.
TEST_P(PatientListTest, SocialSecurityNumbersShowTheLastFourDigitsUnlessFullViewIsAllowed)
{
    addPatient(QStringLiteral("SMIJO000"), QStringLiteral("Smith"), QStringLiteral("John"),
               {{"Social Security Number", QStringLiteral("123-45-6789")}, {"Patient_Remainder_Balance", Currency::fromCents(4250)}});
    addPatient(QStringLiteral("BROBO000"), QStringLiteral("Brown"), QStringLiteral("Bob"));
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full);
        // The third argument says whether the full number may be shown.
        PatientList list(db(), boxes, full);
        list.setSearchIndex(QStringLiteral("SSN"));
        // The whole number finds the patient even when only the masked form is displayed.
        list.cursor().seek(QStringLiteral("123-45-6789"));
        ASSERT_GE(list.cursor().rowCount(), 1);
        EXPECT_EQ(list.cursor().row(0).key, QStringLiteral("SMIJO000"));
        const ListDefinition& d = list.cursor().definition();
        EXPECT_EQ(list.cursor().text(list.cursor().row(0), *d.column(QStringLiteral("Social Security Number"))),
                  full ? QStringLiteral("123-45-6789") : QStringLiteral("***-**-6789"));
        const ListColumn* remainder = d.column(QStringLiteral("Patient_Remainder_Balance"));
        ASSERT_TRUE(remainder && remainder->shown);
        // A balance of 4250 cents is shown as 42.50.
        EXPECT_EQ(list.cursor().text(list.cursor().row(0), *remainder), QStringLiteral("42.50"));
    }
    // An empty number stays empty.
    EXPECT_EQ(ListCursor::maskedLastFour(QString()), QString());
    // Fewer than four digits still gets the mask prefix followed by what digits there are.
    EXPECT_EQ(ListCursor::maskedLastFour(QStringLiteral("12")), QStringLiteral("***-**-12"));
}

TEST_P(PatientListTest, CasesOfAChartLeaveClosedOnesOutWhileInactiveRecordsAreHidden)
{
    addPatient(QStringLiteral("SMIJO000"), QStringLiteral("Smith"), QStringLiteral("John"));
    const std::int64_t open = addCase(QStringLiteral("SMIJO000"), {{"Description", QStringLiteral("Checkup")}, {"Insurance Carrier #1", QStringLiteral("BCBS")}});
    const std::int64_t closed = addCase(QStringLiteral("SMIJO000"), {{"Case Closed", true}});
    PatientList list(db(), boxes);
    QList<qint64> numbers;
    // The chart is matched regardless of case, and cases come in case-number order.
    for (const PatientList::CaseRow& r : list.cases(QStringLiteral("smijo000")))
        numbers << r.caseNumber;
    EXPECT_EQ(numbers, (QList<qint64>{open, closed}));
    EXPECT_EQ(list.cases(QStringLiteral("SMIJO000")).first().description, QStringLiteral("Checkup"));
    EXPECT_EQ(list.cases(QStringLiteral("SMIJO000")).first().carrier, QStringLiteral("BCBS"));
    // With inactive records hidden, the closed case is left out.
    list.setHideInactive(true);
    ASSERT_EQ(list.cases(QStringLiteral("SMIJO000")).size(), 1);
    // An empty chart number gives no cases.
    EXPECT_TRUE(list.cases(QString()).isEmpty());
}

TEST_P(PatientListTest, ChartLookupMatchesTheBeginningOfBothNames)
{
    addPatient(QStringLiteral("SMIJO000"), QStringLiteral("Smith"), QStringLiteral("John"));
    addPatient(QStringLiteral("SMIJA000"), QStringLiteral("Smithson"), QStringLiteral("Jane"));
    addPatient(QStringLiteral("SMIAN000"), QStringLiteral("Smith"), QStringLiteral("Anne"));
    addPatient(QStringLiteral("OCOMA000"), QStringLiteral("O'Connor"), QStringLiteral("Mary"));
    ChartLookup lookup(db(), boxes);
    struct Case {
        const char* typed;
        QStringList rows;
    };
    // Rows are ordered by last name and then first name, so smi gives Smith Anne, Smith John and
    // then Smithson Jane. The text after the comma matches the start of the first name. Quotes are
    // matched as typed characters, the text with OR in it finds nothing, percent finds nothing,
    // and empty text lists every patient.
    for (const Case& c : {Case{"smi", {"SMIAN000", "SMIJO000", "SMIJA000"}}, Case{"smith, j", {"SMIJO000", "SMIJA000"}},
                          Case{"o'c", {"OCOMA000"}}, Case{"smith, x' OR 'a'='a", {}}, Case{"", {"OCOMA000", "SMIAN000", "SMIJO000", "SMIJA000"}},
                          Case{"%", {}}}) {
        SCOPED_TRACE(c.typed);
        lookup.search(QString::fromUtf8(c.typed));
        EXPECT_EQ(keys(lookup.cursor()), c.rows);
    }
}

} // namespace

// Instantiates the parameterised PatientListTest cases.
TM_ENGINE_TEST_SUITE(PatientListTest);
