// The security windows, offscreen, bound to their logic over a practice's security tables.

#include "GuiApplication.h"
#include "SecurityFixture.h"

#include "LoginPasswordManagement.h"
#include "PermissionsEditor.h"
#include "SecuritySetup.h"
#include "TcpQuery.h"
#include "TformChangePassword.h"
#include "TformLoginPasswordManagement.h"
#include "TformPermissions.h"
#include "TformSecuritySetup.h"
#include "TformUser.h"
#include "UserEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace {

class SecurityWindowsTest : public SecurityTest
{
protected:
    static void SetUpTestSuite() { ensureGuiApplication(); }
    void SetUp() override
    {
        SecurityTest::SetUp();
        // When the base setup skipped the test, return before db() is touched.
        if (IsSkipped())
            return;
        Permissions::ensureDefaults(db(), false);
    }
    void loginAdmin()
    {
        // ADMIN is stored at access level 1 and logs in as lowercase "admin", so the tests also
        // rely on user codes matching without regard to case.
        addUser({QStringLiteral("ADMIN"), QStringLiteral("Admin123"), 1});
        ASSERT_EQ(login(QStringLiteral("admin"), QStringLiteral("Admin123")), LoginLogic::Outcome::Success);
    }
    void addGroup(const QString& name)
    {
        GroupRecord g{{}, name, {}};
        ASSERT_TRUE(SecuritySetup(session()).saveGroup(g));
    }
    static void type(TformUser& w, const QString& field, const QString& text) { w.field(field)->setText(text); }
    // Reads one user's stored KVSEC columns straight from the table, bypassing the editor: the
    // four secrets first, then Name at index 4. An empty list means no row for that code, which
    // the refusal loop uses to show nothing was written.
    QStringList row(const QString& code)
    {
        TcpQuery q(db());
        q.setSql(QStringLiteral("SELECT [Password], [Answer], [ePrescribing Password], [CM_Password], [Name] FROM KVSEC WHERE [Code] = ?"));
        q.addParam(code);
        q.open();
        QStringList out;
        if (!q.eof())
            for (int i = 0; i < 5; ++i)
                out << q.value(i).toString();
        return out;
    }
};

TEST_P(SecurityWindowsTest, UserWindowRefusesEachBadEntryInOrderThenSaves)
{
    loginAdmin();
    addGroup(QStringLiteral("Front Desk"));
    addGroup(QStringLiteral("Billing"));
    TformUser w(session(), {});
    saveShot(w, QStringLiteral("TformUser_new"));

    // Each case types its fields on top of everything typed so far, so the cases must stay in this
    // order: each one clears the previous refusal and reaches the next check.
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> fields;   // typed before the save, on top of the previous case
        QString message;
    };
    const QList<Case> cases = {
        {"blank login name", {}, UserEditor::BlankName},
        {"login name taken", {{QStringLiteral("edCode"), QStringLiteral("admin")}}, UserEditor::NameExists},
        {"reserved login name", {{QStringLiteral("edCode"), QStringLiteral("Users")}}, UserEditor::ReservedName},
        {"passwords differ",
         {{QStringLiteral("edCode"), QStringLiteral("CAROL")}, {QStringLiteral("edPassword"), QStringLiteral("Carol123")},
          {QStringLiteral("edPasswordConfirmation"), QStringLiteral("Carol124")}},
         UserEditor::PasswordMismatch},
        {"answers differ",
         {{QStringLiteral("edPasswordConfirmation"), QStringLiteral("Carol123")}, {QStringLiteral("edQuestion"), QStringLiteral("Town?")},
          {QStringLiteral("edAnswer"), QStringLiteral("Springfield")}},
         UserEditor::AnswerMismatch},
        {"e-prescribing password against its rule",
         {{QStringLiteral("edAnswerConfirmation"), QStringLiteral("Springfield")}, {QStringLiteral("edEPrescribingPassword"), QStringLiteral("short")}},
         UserEditor::EPrescribingInvalid},
        {"e-prescribing confirmation differs", {{QStringLiteral("edEPrescribingPassword"), QStringLiteral("erx12345")}},
         UserEditor::EPrescribingMismatch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [field, text] : c.fields)
            type(w, field, text);
        // The expected warning is primed before the click and verified after it, so a different
        // message or none fails the case.
        boxes.expectWarning(c.message);
        w.saveClicked();
        boxes.verify();
        EXPECT_NE(w.result(), QDialog::Accepted);
        // CAROL is the code typed from the fourth case on; no refusal may leave a row for it.
        EXPECT_TRUE(row(QStringLiteral("CAROL")).isEmpty());
    }

    // The last refusal came only from the missing e-prescribing confirmation, so typing it and a
    // display name clears every check.
    type(w, QStringLiteral("edEPrescribingConfirmation"), QStringLiteral("erx12345"));
    type(w, QStringLiteral("edName"), QStringLiteral("Carol Jones"));
    // Index 2 of the access-level combo is saved as level 3, so the combo's index runs one below
    // the stored level.
    w.accessLevel()->setCurrentIndex(2);
    for (int i = 0; i < w.groups()->count(); ++i)
        if (w.groups()->item(i)->text() == u"Billing")
            w.groups()->item(i)->setCheckState(Qt::Checked);
    w.saveClicked();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.savedCode(), QStringLiteral("CAROL"));
    // Loading by lowercase "carol" finds the record saved as CAROL.
    const std::optional<UserEntry> saved = UserEditor(session()).load(QStringLiteral("carol"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, QStringLiteral("Carol Jones"));
    EXPECT_EQ(saved->accessLevel, 3);
    // Billing was the second group saved and is expected back with id "2"; Front Desk stays
    // unchecked.
    EXPECT_EQ(saved->groupIds, QStringList{QStringLiteral("2")});
}

