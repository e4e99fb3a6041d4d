/*
 * Edits one multilink row of KVMUL in memory and writes it back, and separately loads one row so
 * it can be chosen in transaction entry. Every lookup by code trims and upper-cases the code and
 * matches it through the Code key column, so surrounding spaces and case never decide a match.
 * save() first settles the code, either assigning an automatic one or refusing a duplicate. It
 * then writes through a TcpTable on the PRIMARY index inside a Transaction. m_storedCode keeps the
 * code the row was opened or last saved under, so a renamed row still finds its old record.
 */
#include "MultiLink.h"

#include "Clock.h"
#include "Connection.h"
#include "MessageBoxes.h"
#include "RowQueries.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <QSet>

using RowQueries::keyColumn;

namespace {

const QString Table = QStringLiteral("KVMUL");

std::optional<RowData> findMultiLink(Connection& c, const QString& code)
{
    // A blank code never reaches the database and counts as not found.
    const QString key = code.trimmed().toUpper();
    if (key.isEmpty())
        return std::nullopt;
    return RowQueries::selectOne(
        c, QStringLiteral("SELECT * FROM KVMUL WHERE %1 = ?").arg(keyColumn(c, Table, QStringLiteral("Code"), true)),
        {key});
}

} // namespace

MultiLink::MultiLink(Connection& c, MessageBoxes& boxes, const Clock& clock, QString userCode)
    : m_c(c), m_boxes(boxes), m_clock(clock), m_user(std::move(userCode))
{
    newCode();
}

void MultiLink::newCode()
{
    // Every editable column starts empty and Inactive false; clearing the stored code and setting
    // m_new make the next save append.
    m_row = RowData();
    m_row.set(QStringLiteral("Code"), QString());
    m_row.set(QStringLiteral("Description"), QString());
    for (int i = 1; i <= 8; ++i)
        m_row.set(QStringLiteral("Link Code %1").arg(i), QString());
    m_row.set(QStringLiteral("Inactive"), false);
    m_storedCode.clear();
    m_new = true;
    m_focusCode = false;
}

bool MultiLink::open(const QString& code)
{
    auto row = findMultiLink(m_c, code);
    if (!row)
        return false;
    m_row = *row;
    // Kept as read, before any edit to Code, so save() can find this row even after its code is
    // changed.
    m_storedCode = m_row.text(QStringLiteral("Code"));
    m_new = false;
    m_focusCode = false;
    return true;
}

QString MultiLink::caption() const
{
    if (m_new)
        return QStringLiteral("MultiLink: (new)");
    return QStringLiteral("MultiLink Code: ") + m_row.text(QStringLiteral("Code")) + u' '
           + m_row.text(QStringLiteral("Description"));
}

QString MultiLink::codeLabel() const { return m_new ? BlankCodeLabel : QString(); }

QString MultiLink::duplicateMessage(const QString& code)
{
    return QStringLiteral("MultiLink code ") + code + QStringLiteral(" already exists.\n") + QStringLiteral("Enter a unique number.");
}

QString MultiLink::noFreeCodeMessage(const QString& prefix)
{
    return QStringLiteral("Every automatic code beginning with ") + prefix
           + QStringLiteral(" is in use.\nEnter a unique code.");
}

