/*
 * Tests UserEditor's saving of users. SetUp logs in a level-1 ADMIN, so KVSEC starts with exactly
 * one row. complete() builds an entry that would save, and each test changes it or saves it as it
 * is. The tests check the validation warnings, what is stored in KVSEC and the password history
 * table, the credentials a login unseals, the refusal of a former password, and the permission
 * needed to edit users.
 */
#include "SecurityFixture.h"
#include "TcpQuery.h"
#include "UserEditor.h"

#include <gtest/gtest.h>

namespace {

class UserEditorTest : public SecurityTest
{
protected:
    void SetUp() override
    {
        SecurityTest::SetUp();
        if (IsSkipped())
            return;
        Permissions::ensureDefaults(db(), false);
        // ADMIN is the only user before each test, which is why users() is expected to stay at 1
        // after a refused save.
        addUser({QStringLiteral("ADMIN"), QStringLiteral("Admin123"), 1});
        ASSERT_EQ(login(QStringLiteral("admin"), QStringLiteral("Admin123")), LoginLogic::Outcome::Success);
    }
    // The entry passes every check, so a case below fails only for the one change it makes.
    UserEntry complete()
    {
        UserEntry e = UserEditor(session()).newUser();
        e.code = QStringLiteral("Carol");
        e.name = QStringLiteral("Carol Smith");
        e.accessLevel = 3;
        e.password = e.passwordConfirmation = QStringLiteral("Carol123");
        return e;
    }
    int users() { return int(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVSEC")).toInt()); }
};

TEST_P(UserEditorTest, EachBadEntryIsRefusedWithItsMessageAndNothingIsWritten)
{
    // With a minimum of 6 characters, "Car1" fails with the message for 6.
    setRules({.minCharacters = 6});
    struct Case {
        const char* what;
        std::function<void(UserEntry&)> change;
        QString message;
    };
    // "admin" clashes with "ADMIN" whatever the case, and "hl7user" and "Users" are reserved.
    // "carol123" differs from "Carol123" only in case, yet is a mismatch. The e-prescribing cases
    // set the changed flag, because otherwise their fields would not be checked.
    const Case cases[] = {
        {"blank name", [](UserEntry& e) { e.code = QStringLiteral("  "); }, UserEditor::BlankName},
        {"existing name", [](UserEntry& e) { e.code = QStringLiteral("admin"); }, UserEditor::NameExists},
        {"reserved name", [](UserEntry& e) { e.code = QStringLiteral("hl7user"); }, UserEditor::ReservedName},
        {"reserved name", [](UserEntry& e) { e.code = QStringLiteral("Users"); }, UserEditor::ReservedName},
        {"password confirmation", [](UserEntry& e) { e.passwordConfirmation = QStringLiteral("carol123"); },
         UserEditor::PasswordMismatch},
        {"answer confirmation",
         [](UserEntry& e) {
             e.question = QStringLiteral("Town?");
             e.answerChanged = true;
             e.answer = QStringLiteral("Springfield");
             e.answerConfirmation = QStringLiteral("Shelbyville");
         },
         UserEditor::AnswerMismatch},
        {"e-prescribing rule",
         [](UserEntry& e) {
             e.ePrescribingPasswordChanged = true;
             e.ePrescribingPassword = e.ePrescribingConfirmation = QStringLiteral("short");
         },
         UserEditor::EPrescribingInvalid},
        {"e-prescribing confirmation",
         [](UserEntry& e) {
             e.ePrescribingPasswordChanged = true;
             e.ePrescribingPassword = QStringLiteral("erx12345");
             e.ePrescribingConfirmation = QStringLiteral("erx12346");
         },
         UserEditor::EPrescribingMismatch},
        {"access level", [](UserEntry& e) { e.accessLevel = 0; }, UserEditor::BadAccessLevel},
        {"password rules", [](UserEntry& e) { e.password = e.passwordConfirmation = QStringLiteral("Car1"); },
         PasswordPolicy::minimumMessage(6)},
    };
    for (const Case& c : cases) {
        // A fresh entry per case, with its warning scripted before the save shows it.
        UserEntry e = complete();
        c.change(e);
        boxes.expectWarning(c.message);
        EXPECT_FALSE(UserEditor(session()).save(e)) << c.what;
        EXPECT_EQ(users(), 1) << c.what;
    }
}

TEST_P(UserEditorTest, SavedUserKeepsHashesSealedServicePasswordsAndGroups)
{
    UserEntry e = complete();
    e.question = QStringLiteral("Town?");
    e.answerChanged = true;
    e.answer = e.answerConfirmation = QStringLiteral("Springfield");
    e.ePrescribingUsername = QStringLiteral("carol.erx");
    e.ePrescribingPasswordChanged = true;
    e.ePrescribingPassword = e.ePrescribingConfirmation = QStringLiteral("erx12345");
    e.cmPasswordChanged = true;
    e.cmPassword = QStringLiteral("claims-secret");
    // The duplicate "1" is stored once, as the load below shows.
    e.groupIds = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("1")};
    UserEditor editor(session());
    ASSERT_TRUE(editor.save(e));

    TcpQuery q(db());
    q.setSql(QStringLiteral("SELECT [Password], [Answer], [ePrescribing Password], [CM_Password] FROM KVSEC WHERE [Code] = ?"));
    q.addParam(QStringLiteral("Carol"));
    q.open();
    ASSERT_FALSE(q.eof());
    // The password and the answer are stored as argon2id hashes.
    EXPECT_TRUE(q.value(0).toString().startsWith(QStringLiteral("$argon2id$")));
    EXPECT_TRUE(q.value(1).toString().startsWith(QStringLiteral("$argon2id$")));
    // The service passwords are sealed with the key the fixture gives every session, so opening
    // them with testSecrets() gives the plain text back.
    EXPECT_FALSE(q.value(2).toString().contains(QStringLiteral("erx12345")));
    EXPECT_EQ(testSecrets().open(q.value(2).toString()), QStringLiteral("erx12345"));
    EXPECT_EQ(testSecrets().open(q.value(3).toString()), QStringLiteral("claims-secret"));

    // The lookup by "CAROL" finds "Carol", and a loaded entry carries no password text.
    const std::optional<UserEntry> loaded = editor.load(QStringLiteral("CAROL"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->groupIds, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_TRUE(loaded->password.isEmpty());

    // Edited: the password and groups change, the service passwords stay.
    UserEntry edit = *loaded;
    // An edit sets passwordChanged to replace the password; a new entry is saved without it.
    edit.passwordChanged = true;
    edit.password = edit.passwordConfirmation = QStringLiteral("Carol456");
    edit.groupIds = {QStringLiteral("3")};
    ASSERT_TRUE(editor.save(edit));
    EXPECT_EQ(editor.load(QStringLiteral("carol"))->groupIds, QStringList{QStringLiteral("3")});
    // The history keeps the first and the new password for Carol, and only the new one is active.
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVPSW WHERE [User] = ?"), {QStringLiteral("Carol")}).toInt(), 2);
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVPSW WHERE [User] = ? AND [Active] = ?"),
                               {QStringLiteral("Carol"), Value(true)}).toInt(), 1);

    // Carol logs in and the e-prescribing credentials come with her.
    session().logout();
    // "carol456" logs in for "Carol456"; the two differ only in the case of ASCII letters.
    ASSERT_EQ(login(QStringLiteral("carol"), QStringLiteral("carol456")), LoginLogic::Outcome::Success);
    // Logging in unseals the user's e-prescribing credentials into the session.
    EXPECT_EQ(session().ePrescribing().username, QStringLiteral("carol.erx"));
    EXPECT_EQ(session().ePrescribing().password, QStringLiteral("erx12345"));

    // A former password is refused when set again.
    UserEntry again = *editor.load(QStringLiteral("carol"));
    again.passwordChanged = true;
    // "CAROL123" differs from Carol's first password only in case, and is still refused below.
    again.password = again.passwordConfirmation = QStringLiteral("CAROL123");
    session().logout();
    // The save is made as ADMIN, since editing users needs the permission that the next test shows
    // level 2 lacks.
    ASSERT_EQ(login(QStringLiteral("admin"), QStringLiteral("Admin123")), LoginLogic::Outcome::Success);
    boxes.expectWarning(PasswordPolicy::NotActiveMessage);
    EXPECT_FALSE(editor.save(again));
}

TEST_P(UserEditorTest, EditingUsersNeedsTheSecurityEditPermission)
{
    // LEAD at level 2 lacks the security edit permission.
    addUser({QStringLiteral("LEAD"), QStringLiteral("Lead1234"), 2});
    session().logout();
    ASSERT_EQ(login(QStringLiteral("lead"), QStringLiteral("Lead1234")), LoginLogic::Outcome::Success);
    UserEntry e = complete();
    // The warning box is answered with button 1, which refuses.
    boxes.expectChoose(SecuritySession::WarningText, 1, SecuritySession::WarningTitle);
    EXPECT_FALSE(UserEditor(session()).save(e));
    // Only ADMIN and LEAD remain; nothing was added.
    EXPECT_EQ(users(), 2);
}

// Instantiates the parameterized suite, so each TEST_P runs per engine.
TM_ENGINE_TEST_SUITE(UserEditorTest);

} // namespace