TEST_P(SecurityWindowsTest, StoredSecretsAreNeverReadBackIntoTheWindow)
{
    loginAdmin();
    UserEditor editor(session());
    // Each secret is set together with its "changed" flag where the entry has one, so the editor
    // stores answer, e-prescribing and CM passwords as well as the login password.
    UserEntry e = editor.newUser();
    e.code = QStringLiteral("CAROL");
    e.name = QStringLiteral("Carol");
    e.password = e.passwordConfirmation = QStringLiteral("Carol123");
    e.question = QStringLiteral("Town?");
    e.answerChanged = true;
    e.answer = e.answerConfirmation = QStringLiteral("Springfield");
    e.ePrescribingUsername = QStringLiteral("carol.erx");
    e.ePrescribingPasswordChanged = true;
    e.ePrescribingPassword = e.ePrescribingConfirmation = QStringLiteral("erx12345");
    e.cmUsername = QStringLiteral("carol.cm");
    e.cmPasswordChanged = true;
    e.cmPassword = QStringLiteral("claims-secret");
    ASSERT_TRUE(editor.save(e));
    // Holds the stored form of each secret, whatever the editor made of it, for the comparisons
    // below.
    const QStringList before = row(QStringLiteral("CAROL"));

    TformUser w(session(), QStringLiteral("carol"));
    saveShot(w, QStringLiteral("TformUser_edit"));
    // The Security Question fields start where the User fields do.
    w.show();
    // Positions only settle once the window is shown and its events processed.
    QApplication::processEvents();
    // mapTo(&w, QPoint()) gives a field's left edge in window coordinates, so the two groups of
    // fields must line up.
    EXPECT_EQ(w.field(QStringLiteral("edQuestion"))->mapTo(&w, QPoint()).x(), w.field(QStringLiteral("edCode"))->mapTo(&w, QPoint()).x());
    // Values that are not secret, such as the e-prescribing user name, are read back as usual.
    EXPECT_EQ(w.field(QStringLiteral("edEPrescribingUsername"))->text(), QStringLiteral("carol.erx"));
    const QStringList secrets = {QStringLiteral("Carol123"), QStringLiteral("Springfield"), QStringLiteral("erx12345"),
                                 QStringLiteral("claims-secret")};
    int secretFields = 0;
    for (QLineEdit* edit : w.findChildren<QLineEdit*>()) {
        // Every edit is searched for the plain secrets and for their stored forms; empty stored
        // values are skipped because any text contains an empty string.
        for (const QString& s : secrets + before.mid(0, 4))
            EXPECT_FALSE(!s.isEmpty() && edit->text().contains(s, Qt::CaseInsensitive)) << edit->objectName().toStdString();
        // A password-mode edit must open empty and show the stored hint as its placeholder
        // instead.
        if (edit->echoMode() == QLineEdit::Password) {
            ++secretFields;
            EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
            EXPECT_EQ(edit->placeholderText(), TformUser::storedHint()) << edit->objectName().toStdString();
        }
    }
    // Seven password-mode edits are expected; adding a secret field to the window changes this
    // count.
    EXPECT_EQ(secretFields, 7);

    // Saved without typing a secret: every stored secret stays as it was.
    type(w, QStringLiteral("edName"), QStringLiteral("Carol Smith"));
    w.saveClicked();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    const QStringList after = row(QStringLiteral("CAROL"));
    EXPECT_EQ(after.mid(0, 4), before.mid(0, 4));
    EXPECT_EQ(after.value(4), QStringLiteral("Carol Smith"));
}

