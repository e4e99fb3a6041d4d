/*
 * Backs the login/password management window. open() gates it on a session permission check,
 * load() reads the stored rules, save() validates edited rules and writes them, and
 * restoreDefaults() resets them after a yes/no question. Every message box and the database
 * connection come from the one SecuritySession passed in, which must outlive this object.
 */
#include "LoginPasswordManagement.h"

#include "PermissionItems.h"
#include "MessageBoxes.h"
#include "SecuritySession.h"

using namespace Qt::StringLiterals;

const QString LoginPasswordManagement::MaxZero =
    u"The Maximum Characters field must have a value greater than 0.  The default value will be added."_s;
const QString LoginPasswordManagement::MaxTooLarge = u"This value cannot exceed 75."_s;
const QString LoginPasswordManagement::MinTooLarge = u"This value cannot exceed 74."_s;
const QString LoginPasswordManagement::MinNotBelowMax =
    u"The \"Minimum Characters\" value must be less than the \"Maximum Characters\" value.  Please correct this before proceeding."_s;
const QString LoginPasswordManagement::AlphanumericMinimum =
    u"You must set the minimum number of characters greater than 1 to enforce the alphanumeric property."_s;
const QString LoginPasswordManagement::RestoreQuestion = u"Restore all defaults?"_s;
const QString LoginPasswordManagement::Negative = u"This value cannot be negative."_s;

namespace {
// Upper bound for Max Characters and the value put in place of a zero maximum; the minimum's bound
// is one less.
constexpr int DefaultMaximum = 75;
}

LoginPasswordManagement::LoginPasswordManagement(SecuritySession& session)
    : m_session(session)
{
}

bool LoginPasswordManagement::open()
{
    return m_session.checkPermission(PermissionItems::LoginPasswordManagement, true);
}

PasswordRules LoginPasswordManagement::load()
{
    return PasswordRules::load(m_session.connection());
}

bool LoginPasswordManagement::save(PasswordRules& r)
{
    MessageBoxes& boxes = m_session.boxes();
    // Negative values are refused before any other check, so a negative field never reaches the
    // zero replacement or the range tests below.
    if (r.renewalInterval < 0 || r.reusePeriod < 0 || r.minCharacters < 0 || r.maxCharacters < 0
        || r.maxAttempts < 0 || r.disablePeriod < 0) {
        boxes.warning(Negative);
        return false;
    }
    // The zero replacement runs before the range checks, so they see 75: minimum 10 with maximum 0
    // becomes 10 and 75 and is then saved.
    if (r.maxCharacters == 0) {
        boxes.inform(MaxZero);
        r.maxCharacters = DefaultMaximum;
    }
    if (r.maxCharacters > DefaultMaximum) {
        boxes.warning(MaxTooLarge);
        return false;
    }
    if (r.minCharacters > DefaultMaximum - 1) {
        boxes.warning(MinTooLarge);
        return false;
    }
    if (r.minCharacters >= r.maxCharacters) {
        boxes.warning(MinNotBelowMax);
        return false;
    }
    // Checked last, so a minimum of 1 with alphanumeric set fails here only after passing the
    // min/max order test.
    if (r.alphanumeric && r.minCharacters < 2) {
        boxes.warning(AlphanumericMinimum);
        return false;
    }
    r.save(m_session.connection());
    return true;
}

bool LoginPasswordManagement::restoreDefaults(PasswordRules& rules)
{
    if (m_session.boxes().askYesNo(RestoreQuestion) != MessageBoxes::Yes)
        return false;
    // Resets the caller's copy only; nothing reaches the database until save() is called with it.
    rules = PasswordRules{};
    return true;
}
