/*
 * Checks the chart numbers ChartNumberGenerator proposes: the eight-character base built from a
 * patient's names, the name scheme that counts a suffix up from that base, and the numeric scheme
 * that follows the highest all-digit chart. Each parameterized test fills KVPAT through the
 * fixture's insertCharts, builds a generator over the same database and compares its proposal, an
 * optional string that is empty once no number is left.
 */
#include "ChartNumberGenerator.h"
#include "MasterFileFixture.h"

#include <optional>

namespace {

// The expected base is the first three characters of the trimmed, upper-cased last name and the
// first two of the first name, padded with zeros to eight: "Li", "Jo" gives LI + JO + 0000.
TEST(ChartNumberBase, FromLastAndFirstName)
{
    const struct {
        const char* last;
        const char* first;
        const char* base;
    } cases[] = {
        {"Smith", "John", "SMIJO000"},
        {"smith", "john", "SMIJO000"},
        {"Li", "Jo", "LIJO0000"},          // short names give what they have
        {"O'Neil", "Al", "O0NAL000"},      // anything but A-Z and 0-9 becomes 0
        {"Müller", "Eva", "M0LEV000"},
        {"Smith", "", "SMI00000"},
        {"  Smith", " John", "SMIJO000"},
        {"St. Clair", "Jo", "ST0JO000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChartNumberGenerator::nameBase(QString::fromUtf8(c.last), QString::fromUtf8(c.first)),
                  QString::fromLatin1(c.base))
            << c.last << ", " << c.first;
}

class ChartNumberGeneratorTest : public MasterFileTest
{
protected:
    // Gives prefix plus each n from `from` to `to` inclusive, zero-padded to `width` digits:
    // ("SMIJO", 7, 8, 3) gives SMIJO007 and SMIJO008.
    QStringList numbered(const QString& prefix, int from, int to, int width)
    {
        QStringList out;
        for (int n = from; n <= to; ++n)
            out << prefix + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
        return out;
    }
};

TEST_P(ChartNumberGeneratorTest, NameSchemeTakesTheFirstFreeSuffix)
{
    const struct {
        const char* label;
        QStringList taken;
        const char* expected;
    } cases[] = {
        {"empty practice", {}, "SMIJO000"},
        {"base taken", {"SMIJO000"}, "SMIJO001"},
        {"a gap in the run", {"SMIJO000", "SMIJO001", "SMIJO003"}, "SMIJO002"},
        {"taken without regard to case", {"smijo000"}, "SMIJO001"},
        {"other names around", {"SMIJN999", "SMIJO000", "SMIJP000"}, "SMIJO001"},
        // "SMIJO00A" sorts between SMIJO009 and SMIJO010 and is no candidate.
        {"typed number inside the run",
         QStringList{"SMIJO000", "SMIJO001", "SMIJO002", "SMIJO003", "SMIJO004", "SMIJO005", "SMIJO006", "SMIJO007",
                     "SMIJO008", "SMIJO009", "SMIJO00A"},
         "SMIJO010"},
    };
    for (const auto& c : cases) {
        // The database persists from one case to the next, so each case empties KVPAT before
        // inserting its own charts.
        db().execDirect(QStringLiteral("DELETE FROM KVPAT"));
        insertCharts(c.taken);
        ChartNumberGenerator g(db());
        EXPECT_EQ(g.nameBased(QStringLiteral("Smith"), QStringLiteral("John")), std::optional<QString>(QString::fromLatin1(c.expected)))
            << c.label;
    }
}

TEST_P(ChartNumberGeneratorTest, NameSchemeSplitsAtTheFourDigitCounter)
{
    // With SMIJO000 through SMIJO999 all taken, the three-digit suffix is used up, and the
    // expected number keeps four base characters followed by a four-digit counter.
    insertCharts(numbered(QStringLiteral("SMIJO"), 0, 999, 3));
    ChartNumberGenerator g(db());
    EXPECT_EQ(g.nameBased(QStringLiteral("Smith"), QStringLiteral("John")), std::optional<QString>(QStringLiteral("SMIJ0000")));
    // The generator built before these inserts still sees them, so its next proposal passes over
    // SMIJ0000 and SMIJ0001.
    insertCharts({QStringLiteral("SMIJ0000"), QStringLiteral("SMIJ0001")});
    EXPECT_EQ(g.nameBased(QStringLiteral("Smith"), QStringLiteral("John")), std::optional<QString>(QStringLiteral("SMIJ0002")));
}

TEST_P(ChartNumberGeneratorTest, NameSchemeEndsWhenEverySuffixIsTaken)
{
    // Base LIJO0000 splits into the prefix LIJO0 and a three-digit suffix, so these thousand
    // charts fill every three-digit candidate.
    insertCharts(numbered(QStringLiteral("LIJO0"), 0, 999, 3));
    ChartNumberGenerator g(db());
    // "LIJO0000".."LIJO0999" are also the first thousand 4-digit candidates.
    EXPECT_EQ(g.nameBased(QStringLiteral("Li"), QStringLiteral("Jo")), std::optional<QString>(QStringLiteral("LIJO1000")));
    // Now LIJO1000 through LIJO9999 are taken as well, leaving no four-digit candidate, and the
    // expected answer is no number at all.
    insertCharts(numbered(QStringLiteral("LIJO"), 1000, 9999, 4));
    EXPECT_EQ(g.nameBased(QStringLiteral("Li"), QStringLiteral("Jo")), std::nullopt);
}

// The expected numbers are eight digits. Only charts made wholly of digits count toward the
// highest; when 99999999 is taken, the expected number is the first gap counting up from 00000001.
TEST_P(ChartNumberGeneratorTest, NumericSchemeFollowsTheHighestAllDigitNumber)
{
    const struct {
        const char* label;
        QStringList taken;
        const char* expected;
    } cases[] = {
        {"empty practice", {}, "00000001"},
        {"only name-based numbers", {"ABC00000", "SMIJO000", "ZZZZ0000"}, "00000001"},
        {"highest of the digits", {"00000003", "00000007", "SMIJO000"}, "00000008"},
        {"digit-led typed number passed over", {"00000007", "0000001A", "7-11", "SMIJO000"}, "00000008"},
        {"top number taken: back to the bottom", {"99999999"}, "00000001"},
        {"top number taken: first free from the bottom", {"00000001", "00000002", "00000004", "99999999"}, "00000003"},
        // "12" sorts above "00000013": one more is "00000013", which is taken.
        {"short typed number", {"00000013", "12"}, "00000014"},
    };
    for (const auto& c : cases) {
        db().execDirect(QStringLiteral("DELETE FROM KVPAT"));
        insertCharts(c.taken);
        ChartNumberGenerator g(db());
        EXPECT_EQ(g.numeric(), std::optional<QString>(QString::fromLatin1(c.expected))) << c.label;
    }
}

TM_ENGINE_TEST_SUITE(ChartNumberGeneratorTest);

} // namespace