TEST_P(SecurityWindowsTest, SecuritySetupKeepsALevelOneUserAndDeletesAfterAsking)
{
    // CLERK at level 4 remains once the admin is deleted, so the users table never empties but can
    // hold no level-1 user.
    addUser({QStringLiteral("CLERK"), QStringLiteral("clerk1"), 4});
    addUser({QStringLiteral("ADMIN"), QStringLiteral("Admin123"), 1});
    ASSERT_EQ(login(QStringLiteral("admin"), QStringLiteral("Admin123")), LoginLogic::Outcome::Success);
    addGroup(QStringLiteral("Front Desk"));
    TformSecuritySetup w(session());
    w.show();
    saveShot(w, QStringLiteral("TformSecuritySetup"));
    ASSERT_EQ(w.usersGrid()->rowCount(), 2);
    EXPECT_EQ(w.groupsGrid()->rowCount(), 1);
    // Name takes the grid's spare width, not the one-letter Inactive column.
    EXPECT_GT(w.usersGrid()->columnWidth(1), w.usersGrid()->columnWidth(3));

    // The admin deletes herself: asked first, then the closing is refused for want of level 1.
    const int adminRow = w.usersGrid()->item(0, 0)->text() == u"ADMIN" ? 0 : 1;
    w.usersGrid()->setCurrentCell(adminRow, 0);
    boxes.expectAsk(SecuritySetup::DeleteUserQuestion, MessageBoxes::No);
    w.deleteClicked();
    // Answering No leaves both rows; only the Yes below deletes.
    EXPECT_EQ(w.usersGrid()->rowCount(), 2);
    boxes.expectAsk(SecuritySetup::DeleteUserQuestion, MessageBoxes::Yes);
    w.deleteClicked();
    EXPECT_EQ(w.usersGrid()->rowCount(), 1);
    boxes.expectWarning(SecuritySetup::NeedLevelOne);
    // With only CLERK left, closing is refused and the window stays open.
    w.accept();
    EXPECT_TRUE(w.isVisible());

    // BOSS goes into the tables directly, not through the window; the next accept is expected to
    // find a level-1 user, ask for a new login and close as Accepted.
    addUser({QStringLiteral("BOSS"), QStringLiteral("Boss1234"), 1});
    boxes.expectInform(SecuritySetup::RelogIn);
    w.accept();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_P(SecurityWindowsTest, PermissionsWindowEditsOneFlagAndRestoresTheDefaults)
{
    loginAdmin();
    PermissionsEditor logic(session());
    ASSERT_TRUE(logic.open());
    TformPermissions w(logic);
    saveShot(w, QStringLiteral("TformPermissions"));
    // One grid row for each default permission.
    EXPECT_EQ(w.grid()->rowCount(), Permissions::defaults().size());
    // rowOf turns a permission number into its grid row; a negative row means it is not listed.
    const int row = w.rowOf(16);
    ASSERT_GE(row, 0);
    EXPECT_EQ(w.grid()->item(row, 1)->text(), QStringLiteral("Delete Transaction"));
    // Column 1 holds the name and level n sits in column n + 1, so column 6 is level 5.
    QTableWidgetItem* level5 = w.grid()->item(row, 6);
    EXPECT_EQ(level5->checkState(), Qt::Unchecked);
    level5->setCheckState(Qt::Checked);
    // Ticking the box stores the flag at once: the vector read from the database changes without
    // any save.
    EXPECT_TRUE(Permissions::loadVector(db(), 5)[16]);
    EXPECT_FALSE(Permissions::loadVector(db(), 5)[42]) << "one flag, not its neighbours";

    boxes.expectAsk(PermissionsEditor::ResetQuestion, MessageBoxes::No);
    w.resetClicked();
    // No leaves the ticked flag stored.
    EXPECT_TRUE(Permissions::loadVector(db(), 5)[16]);
    boxes.expectAsk(PermissionsEditor::ResetQuestion, MessageBoxes::Yes);
    w.resetClicked();
    // Yes writes the defaults back, where level 5 lacks this permission, and the grid row shows it
    // unticked again.
    EXPECT_FALSE(Permissions::loadVector(db(), 5)[16]);
    EXPECT_EQ(w.grid()->item(w.rowOf(16), 6)->checkState(), Qt::Unchecked);

    boxes.expectInform(PermissionsEditor::RelogIn);
    w.accept();
}

TEST_P(SecurityWindowsTest, PasswordManagementWindowChecksItsValuesAndShowsWhatWasSaved)
{
    loginAdmin();
    LoginPasswordManagement logic(session());
    TformLoginPasswordManagement w(logic);
    saveShot(w, QStringLiteral("TformLoginPasswordManagement"));
    // The Lockout spin boxes start where the Passwords ones do.
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(w.spin(QStringLiteral("edMaxAttempts"))->mapTo(&w, QPoint()).x(), w.spin(QStringLiteral("edRenewalInterval"))->mapTo(&w, QPoint()).x());
    // 75 is the maximum length shown before any rules are saved.
    EXPECT_EQ(w.spin(QStringLiteral("edMaxCharacters"))->value(), 75);

    w.spin(QStringLiteral("edMinCharacters"))->setValue(1);
    w.alphanumeric()->setChecked(true);
    boxes.expectWarning(LoginPasswordManagement::AlphanumericMinimum);
    w.saveClicked();
    EXPECT_NE(w.result(), QDialog::Accepted);
    // Nothing was written: the stored rules still equal a default-constructed PasswordRules.
    EXPECT_EQ(PasswordRules::load(db()), PasswordRules{});

    w.spin(QStringLiteral("edMinCharacters"))->setValue(6);
    w.spin(QStringLiteral("edMaxCharacters"))->setValue(0);
    w.spin(QStringLiteral("edMaxAttempts"))->setValue(3);
    w.spin(QStringLiteral("edDisablePeriod"))->setValue(10);
    // A zero maximum is not refused: the save goes on with a message, the spin box is set back to
    // 75, and 75 is what gets stored.
    boxes.expectInform(LoginPasswordManagement::MaxZero);
    w.saveClicked();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(w.spin(QStringLiteral("edMaxCharacters"))->value(), 75);
    const PasswordRules saved = PasswordRules::load(db());
    EXPECT_EQ(saved.minCharacters, 6);
    EXPECT_EQ(saved.maxCharacters, 75);
    EXPECT_TRUE(saved.alphanumeric);
    EXPECT_EQ(saved.maxAttempts, 3);

    boxes.expectAsk(LoginPasswordManagement::RestoreQuestion, MessageBoxes::Yes);
    // Restore with Yes resets the fields on screen; the stored rules are not checked after it.
    w.restoreClicked();
    EXPECT_EQ(w.spin(QStringLiteral("edMinCharacters"))->value(), 0);
    EXPECT_FALSE(w.alphanumeric()->isChecked());
}

TEST_P(SecurityWindowsTest, ChangeMyPasswordNeedsTheOldOneAndTheRules)
{
    loginAdmin();
    LoginLogic logic(session());
    TformChangePassword w(logic, session().userCode());
    saveShot(w, QStringLiteral("TformChangePassword"));
    w.oldPassword()->setText(QStringLiteral("wrong"));
    w.newPassword()->setText(QStringLiteral("Fresh123"));
    w.confirmation()->setText(QStringLiteral("Fresh123"));
    // The wrong old password is refused even though the new password and confirmation agree.
    boxes.expectWarning(LoginLogic::InvalidPassword);
    w.okClicked();
    EXPECT_NE(w.result(), QDialog::Accepted);

    w.oldPassword()->setText(QStringLiteral("Admin123"));
    w.confirmation()->setText(QStringLiteral("Fresh124"));
    // With the right old password, a differing confirmation is the next refusal.
    boxes.expectWarning(LoginLogic::ConfirmationMismatch);
    w.okClicked();

    w.confirmation()->setText(QStringLiteral("Fresh123"));
    boxes.expectInform(LoginLogic::PasswordChanged);
    w.okClicked();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Logging out and back in with the new password shows it was stored, not only accepted by the
    // window.
    session().logout();
    EXPECT_EQ(login(QStringLiteral("admin"), QStringLiteral("Fresh123")), LoginLogic::Outcome::Success);
}

TM_ENGINE_TEST_SUITE(SecurityWindowsTest);

} // namespace