QString MultiLink::firstCandidate(const QString& description)
{
    QString kept;
    // Example: "Knee X-ray" takes "Knee X", upper-cases it to "KNEE X", keeps "KNEEX" and pads it
    // to "KNEEX00000". An empty description gives "0000000000".
    for (const QChar ch : description.left(6).toUpper())
        if ((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9'))
            kept += ch;
    return (kept + QStringLiteral("0000000000")).left(10);
}

bool MultiLink::exists(Connection& c, const QString& code) { return findMultiLink(c, code).has_value(); }

QList<RowData> MultiLink::all(Connection& c)
{
    return RowQueries::selectRows(c, QStringLiteral("SELECT [Code], [Description], [Inactive] FROM KVMUL ORDER BY [Code]"));
}

bool MultiLink::remove(Connection& c, const QString& code)
{
    const QString key = code.trimmed().toUpper();
    if (key.isEmpty())
        return false;
    return TcpQuery::exec(c, QStringLiteral("DELETE FROM KVMUL WHERE %1 = ?").arg(keyColumn(c, Table, QStringLiteral("Code"), true)),
                          {key})
           > 0;
}

std::optional<QString> MultiLink::automaticCode(Connection& c, const QString& description)
{
    const QString first = firstCandidate(description);
    // The prefix is the candidate's first six characters, padding included, so "KNEEX00000" gives
    // "KNEEX0"; the LIKE below reads every code starting with it.
    const QString prefix = first.left(6);
    // Every code that could be a candidate, in one read: the search below then never queries again
    // and ends after the last numbered candidate instead of cycling.
    QSet<QString> taken;
    const QList<RowData> rows = RowQueries::selectRows(
        c,
        QStringLiteral("SELECT [Code] FROM KVMUL WHERE %1 LIKE ?").arg(keyColumn(c, Table, QStringLiteral("Code"), true)),
        {prefix + u'%'});
    for (const RowData& r : rows)
        taken.insert(r.text(QStringLiteral("Code")).trimmed().toUpper());
    // Taken codes are trimmed and upper-cased like the candidates, so stored spacing or case
    // cannot hide a clash.
    if (!taken.contains(first))
        return first;
    for (int counter = 90001; counter <= 99999; ++counter) {
        // Counting from 90001 and dropping the leading 9 yields four zero-padded digits: 90001
        // gives "0001" and 99999 gives "9999".
        const QString candidate = prefix + QString::number(counter).mid(1, 4);
        if (!taken.contains(candidate))
            return candidate;
    }
    return std::nullopt;
}

bool MultiLink::save()
{
    m_focusCode = false;
    QString code = m_row.text(QStringLiteral("Code")).trimmed();
    if (code.isEmpty()) {
        const QString description = m_row.text(QStringLiteral("Description"));
        const auto automatic = automaticCode(m_c, description);
        if (!automatic) {
            // The message shows the same prefix that automaticCode searched, recomputed from the
            // description.
            m_boxes.warning(noFreeCodeMessage(firstCandidate(description).left(6)));
            m_focusCode = true;
            return false;
        }
        code = *automatic;
    } else if ((m_new || code.compare(m_storedCode, Qt::CaseInsensitive) != 0) && exists(m_c, code)) {
        m_boxes.warning(duplicateMessage(code));
        m_focusCode = true;
        return false;
    }
    m_row.set(QStringLiteral("Code"), code);

    Transaction tx(m_c);
    TcpTable t(m_c);
    t.setTableName(Table);
    t.setIndexName(QStringLiteral("PRIMARY"));
    t.setExactMatch(true);
    t.open();
    // An existing row is found by its old code and edited in place, which also carries a rename.
    // If that row is no longer there, the save appends a new one and stamps it like a new row.
    if (!m_new && t.findKey({m_storedCode.toUpper()})) {
        t.edit();
    } else {
        t.append();
        m_row.set(QStringLiteral("User Code"), m_user);
        m_row.set(QStringLiteral("Date Created"), m_clock.today());
    }
    m_row.writeTo(t);
    t.post();
    tx.commit();
    // The row counts as stored under its new code only after the commit, so the next save edits it
    // instead of appending.
    m_storedCode = code;
    m_new = false;
    return true;
}

QList<RowData> MultiLink::linkCodeChoices(Connection& c)
{
    return RowQueries::selectRows(
        c, QStringLiteral("SELECT [Code 1], [Description], [Type] FROM KVPRO WHERE [Type] IS NULL OR [Type] < 'H' "
                          "ORDER BY [Code 1]"));
}

// ---- choosing

MultiLinkSelect::MultiLinkSelect(Connection& c, const QDate& presetDate) : m_c(c), m_date(presetDate) {}

QList<RowData> MultiLinkSelect::codes() const
{
    return RowQueries::selectRows(
        m_c, QStringLiteral("SELECT [Code], [Description] FROM KVMUL WHERE [Inactive] IS NULL OR [Inactive] = ? "
                            "ORDER BY [Code]"),
        {false});
}

bool MultiLinkSelect::choose(const QString& code)
{
    // Cleared first, so a failed choice leaves nothing chosen and canCreate() false.
    m_code.clear();
    m_description.clear();
    m_links.clear();
    const auto row = findMultiLink(m_c, code);
    if (!row)
        return false;
    m_code = row->text(QStringLiteral("Code"));
    m_description = row->text(QStringLiteral("Description"));
    for (int i = 1; i <= 8; ++i) {
        // Blank link slots are skipped, so the list keeps slot order without gaps.
        const QString link = row->text(QStringLiteral("Link Code %1").arg(i)).trimmed();
        if (!link.isEmpty())
            m_links << link;
    }
    return true;
}
