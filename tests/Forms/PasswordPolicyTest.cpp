/*
 * Checks PasswordPolicy and PasswordRules against ALICE's password history in KVPSW. addHistory
 * writes history rows straight into the table, dated relative to the fixture clock. Each case then
 * builds a PasswordPolicy with its own rules. It checks the verdict from validate or the answer
 * from checkReuse, with any warning scripted before the call.
 */
#include "Dates.h"
#include "PasswordPolicy.h"
#include "SecurityFixture.h"
#include "TcpTable.h"

#include <gtest/gtest.h>

namespace {

class PasswordPolicyTest : public SecurityTest
{
protected:
    // A history entry of ALICE: password, date used, active.
    void addHistory(const QString& password, QDate used, bool active)
    {
        // Both the exact and the upper-cased hash are stored, which lets the policy match a
        // password typed in any case.
        const PasswordHashes h = PasswordHasher(PasswordHasher::minimal()).hashes(password);
        TcpTable t(db());
        t.setTableName(QStringLiteral("KVPSW"));
        t.open();
        t.append();
        t[QStringLiteral("User")].setValue(QStringLiteral("ALICE"));
        t[QStringLiteral("Password")].setValue(h.exact);
        t[QStringLiteral("Password Upper")].setValue(h.upper);
        t[QStringLiteral("Date Used")].setValue(used);
        t[QStringLiteral("Active")].setValue(active);
        t.post();
    }
    QDate daysAgo(int days) { return clock.today().addDays(-days); }
};

TEST_P(PasswordPolicyTest, ValidationAnswersGoodOrBadWithTheFirstFailedRule)
{
    addHistory(QStringLiteral("Former11"), daysAgo(200), false);
    addHistory(QStringLiteral("Current1"), daysAgo(31), true);

    struct Case {
        PasswordRules rules;
        QString password;
        QString message;   // empty: GOOD
        QString logNote = {};
    };
    // With a minimum of 6, five characters fail and six pass; with a maximum of 8, nine characters
    // fail. A maximum of 0 sets no upper limit, so 80 characters pass. The alphanumeric rule needs
    // letters and digits together.
    const Case cases[] = {
        {{}, QStringLiteral("x"), {}},
        {{.minCharacters = 6}, QStringLiteral("abc12"), PasswordPolicy::minimumMessage(6)},
        {{.minCharacters = 6}, QStringLiteral("abc123"), {}},
        {{.maxCharacters = 8}, QStringLiteral("abcdef123"), PasswordPolicy::maximumMessage(8)},
        {{.maxCharacters = 0}, QString(80, u'a'), {}},
        {{.alphanumeric = true}, QStringLiteral("abcdef"), PasswordPolicy::AlphanumericMessage},
        {{.alphanumeric = true}, QStringLiteral("123456"), PasswordPolicy::AlphanumericMessage},
        {{.alphanumeric = true}, QStringLiteral("abc123"), {}},
        // Found in the history but not the current password, in any case.
        {{}, QStringLiteral("Former11"), PasswordPolicy::NotActiveMessage, PasswordPolicy::NotActiveLogNote},
        {{}, QStringLiteral("FORMER11"), PasswordPolicy::NotActiveMessage, PasswordPolicy::NotActiveLogNote},
        // The current password is 31 days old.
        {{.renewalInterval = 31}, QStringLiteral("current1"), {}},
        {{.renewalInterval = 30}, QStringLiteral("current1"), PasswordPolicy::ExpiredMessage},
        {{.renewalInterval = 30}, QStringLiteral("Brandnew1"), {}},
    };
    // Each case gets a fresh policy. A BAD verdict must carry the warning it showed, and only the
    // former-password case carries a log note.
    for (const Case& c : cases) {
        if (!c.message.isEmpty())
            boxes.expectWarning(c.message);
        PasswordPolicy policy(db(), clock, boxes, c.rules);
        const PasswordVerdict v = policy.validate(QStringLiteral("ALICE"), c.password);
        EXPECT_EQ(v.text(), c.message.isEmpty() ? QStringLiteral("GOOD") : QStringLiteral("BAD")) << c.password.toStdString();
        EXPECT_EQ(v.message, c.message) << c.password.toStdString();
        EXPECT_EQ(v.logNote, c.logNote) << c.password.toStdString();
    }
}

TEST_P(PasswordPolicyTest, PasswordDatedNeverExpiresIsNotRenewed)
{
    // This entry is far older than the 30-day interval, yet validate finds it good. Its history
    // date exempts the password from renewal.
    addHistory(QStringLiteral("Ancient1"), parseMdy(u"01/01/1976").value(), true);
    PasswordPolicy policy(db(), clock, boxes, {.renewalInterval = 30});
    EXPECT_TRUE(policy.validate(QStringLiteral("ALICE"), QStringLiteral("Ancient1")).good);
}

TEST_P(PasswordPolicyTest, ReuseIsRefusedOnlyWithinThePeriod)
{
    // Dates 89 and 90 days back straddle the 90-day period; the current password is dated today.
    addHistory(QStringLiteral("Recent11"), daysAgo(89), false);
    addHistory(QStringLiteral("Older111"), daysAgo(90), false);
    addHistory(QStringLiteral("Sentinel1"), parseMdy(u"10/05/1976").value(), false);
    addHistory(QStringLiteral("Current1"), daysAgo(0), true);

    struct Case {
        int period;
        QString password;
        bool allowed;
    };
    // An 89-day-old password is refused in any case, while a 90-day-old one is allowed, so the
    // period stops short of its last day. The current password counts as reuse, and a period of 0
    // turns the check off.
    const Case cases[] = {
        {90, QStringLiteral("recent11"), false},
        {90, QStringLiteral("Current1"), false},
        {90, QStringLiteral("Older111"), true},
        {90, QStringLiteral("Sentinel1"), true},
        {90, QStringLiteral("Unused11"), true},
        {0, QStringLiteral("Recent11"), true},
    };
    for (const Case& c : cases) {
        if (!c.allowed)
            boxes.expectWarning(PasswordPolicy::ReuseMessage);
        PasswordPolicy policy(db(), clock, boxes, {.reusePeriod = c.period});
        EXPECT_EQ(policy.checkReuse(QStringLiteral("ALICE"), c.password), c.allowed) << c.password.toStdString();
    }
}

TEST_P(PasswordPolicyTest, RulesReadTheirDefaultsUntilSaved)
{
    // With no rules saved, load returns the default-constructed rules.
    EXPECT_EQ(PasswordRules::load(db()), PasswordRules{});
    const PasswordRules custom{.renewalInterval = 30, .reusePeriod = 60, .minCharacters = 8, .maxCharacters = 20,
                               .alphanumeric = true, .maxAttempts = 3, .disablePeriod = 10};
    custom.save(db());
    // Saving the same rules a second time must still load back exactly these values.
    custom.save(db());
    EXPECT_EQ(PasswordRules::load(db()), custom);
}

TM_ENGINE_TEST_SUITE(PasswordPolicyTest);

} // namespace
