/*
 * Tests the security setup logic without windows: closing the setup, deleting users and groups,
 * group naming, password rule validation, and the permissions grid. Each test writes the default
 * permissions first, and most log in a level-1 ADMIN. Every message box is scripted before the
 * call that shows it. Results are checked through the objects and through COUNT queries on the
 * tables.
 */
#include "LoginPasswordManagement.h"
#include "PermissionsEditor.h"
#include "SecurityFixture.h"
#include "SecuritySetup.h"
#include "TcpQuery.h"
#include "UserEditor.h"

#include <gtest/gtest.h>

namespace {

class SecuritySetupTest : public SecurityTest
{
protected:
    void SetUp() override
    {
        SecurityTest::SetUp();
        if (IsSkipped())
            return;
        Permissions::ensureDefaults(db(), false);
    }
    void loginAdmin()
    {
        // ASSERT_EQ inside a void helper returns only from the helper when it fails, so the
        // calling test runs on.
        addUser({QStringLiteral("ADMIN"), QStringLiteral("Admin123"), 1});
        ASSERT_EQ(login(QStringLiteral("admin"), QStringLiteral("Admin123")), LoginLogic::Outcome::Success);
    }
    std::int64_t count(const QString& sql, const QList<Value>& params = {})
    {
        // Parameters bind to the ? marks in order; the scalar result is read as an integer.
        return TcpQuery::scalar(db(), sql, params).toInt();
    }
};

TEST_P(SecuritySetupTest, ClosingNeedsALevelOneUserOnceThereAreUsers)
{
    // No users exist yet, so the session runs with security off.
    SecuritySetup setup(session());
    boxes.expectInform(SecuritySetup::RelogIn);
    EXPECT_TRUE(setup.close()) << "no users: security stays off";

    addUser({QStringLiteral("CLERK"), QStringLiteral("clerk1"), 4});
    // Once a user exists but none is at level 1, closing warns and is refused.
    boxes.expectWarning(SecuritySetup::NeedLevelOne);
    EXPECT_FALSE(setup.close());

    addUser({QStringLiteral("ADMIN"), QStringLiteral("Admin123"), 1});
    boxes.expectInform(SecuritySetup::RelogIn);
    // With a level-1 user present, closing succeeds and asks for a new login.
    EXPECT_TRUE(setup.close());
}

TEST_P(SecuritySetupTest, DeletingAUserAsksAndTakesItsHistoryAndGroups)
{
    loginAdmin();
    UserEditor editor(session());
    UserEntry e = editor.newUser();
    e.code = QStringLiteral("TEMP");
    e.password = e.passwordConfirmation = QStringLiteral("Temp1234");
    e.groupIds = {QStringLiteral("1")};
    ASSERT_TRUE(editor.save(e));

    SecuritySetup setup(session());
    // Answering No keeps both ADMIN and TEMP.
    boxes.expectAsk(SecuritySetup::DeleteUserQuestion, MessageBoxes::No);
    EXPECT_FALSE(setup.deleteUser(QStringLiteral("TEMP")));
    EXPECT_EQ(setup.users().size(), 2);

    boxes.expectAsk(SecuritySetup::DeleteUserQuestion, MessageBoxes::Yes);
    EXPECT_TRUE(setup.deleteUser(QStringLiteral("TEMP")));
    EXPECT_EQ(setup.users().size(), 1);
    // Deleting TEMP also removes its rows in KVPSW and in KVGID. ADMIN, added without groups, had
    // none in KVGID, so that table ends up empty.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVPSW WHERE [User] = ?"), {QStringLiteral("TEMP")}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM KVGID")), 0);
}

TEST_P(SecuritySetupTest, GroupsGetNumbersUniqueNamesAndLoseMembersWithTheGroup)
{
    loginAdmin();
    SecuritySetup setup(session());
    // An empty id marks a new group; saveGroup writes the given id back into the record.
    GroupRecord front{{}, QStringLiteral("Front Desk"), QStringLiteral("Reception")};
    GroupRecord billing{{}, QStringLiteral("Billing"), {}};
    ASSERT_TRUE(setup.saveGroup(front));
    ASSERT_TRUE(setup.saveGroup(billing));
    // New groups are numbered from 1, in the order they are saved.
    EXPECT_EQ(front.id, QStringLiteral("1"));
    EXPECT_EQ(billing.id, QStringLiteral("2"));

    // Names are compared without regard to case, so "front desk" clashes with "Front Desk".
    GroupRecord copy{{}, QStringLiteral("front desk"), {}};
    boxes.expectWarning(SecuritySetup::GroupExists);
    EXPECT_FALSE(setup.saveGroup(copy));
    // A name of only spaces counts as blank.
    GroupRecord blank{{}, QStringLiteral(" "), {}};
    boxes.expectWarning(SecuritySetup::BlankGroupName);
    EXPECT_FALSE(setup.saveGroup(blank));
    billing.name = QStringLiteral("Billing Office");
    // billing keeps its id, so this save renames the group instead of adding one, and the count
    // stays 2.
    EXPECT_TRUE(setup.saveGroup(billing));
    EXPECT_EQ(setup.groups().size(), 2);

    UserEditor editor(session());
    UserEntry admin = *editor.load(QStringLiteral("ADMIN"));
    admin.groupIds = {front.id, billing.id};
    ASSERT_TRUE(editor.save(admin));
    boxes.expectAsk(SecuritySetup::DeleteGroupQuestion, MessageBoxes::Yes);
    // Deleting a group also removes it from its members, leaving ADMIN in billing only.
    EXPECT_TRUE(setup.deleteGroup(front.id));
    EXPECT_EQ(editor.load(QStringLiteral("ADMIN"))->groupIds, QStringList{billing.id});
}

TEST_P(SecuritySetupTest, PasswordManagementChecksItsValuesInOrder)
{
    loginAdmin();
    LoginPasswordManagement window(session());
    ASSERT_TRUE(window.open());
    struct Case {
        PasswordRules rules;
        QStringList warnings;   // the first is an inform when `saved`
        bool saved;
    };
    // The cases run in order against the same window, and each trips one check. For example, 76
    // characters exceeds the maximum, and min 10 equal to max 10 is refused. Alphanumeric with a
    // minimum of 1 is refused, while minimum 2 with alphanumeric passes with no box. Only
    // maxCharacters 0 saves with a box, shown as an inform.
    const Case cases[] = {
        {{.maxCharacters = 0}, {LoginPasswordManagement::MaxZero}, true},
        {{.maxCharacters = 76}, {LoginPasswordManagement::MaxTooLarge}, false},
        {{.minCharacters = 75, .maxCharacters = 75}, {LoginPasswordManagement::MinTooLarge}, false},
        {{.minCharacters = 10, .maxCharacters = 10}, {LoginPasswordManagement::MinNotBelowMax}, false},
        {{.minCharacters = 1, .alphanumeric = true}, {LoginPasswordManagement::AlphanumericMinimum}, false},
        {{.minCharacters = 2, .alphanumeric = true, .maxAttempts = 3, .disablePeriod = 10}, {}, true},
        {{.reusePeriod = -1}, {LoginPasswordManagement::Negative}, false},
    };
    for (const Case& c : cases) {
        // Saved cases script informs and refused cases script warnings, before save() shows them.
        for (const QString& text : c.warnings) {
            if (c.saved)
                boxes.expectInform(text);
            else
                boxes.expectWarning(text);
        }
        PasswordRules rules = c.rules;
        // save() takes the rules by non-const reference, so it may adjust the copy; load() is
        // compared against that copy.
        EXPECT_EQ(window.save(rules), c.saved);
        if (c.saved) {
            EXPECT_EQ(window.load(), rules);
        }
    }
    // The last saved case set maxAttempts to 3; the negative reusePeriod case after it was
    // refused, so 3 remains.
    EXPECT_EQ(window.load().maxAttempts, 3) << "refused values were not saved";

    PasswordRules rules = window.load();
    boxes.expectAsk(LoginPasswordManagement::RestoreQuestion, MessageBoxes::Yes);
    // Answering Yes resets the rules to a default-constructed PasswordRules.
    EXPECT_TRUE(window.restoreDefaults(rules));
    EXPECT_EQ(rules, PasswordRules{});
}

TEST_P(SecuritySetupTest, PermissionsWindowEditsFlagsAndResetsThem)
{
    loginAdmin();
    PermissionsEditor window(session());
    ASSERT_TRUE(window.open());
    // The grid has one row per default permission, starting with item 0.
    EXPECT_EQ(window.rows().size(), Permissions::defaults().size());
    EXPECT_EQ(window.rows().first().item, 0);
    // The change is written at once: the vector loaded for level 5 shows item 16 allowed.
    window.setAllowed(16, 5, true);
    EXPECT_TRUE(Permissions::loadVector(db(), 5)[16]);
    window.resetDefaults();
    // Resetting puts back the default, under which level 5 lacks item 16.
    EXPECT_FALSE(Permissions::loadVector(db(), 5)[16]);
    // Closing informs that users must log in again.
    boxes.expectInform(PermissionsEditor::RelogIn);
    window.close();
}

TM_ENGINE_TEST_SUITE(SecuritySetupTest);

} // namespace
