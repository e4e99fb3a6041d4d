/*
 * Implements the user window's load, check and save steps over the KVSEC user table, the KVGID
 * group memberships and, through PasswordPolicy, the KVPSW password history. load copies a user
 * row and its group ids into a UserEntry and leaves every secret field empty. save asks for the
 * edit permission, runs check, and hashes outside the transaction. It then rewrites the user row,
 * follows a rename into the history and membership tables, replaces the memberships, and commits
 * once at the end. After a successful save the entry counts as existing and unchanged, with its
 * typed secrets cleared.
 */
#include "UserEditor.h"

#include "PermissionItems.h"
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PasswordPolicy.h"
#include "SecuritySession.h"
#include "SecurityUser.h"
#include "TcpQuery.h"
#include "TcpTable.h"

using namespace Qt::StringLiterals;

const QString UserEditor::BlankName = u"Login Name cannot be blank"_s;
const QString UserEditor::NameExists = u"Cannot save. This Login Name already exists"_s;
const QString UserEditor::ReservedName = u"The Login Name is a reserved value. Please change it and try again."_s;
const QString UserEditor::PasswordMismatch = u"The confirmation password is not the same as the password.  Cannot save."_s;
const QString UserEditor::AnswerMismatch = u"The confirmation is not the same as the security question answer.  Cannot save."_s;
const QString UserEditor::EPrescribingInvalid = u"The e-Prescribing password is not valid."_s;
const QString UserEditor::EPrescribingMismatch =
    u"The e-Prescribing confirmation password is not the same as the e-Prescribing password.  Cannot save."_s;
const QString UserEditor::BadAccessLevel = u"The Access Level must be from 1 to 5."_s;

namespace {
}

UserEditor::UserEditor(SecuritySession& session)
    : m_session(session)
{
}

bool UserEditor::mayEdit()
{
    return m_session.checkPermission(PermissionItems::SecurityEdit, true);
}

bool UserEditor::isReservedName(const QString& code)
{
    // The database's own users and groups.
    static const QStringList reserved = {u"ADSSYS"_s, u"STARTUP"_s, u"SECURE"_s, u"USER"_s,
                                         u"USERS"_s, u"KESTRELCO"_s, u"SECURITY"_s, u"HL7USER"_s};
    // The name is trimmed and upper-cased before comparing, so " users " matches a reserved entry.
    return reserved.contains(code.trimmed().toUpper());
}

bool UserEditor::validEPrescribingPassword(const QString& password)
{
    if (password.isEmpty())
        return true;
    // "abc123" passes; "abcdefg" fails for lack of a digit; "abc 123" fails for the blank; "ab12"
    // fails for its length.
    if (password.size() < 6 || password.size() > 12)
        return false;
    bool letter = false, digit = false;
    for (const QChar c : password) {
        if (c.isSpace())
            return false;
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
    }
    return letter && digit;
}

UserEntry UserEditor::newUser() const
{
    UserEntry e;
    // A new user must set a password, so check compares it with its confirmation and runs the
    // password policy on it.
    e.passwordChanged = true;
    return e;
}

std::optional<UserEntry> UserEditor::load(const QString& code)
{
    const std::optional<SecurityUser> u = SecurityUser::findUpper(m_session.connection(), code);
    if (!u)
        return std::nullopt;
    UserEntry e;
    e.originalCode = u->code;
    e.code = u->code;
    e.name = u->name;
    // accessLevel() turns unreadable stored text into 5, so a loaded entry always passes check's
    // range test.
    e.accessLevel = u->accessLevel();
    e.expireDate = u->expireDate;
    e.inactive = u->inactive;
    e.groupId = u->groupId;
    e.question = u->question;
    e.ePrescribingUsername = u->ePrescribingUsername;
    e.cmUsername = u->cmUsername;
    e.cmEnable = u->cmEnable;
    TcpQuery q(m_session.connection());
    // Memberships are read under the stored code, in group id order.
    q.setSql(u"SELECT [Group_ID] FROM KVGID WHERE [User_Code] = ? ORDER BY [Group_ID]"_s);
    q.addParam(u->code);
    q.open();
    for (; !q.eof(); q.next())
        e.groupIds << q.value(0).toString();
    return e;
}

bool UserEditor::check(UserEntry& e)
{
    MessageBoxes& boxes = m_session.boxes();
    Connection& c = m_session.connection();
    // The trimmed code is written back into the entry, so save stores it trimmed.
    e.code = e.code.trimmed();
    if (e.code.isEmpty()) {
        boxes.warning(BlankName);
        return false;
    }
    // The comparison ignores case, so a change only in letter case does not trip the duplicate
    // check on the user's own row.
    const bool renamed = !e.isNew() && e.code.compare(e.originalCode, Qt::CaseInsensitive) != 0;
    if ((e.isNew() || renamed) && SecurityUser::findUpper(c, e.code)) {
        boxes.warning(NameExists);
        return false;
    }
    if (isReservedName(e.code)) {
        boxes.warning(ReservedName);
        return false;
    }
    // Only a changed password is compared, so the empty fields of a kept password never count as a
    // mismatch.
    if (e.passwordChanged && e.password != e.passwordConfirmation) {
        boxes.warning(PasswordMismatch);
        return false;
    }
    if (e.answerChanged && e.answer != e.answerConfirmation) {
        boxes.warning(AnswerMismatch);
        return false;
    }
    if (e.ePrescribingPasswordChanged) {
        if (!validEPrescribingPassword(e.ePrescribingPassword)) {
            boxes.warning(EPrescribingInvalid);
            return false;
        }
        if (e.ePrescribingPassword != e.ePrescribingConfirmation) {
            boxes.warning(EPrescribingMismatch);
            return false;
        }
    }
    if (e.accessLevel < 1 || e.accessLevel > 5) {
        boxes.warning(BadAccessLevel);
        return false;
    }
    if (e.passwordChanged) {
        // A renamed user keeps the history under the old code until the save moves it.
        const QString historyUser = e.isNew() ? e.code : e.originalCode;
        PasswordPolicy policy(c, m_session.clock(), boxes);
        // Both the rules and the reuse check must pass; either failure returns false with no
        // further warning here.
        if (!policy.validate(historyUser, e.password).good || !policy.checkReuse(historyUser, e.password))
            return false;
    }
    return true;
}

