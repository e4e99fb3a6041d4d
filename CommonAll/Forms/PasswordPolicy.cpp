/*
 * Holds the practice's password rules (one KVLPM row) and checks candidate passwords against them
 * and against the user's KVPSW history. validate() and checkReuse() both read the history through
 * history(), which caches it per user. Both find a password in it through matches(), which
 * remembers each hash's verdict for the last password tried. Each failing check shows its warning
 * before returning. storePassword() stands apart: it writes new hashes to KVSEC and makes a new
 * KVPSW entry the only active one.
 */
#include "PasswordPolicy.h"

#include "Clock.h"
#include "Connection.h"
#include "Dates.h"
#include "MessageBoxes.h"
#include "TcpQuery.h"
#include "TcpTable.h"

using namespace Qt::StringLiterals;

namespace {

// Dates written in the history by older data: a password dated "never expires" is not renewed,
// and entries dated on or before the other are not counted for reuse.
const QDate NeverExpires = parseMdy(u"01/01/1976").value_or(QDate());
// For both dates, value_or gives an invalid QDate if parsing fails.
const QDate ReuseCutoff = parseMdy(u"10/05/1976").value_or(QDate());

// Counts Unicode code points, not UTF-16 units, so a character outside the BMP, such as an emoji,
// counts as one toward the length limits.
int characterCount(const QString& s) { return int(s.toUcs4().size()); }

} // namespace

const QString PasswordPolicy::AlphanumericMessage = u"This password needs to contain both alpha and numeric characters."_s;
const QString PasswordPolicy::NotActiveMessage = u"Error 55: This password is invalid."_s;
const QString PasswordPolicy::NotActiveLogNote = u"Password not active, try again"_s;
const QString PasswordPolicy::ExpiredMessage = u"Your password has expired, please create a new one."_s;
const QString PasswordPolicy::ReuseMessage = u"This password is not authorized to be used.  Please try another"_s;

QString PasswordPolicy::minimumMessage(int minimum)
{
    return u"Your password does not meet the minimum character requirement of %1.  Please create a new one."_s.arg(minimum);
}

QString PasswordPolicy::maximumMessage(int maximum)
{
    return u"Your password exceeds the maximum character requirement of %1.  Please create a new one."_s.arg(maximum);
}

// Only the first row is read; an empty table returns the struct's defaults.
PasswordRules PasswordRules::load(Connection& c)
{
    PasswordRules r;
    TcpTable t(c);
    t.setTableName(u"KVLPM"_s);
    t.open();
    t.first();
    if (t.eof())
        return r;
    r.renewalInterval = int(t[u"Renewal Interval"_s].asInteger());
    r.reusePeriod = int(t[u"Reuse Period"_s].asInteger());
    r.minCharacters = int(t[u"Min Characters"_s].asInteger());
    r.maxCharacters = int(t[u"Max Characters"_s].asInteger());
    r.alphanumeric = t[u"Alphanumeric"_s].asBoolean();
    r.maxAttempts = int(t[u"Max Attempts"_s].asInteger());
    r.disablePeriod = int(t[u"Disable Period"_s].asInteger());
    return r;
}

// Edits the first row when there is one and otherwise appends, so repeated saves overwrite the
// same row instead of adding rows.
void PasswordRules::save(Connection& c) const
{
    TcpTable t(c);
    t.setTableName(u"KVLPM"_s);
    t.open();
    t.first();
    if (t.eof())
        t.append();
    else
        t.edit();
    t[u"Renewal Interval"_s].setValue(renewalInterval);
    t[u"Reuse Period"_s].setValue(reusePeriod);
    t[u"Min Characters"_s].setValue(minCharacters);
    t[u"Max Characters"_s].setValue(maxCharacters);
    t[u"Alphanumeric"_s].setValue(alphanumeric);
    t[u"Max Attempts"_s].setValue(maxAttempts);
    t[u"Disable Period"_s].setValue(disablePeriod);
    t.post();
}

PasswordPolicy::PasswordPolicy(Connection& c, const Clock& clock, MessageBoxes& boxes)
    : PasswordPolicy(c, clock, boxes, PasswordRules::load(c))
{
}

PasswordPolicy::PasswordPolicy(Connection& c, const Clock& clock, MessageBoxes& boxes, PasswordRules rules)
    : m_c(c), m_clock(clock), m_boxes(boxes), m_rules(rules)
{
}

const QList<PasswordPolicy::Entry>& PasswordPolicy::history(const QString& user)
{
    // The isNull test makes the first call query even for an empty user name. Later calls for the
    // same user reuse the list, so entries written after the first read are not seen by this
    // object.
    if (user == m_historyUser && !m_historyUser.isNull())
        return m_history;
    m_historyUser = user;
    m_history.clear();
    TcpQuery q(m_c);
    q.setSql(u"SELECT [Password Upper], [Date Used], [Active] FROM KVPSW WHERE [User] = ?"_s);
    q.addParam(user);
    q.open();
    for (; !q.eof(); q.next())
        m_history << Entry{q.value(0).toString(), q.value(1).toDate(), q.value(2).toBool()};
    return m_history;
}