bool UserEditor::save(UserEntry& e)
{
    // The permission is asked before validation, so a user without it sees none of the field
    // warnings.
    if (!mayEdit() || !check(e))
        return false;

    Connection& c = m_session.connection();
    const PasswordHasher hasher = m_session.hasher();
    // Hashing is slow on purpose: done before the transaction opens.
    std::optional<PasswordHashes> hashes;
    if (e.passwordChanged)
        hashes = hasher.hashes(e.password);
    QString answerHash;
    // The answer hash is taken from the trimmed, ASCII-upper-cased answer; a blank answer leaves
    // answerHash empty.
    if (e.answerChanged && !e.answer.trimmed().isEmpty())
        answerHash = hasher.hash(upperAscii(e.answer.trimmed()));

    Transaction tx(c);
    TcpTable t(c);
    t.setTableName(u"KVSEC"_s);
    t.setIndexName(u"PRIMARY"_s);
    t.setExactMatch(true);
    t.open();
    if (e.isNew()) {
        t.append();
    } else {
        // An existing user is found by its original code; if it is gone, DataError is thrown
        // rather than appending a new row.
        if (!t.findKey({e.originalCode}))
            throw DataError(DataError::EngineError, u"The user %1 no longer exists."_s.arg(e.originalCode));
        t.edit();
    }
    t[u"Code"_s].setValue(e.code);
    t[u"Name"_s].setValue(e.name.trimmed());
    t[u"Access Level"_s].setValue(QString::number(e.accessLevel));
    t[u"Expire Date"_s].setValue(e.expireDate);
    t[u"Inactive"_s].setValue(e.inactive);
    t[u"Group_ID"_s].setValue(e.groupId);
    t[u"Question"_s].setValue(e.question.trimmed());
    // A blank question always clears the stored answer. Otherwise an unchanged answer is left as
    // stored, and a changed one is written, empty if it was blank.
    if (e.question.trimmed().isEmpty())
        t[u"Answer"_s].clear();
    else if (e.answerChanged)
        t[u"Answer"_s].setValue(answerHash);
    t[u"ePrescribing Username"_s].setValue(e.ePrescribingUsername.trimmed());
    if (e.ePrescribingPasswordChanged)
        t[u"ePrescribing Password"_s].setValue(m_session.secrets().seal(e.ePrescribingPassword));
    t[u"CM_Username"_s].setValue(e.cmUsername.trimmed());
    if (e.cmPasswordChanged)
        t[u"CM_Password"_s].setValue(m_session.secrets().seal(e.cmPassword));
    t[u"CM_Enable"_s].setValue(e.cmEnable);
    t.post();

    // This comparison is case-sensitive, unlike the one in check, so a change only in case also
    // moves the history.
    if (!e.isNew() && e.code != e.originalCode) {
        TcpQuery::exec(c, u"UPDATE KVPSW SET [User] = ? WHERE [User] = ?"_s, {e.code, e.originalCode});
        // The old code's memberships go because they are rewritten below under the new code.
        TcpQuery::exec(c, u"DELETE FROM KVGID WHERE [User_Code] = ?"_s, {e.originalCode});
    }
    if (hashes)
        PasswordPolicy::storePassword(c, m_session.clock(), e.code, *hashes);

    // Memberships are written anew: the user's rows go, one row per ticked group comes.
    TcpQuery::exec(c, u"DELETE FROM KVGID WHERE [User_Code] = ?"_s, {e.code});
    TcpTable g(c);
    g.setTableName(u"KVGID"_s);
    g.open();
    QStringList done;
    for (const QString& id : e.groupIds) {
        const QString gid = id.trimmed();
        // Blank and repeated ids are skipped: {"A", " A ", ""} writes one row for A.
        if (gid.isEmpty() || done.contains(gid))
            continue;
        done << gid;
        g.append();
        g[u"User_Code"_s].setValue(e.code);
        g[u"Group_ID"_s].setValue(gid);
        g[u"Date_Modified"_s].setValue(c.now());
        g.post();
    }
    tx.commit();

    // Setting originalCode makes isNew() false, so a second save edits this row instead of
    // appending.
    e.originalCode = e.code;
    e.passwordChanged = e.answerChanged = e.ePrescribingPasswordChanged = e.cmPasswordChanged = false;
    e.password.clear();
    e.passwordConfirmation.clear();
    e.answer.clear();
    e.answerConfirmation.clear();
    e.ePrescribingPassword.clear();
    e.ePrescribingConfirmation.clear();
    e.cmPassword.clear();
    return true;
}