bool PasswordPolicy::matches(const Entry& e, const QString& password, const QString& knownUpperHash)
{
    // A caller-supplied hash equal to the entry's hash proves a match without running the Argon2
    // verify.
    if (!knownUpperHash.isEmpty() && e.upperHash == knownUpperHash)
        return true;
    // A new password empties the verdict cache. A null one is stored as an empty string, so isNull
    // is true only before the first call.
    if (password != m_cachedPassword || m_cachedPassword.isNull()) {
        m_cachedPassword = password.isNull() ? u""_s : password;
        m_verified.clear();
    }
    const auto it = m_verified.constFind(e.upperHash);
    if (it != m_verified.constEnd())
        return *it;
    const bool same = PasswordHasher::verify(e.upperHash, upperAscii(password));
    m_verified.insert(e.upperHash, same);
    return same;
}

PasswordVerdict PasswordPolicy::bad(const QString& message, const QString& logNote)
{
    m_boxes.warning(message);
    return PasswordVerdict{false, message, logNote};
}

PasswordVerdict PasswordPolicy::validate(const QString& user, const QString& password, const QString& knownUpperHash)
{
    // Checks run in order and stop at the first failure. With minimum 8, "abc1" has length 4 and
    // fails on length before the alphanumeric test is reached.
    const int length = characterCount(password);
    if (m_rules.minCharacters > 0 && length < m_rules.minCharacters)
        return bad(minimumMessage(m_rules.minCharacters));
    if (m_rules.maxCharacters > 0 && length > m_rules.maxCharacters)
        return bad(maximumMessage(m_rules.maxCharacters));
    if (m_rules.alphanumeric) {
        bool letter = false, digit = false;
        // QChar's Unicode categories are used, so accented letters and non-ASCII digits also
        // count.
        for (const uint cp : password.toUcs4()) {
            letter = letter || QChar::isLetter(cp);
            digit = digit || QChar::isDigit(cp);
        }
        if (!letter || !digit)
            return bad(AlphanumericMessage);
    }

    // The current password answers for itself; only when it is not the current one does the
    // rest of the history need looking at.
    const QList<Entry>& entries = history(user);
    // The first active entry that matches is taken as the current password; only active entries
    // are given knownUpperHash.
    const Entry* current = nullptr;
    for (const Entry& e : entries) {
        if (e.active && matches(e, password, knownUpperHash)) {
            current = &e;
            break;
        }
    }
    // A password that matches no active entry but does match an inactive one is a former password
    // and gets Error 55. One found in no entry at all passes.
    if (!current) {
        for (const Entry& e : entries) {
            if (!e.active && matches(e, password))
                return bad(NotActiveMessage, NotActiveLogNote);
        }
        return {};
    }
    // With renewalInterval 90, an entry used 91 days before today is expired and one used exactly
    // 90 days before is not. Invalid and never-expires dates skip the test.
    if (m_rules.renewalInterval > 0 && current->dateUsed.isValid() && current->dateUsed != NeverExpires
        && current->dateUsed.daysTo(m_clock.today()) > m_rules.renewalInterval)
        return bad(ExpiredMessage);
    return {};
}

bool PasswordPolicy::checkReuse(const QString& user, const QString& password)
{
    if (m_rules.reusePeriod <= 0)
        return true;
    const QDate today = m_clock.today();
    // With reusePeriod 30, an entry used 29 days ago is verified and one used 30 days ago is
    // skipped; the active entry is checked like any other.
    for (const Entry& e : history(user)) {
        // Only entries inside the period need the (costly) hash check.
        if (!e.dateUsed.isValid() || e.dateUsed <= ReuseCutoff || e.dateUsed.daysTo(today) >= m_rules.reusePeriod)
            continue;
        if (matches(e, password)) {
            m_boxes.warning(ReuseMessage);
            return false;
        }
    }
    return true;
}

void PasswordPolicy::storePassword(Connection& c, const Clock& clock, const QString& user, const PasswordHashes& hashes)
{
    // KVSEC, the deactivation and the new history entry are all written through tx, which is
    // committed at the end.
    Transaction tx(c);
    TcpQuery::exec(c, u"UPDATE KVSEC SET [Password] = ?, [Password Upper] = ?, [Date Modified] = ? WHERE [Code] = ?"_s,
                   {hashes.exact, hashes.upper, Value(c.now()), user});
    // Every active entry of the user is switched off before the new one is appended, which leaves
    // the appended row as the only active one.
    TcpQuery::exec(c, u"UPDATE KVPSW SET [Active] = ?, [Date Modified] = ? WHERE [User] = ? AND [Active] = ?"_s,
                   {Value(false), Value(c.now()), user, Value(true)});
    TcpTable t(c);
    t.setTableName(u"KVPSW"_s);
    t.open();
    t.append();
    t[u"User"_s].setValue(user);
    t[u"Password"_s].setValue(hashes.exact);
    t[u"Password Upper"_s].setValue(hashes.upper);
    // Date Used comes from the Clock, while the Date Modified columns above take the connection's
    // now().
    t[u"Date Used"_s].setValue(clock.today());
    t[u"Active"_s].setValue(true);
    t.post();
    tx.commit();
}
