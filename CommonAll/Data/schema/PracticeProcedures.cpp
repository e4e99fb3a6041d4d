/*
 * Implements the stored procedures of a practice and registers them with a ProcedureRegistry
 * through PracticeProcedures::install. Each procedure is a free function that takes the Connection
 * and its argument list and returns a ProcedureResult of column names and rows. Arguments are
 * checked with integerArg and textArg, which throw DataError(BadArguments). Claim amounts and
 * dates are computed by claimSums and written by storeSums. The claims-management procedures build
 * a list of Steps that runSteps executes in one transaction. KSTAR_BOS checks every input line
 * before its transaction opens, then edits or appends one record through TcpTable.
 */
#include "PracticeProcedures.h"

#include "Connection.h"
#include "DataError.h"
#include "ProcedureRegistry.h"
#include "SchemaTable.h"
#include "TcpQuery.h"
#include "TcpTable.h"

#include <QHash>
#include <climits>
#include <vector>

namespace {

using Args = QList<Value>;

// Never returns: it throws BadArguments with the text "Procedure NAME: ARGUMENT WHY.", for example
// "Procedure SP_NextPrimaryKey: AAppID must have 1 to 10 characters."
[[noreturn]] void badArgument(const QString& procedure, const QString& argument, const QString& why)
{
    throw DataError(DataError::BadArguments, QStringLiteral("Procedure %1: %2 %3.").arg(procedure, argument, why));
}

// An integer argument: a number without fraction, or text holding one.
std::optional<std::int64_t> integerArg(const QString& procedure, const QString& name, const Value& v, bool nullable)
{
    // An empty value is an absent argument: it gives nullopt when nullable and is an error
    // otherwise.
    if (v.isEmpty()) {
        if (!nullable)
            badArgument(procedure, name, QStringLiteral("must be given"));
        return std::nullopt;
    }
    if (v.isInt())
        return v.toInt();
    if (v.isDouble() || v.isCurrency()) {
        const double d = v.toDouble();
        // A double or currency converts only when it is a whole number below 9.0e15 in magnitude,
        // where a double holds every integer exactly. For example, 12.0 gives 12, while 12.5 falls
        // through to the error.
        if (d == std::trunc(d) && std::abs(d) < 9.0e15)
            return std::int64_t(d);
    } else if (v.isString()) {
        bool ok = false;
        // Text is trimmed first, so " 42 " gives 42, while "4x" fails and reaches the error below.
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    badArgument(procedure, name, QStringLiteral("must be an integer, not \"%1\"").arg(v.toString()));
}

QString textArg(const QString& procedure, const QString& name, const Value& v)
{
    // Binary and logical values are refused; every other kind is taken in its text form.
    if (v.isBytes() || v.isBool())
        badArgument(procedure, name, QStringLiteral("must be text"));
    return v.toString();
}

// The result shape of the claims-management procedures: columns iError and sError, with rows added
// afterwards by addRow.
ProcedureResult errorResult() { return ProcedureResult{{QStringLiteral("iError"), QStringLiteral("sError")}, {}}; }

void addRow(ProcedureResult& r, std::int64_t code, const QString& text) { r.rows.append({Value(code), Value(text)}); }

// The expression a single-field index part orders by, so that a lookup uses that index.
QString keyExpression(Connection& c, const QString& table, const QString& field)
{
    // A one-term, non-literal part on the field is handed to the engine, so the WHERE clause
    // spells the field exactly as the index orders it.
    IndexPart part;
    part.terms = {IndexTerm{false, field}};
    return c.engine().indexPartSql(c.tableDef(table), part);
}

// A numbered practice setting read as an integer; fallback when the setting has no row.
std::int64_t practiceSetting(Connection& c, int id, std::int64_t fallback)
{
    TcpQuery q(c);
    // When a setting has several rows, they are ordered by Context and only the first is read.
    q.setSql(QStringLiteral("SELECT [Value] FROM KVPRS WHERE [Setting ID] = ? ORDER BY [Context]"));
    q.addParam(id);
    q.open();
    if (q.eof())
        return fallback;
    bool ok = false;
    const qlonglong n = q.value(0).toString().trimmed().toLongLong(&ok);
    // A stored value that is not an integer reads as 0, which the cleanups treat as off or as no
    // days.
    return ok ? n : 0;
}

// ------------------------------------------------------------------ SP_SETAMOUNTANDFDOS

struct ClaimSums {
    Value amount;       // rounded to cents; null without transactions
    Value firstDate;    // the earliest Date From as a timestamp; null without transactions
};

ClaimSums sumsFrom(Statement& st, int amountColumn, int dateColumn)
{
    ClaimSums s;
    // The sum arrives as the integer built by moneyTicksSql, is taken as a raw Currency and is
    // rounded with roundMoney. A NULL sum leaves amount null.
    if (!st.isNull(amountColumn))
        s.amount = Value(roundMoney(Currency::fromRaw(st.value(amountColumn, FieldType::Integer).toInt())));
    if (!st.isNull(dateColumn))
        s.firstDate = Value(QDateTime(st.value(dateColumn, FieldType::Date).toDate(), QTime(0, 0)));
    return s;
}

// Sums of the given claims: one indexed query per claim when they are few, one pass over all
// transactions when they are many.
QHash<std::int64_t, ClaimSums> claimSums(Connection& c, const std::vector<std::int64_t>& claims)
{
    QHash<std::int64_t, ClaimSums> sums;
    // Up to 64 entries, duplicates included, use one prepared lookup per claim. For example, 10
    // claims mean 10 lookups, while 65 mean one grouped scan.
    if (claims.size() <= 64) {
        auto st = c.prepare(QStringLiteral("SELECT SUM(%2), MIN([Date From]) FROM KVTRN WHERE %1 = ?")
                                .arg(keyExpression(c, QStringLiteral("KVTRN"), QStringLiteral("Claim Number")),
                                     moneyTicksSql(c.kind(), QStringLiteral("[Amount]"))));
        for (const std::int64_t claim : claims) {
            // Duplicates come from operation 1, where a claim missing both fields is listed twice.
            if (sums.contains(claim))
                continue;
            st->reset();
            st->bind(0, Value(claim));
            // An aggregate without GROUP BY yields one row even for a claim with no transactions,
            // with a NULL sum and date, so that claim's entry holds empty sums.
            sums.insert(claim, st->next() ? sumsFrom(*st, 0, 1) : ClaimSums{});
        }
        return sums;
    }
    // The grouped pass covers every claim that has transactions, not just those asked for. Claims
    // without transactions get no entry, and storeSums then reads empty sums for them.
    auto st = c.prepare(QStringLiteral(
        "SELECT [Claim Number], SUM(%1), MIN([Date From]) FROM KVTRN "
        "WHERE [Claim Number] IS NOT NULL AND [Claim Number] <> 0 GROUP BY [Claim Number]").arg(moneyTicksSql(c.kind(), QStringLiteral("[Amount]"))));
    while (st->next())
        sums.insert(st->value(0, FieldType::Integer).toInt(), sumsFrom(*st, 1, 2));
    return sums;
}

// The condition is appended to the SELECT as it stands, so it must start with a space, as in "
// WHERE ...".
std::vector<std::int64_t> claimNumbers(Connection& c, const QString& condition)
{
    std::vector<std::int64_t> out;
    auto st = c.prepare(QStringLiteral("SELECT [Claim Number] FROM KVCLA") + condition);
    while (st->next())
        out.push_back(st->value(0, FieldType::Integer).toInt());
    return out;
}

void storeSums(Connection& c, const std::vector<std::int64_t>& claims, const QHash<std::int64_t, ClaimSums>& sums,
               bool amount, bool firstDate)
{
    if (claims.empty())
        return;
    // The SET list and the bind order below follow the same two flags, and the claim number is
    // always bound last.
    QStringList sets;
    if (amount)
        sets << QStringLiteral("[Amount] = ?");
    if (firstDate)
        sets << QStringLiteral("[First Date of Service] = ?");
    auto st = c.prepare(QStringLiteral("UPDATE KVCLA SET %1 WHERE %2 = ?")
                            .arg(sets.join(QStringLiteral(", ")),
                                 keyExpression(c, QStringLiteral("KVCLA"), QStringLiteral("Claim Number"))));
    for (const std::int64_t claim : claims) {
        // A claim absent from sums gets a default ClaimSums, so the fields chosen for it are set
        // to null.
        const ClaimSums s = sums.value(claim);
        st->reset();
        int p = 0;
        if (amount)
            st->bind(p++, s.amount);
        if (firstDate)
            st->bind(p++, s.firstDate);
        st->bind(p, Value(claim));
        // Stepping the statement until it yields no more rows runs the update for this claim.
        while (st->next()) {
        }
    }
}

ProcedureResult setAmountAndFirstDateOfService(Connection& c, const Args& args)
{
    const QString name = QStringLiteral("SP_SETAMOUNTANDFDOS");
    const auto claim = integerArg(name, QStringLiteral("ClaimNumber"), args[0], true);
    const auto operation = integerArg(name, QStringLiteral("Operation"), args[1], false);
    c.tableDef(QStringLiteral("KVCLA"));
    c.tableDef(QStringLiteral("KVTRN"));

    Transaction tx(c);
    // operation is never nullopt here, since it was read as not nullable. A null ClaimNumber with
    // operation 0 does nothing.
    if (*operation == 0) {
        if (claim) {
            const std::vector<std::int64_t> one{*claim};
            storeSums(c, one, claimSums(c, one), true, true);
        }
    } else if (*operation == 1) {
        // Only what is missing: a claim keeps an amount it has, even if its transactions changed.
        const auto noAmount = claimNumbers(c, QStringLiteral(" WHERE [Amount] IS NULL"));
        const auto noDate = claimNumbers(c, QStringLiteral(" WHERE [First Date of Service] IS NULL"));
        std::vector<std::int64_t> both = noAmount;
        both.insert(both.end(), noDate.begin(), noDate.end());
        const auto sums = claimSums(c, both);
        storeSums(c, noAmount, sums, true, false);
        storeSums(c, noDate, sums, false, true);
    } else {
        // Any other operation recomputes both fields of every claim, and clears them where a claim
        // has no transactions.
        const auto all = claimNumbers(c, QString());
        storeSums(c, all, claimSums(c, all), true, true);
    }
    tx.commit();
    return {};
}

// ------------------------------------------------------------------ claims management

struct Step {
    QString sql;
    QList<Value> params;
    // The sError text reported when this step throws.
    QString failure;
};

// The steps commit together; the first failure rolls all of them back and is reported with the
// engine's error code and the step's message. The caller adds the closing "Successful" row, which
// the procedures return whatever happened (the first row tells the outcome).
void runSteps(Connection& c, const QList<Step>& steps, ProcedureResult& result)
{
    Transaction tx(c);
    for (const Step& s : steps) {
        try {
            // A DataError from any step stops the loop; exceptions of other types are not caught
            // here.
            TcpQuery::exec(c, s.sql, s.params);
        } catch (const DataError& e) {
            // The earlier steps are rolled back too, and the engine's error code becomes iError.
            tx.rollback();
            addRow(result, e.code(), s.failure);
            return;
        }
    }
    tx.commit();
}

ProcedureResult deleteClaims(Connection& c, const Args& args)
{
    const auto claim = integerArg(QStringLiteral("sp_DeleteClaims"), QStringLiteral("ClaimNumber"), args[0], true);
    ProcedureResult result = errorResult();
    // A null claim runs no step, so the result holds only the Successful row. Otherwise KVCLM rows
    // are deleted first, then KVCLD rows, both by Claim ID.
    if (claim) {
        runSteps(c,
                 {{QStringLiteral("DELETE FROM KVCLM WHERE [Claim ID] = ?"), {*claim},
                   QStringLiteral("An Error occured in Claims Managment Delete Claims while deleting Claims Mapping information")},
                  {QStringLiteral("DELETE FROM KVCLD WHERE [Claim ID] = ?"), {*claim},
                   QStringLiteral("An Error occured in Claims Managment Delete Claims while deleting Claims detail information")}},
                 result);
    }
    // After a failure the result has two rows: first the failing step's code and message, then
    // this one.
    addRow(result, 0, PracticeProcedures::Successful);
    return result;
}

// Rows older than the cut-off, now minus the given days. Columns that may be empty count as now.
struct CutOff {
    QDateTime now;
    QDateTime time;
    // A date column is before the cut-off when it is before this day.
    QDate dateBound;
    // True only when days is negative, which puts the cut-off later than now. An empty column then
    // counts as now and so falls before the cut-off.
    bool emptyIsBefore;

    // Example: at 10:30 on day D with 60 days, time is 10:30 on D-60 and dateBound is D-59, so a
    // Date of D-60 counts as before. At exactly midnight, dateBound stays D-60.
    CutOff(Connection& c, std::int64_t days)
        : now(c.now()), time(now.addDays(-days)),
          dateBound(time.time() == QTime(0, 0) ? time.date() : time.date().addDays(1)),
          emptyIsBefore(now < time)
    {}
    // "[column] < ?" (with the empty case when it applies), for a TimeStamp or a Date column.
    QString before(const QString& column) const
    {
        return emptyIsBefore ? QStringLiteral("([%1] < ? OR [%1] IS NULL)").arg(column)
                             : QStringLiteral("[%1] < ?").arg(column);
    }
};

ProcedureResult claimsCleanup(Connection& c, const Args&)
{
    ProcedureResult result = errorResult();
    // Setting 40 switches the clean-up on or off (on when it has no row), and setting 41 gives its
    // days (90 when it has no row). Either reading 0 skips all steps.
    const std::int64_t on = practiceSetting(c, 40, 1);
    const std::int64_t days = practiceSetting(c, 41, 90);
    if (on != 0 && days != 0) {
        const CutOff cut(c, days);
        const QString done = QStringLiteral("6");
        // A claim is old when its Primary Billing Date is before dateBound and all three statuses
        // equal done. The four params follow that placeholder order.
        const QString oldClaims = QStringLiteral(
            "SELECT [Claim Number] FROM KVCLA WHERE %1 AND [Claim Status 1] = ? AND [Claim Status 2] = ? "
            "AND [Claim Status 3] = ?").arg(cut.before(QStringLiteral("Primary Billing Date")));
        const QString oldChanges = cut.before(QStringLiteral("Date Processed"));
        // KVCLD is cleared before KVCLC because its subquery finds the Change IDs in KVCLC; in the
        // reverse order, the detail rows would be left behind.
        runSteps(c,
                 {{QStringLiteral("DELETE FROM KVCLM WHERE [Claim ID] IN (%1)").arg(oldClaims),
                   {cut.dateBound, done, done, done},
                   QStringLiteral("An Error occured in Claims Management Claims cleanup while deleting Claims Mapping information")},
                  {QStringLiteral("DELETE FROM KVCLD WHERE [Change ID] IN (SELECT [Change ID] FROM KVCLC WHERE %1)").arg(oldChanges),
                   {cut.time},
                   QStringLiteral("An Error occured in Claims Management Claims cleanup while deleting Claims Change Detail information")},
                  {QStringLiteral("DELETE FROM KVCLC WHERE %1").arg(oldChanges), {cut.time},
                   QStringLiteral("An Error occured in Claims Managment Claims cleanup while deleting Claims Change Logs.")}},
                 result);
    }
    addRow(result, 0, PracticeProcedures::Successful);
    return result;
}

ProcedureResult transmissionCleanup(Connection& c, const Args&)
{
    ProcedureResult result = errorResult();
    const std::int64_t on = practiceSetting(c, 38, 1);
    const std::int64_t days = practiceSetting(c, 39, 60);
    // Settings 38 and 39 have the same no-row defaults, on and 60 days. Unlike the claims
    // clean-up, being on with 0 days is reported rather than skipped silently.
    if (on != 0) {
        if (days == 0) {
            // Returns iError 1 with nothing deleted and no closing Successful row.
            addRow(result, 1, PracticeProcedures::NoSettingDays);
            return result;
        }
        const CutOff cut(c, days);
        const QString oldBatches = cut.before(QStringLiteral("Start Time"));
        // Print runs are compared on Date Run directly rather than through CutOff, so a run
        // without a Date Run is never selected. The three runParams fill these placeholders in
        // order.
        const QString oldRuns = QStringLiteral("[Date Run] < ? AND [Method] = ? AND [Run Status] = ?");
        const QList<Value> runParams{cut.time, 10, 1};
        // Child rows are deleted before the rows their subqueries read: KVTRC before KVTRB, and
        // KVCLB before KVPRN.
        runSteps(c,
                 {{QStringLiteral("DELETE FROM KVTRC WHERE [Transmission Batch ID] IN "
                                  "(SELECT [Transmission Batch ID] FROM KVTRB WHERE %1)").arg(oldBatches),
                   {cut.time},
                   QStringLiteral("An error occurred in Claims Management transmission cleanup while deleting Transmission Component information")},
                  {QStringLiteral("DELETE FROM KVTRB WHERE %1").arg(oldBatches), {cut.time},
                   QStringLiteral("An error occurred in Claims Management transmission cleanup while deleting Transmission Batch information")},
                  {QStringLiteral("DELETE FROM KVCLB WHERE [Run ID] IN (SELECT [Run ID] FROM KVPRN WHERE %1)").arg(oldRuns),
                   runParams,
                   QStringLiteral("An error occurred in Claims Management transmission cleanup while deleting Claim Batch information")},
                  {QStringLiteral("DELETE FROM KVPRN WHERE %1").arg(oldRuns), runParams,
                   QStringLiteral("An error occurred in Claims Management transmission cleanup while deleting Print Run information")},
                  {QStringLiteral("DELETE FROM KVERA WHERE [Date Posted] < ? AND [Status] = ?"), {cut.time, 1},
                   QStringLiteral("An error occurred in Claims Management transmission cleanup while deleting Electronic Remittance information")}},
                 result);
    }
    addRow(result, 0, PracticeProcedures::Successful);
    return result;
}

// ------------------------------------------------------------------ SP_NextPrimaryKey

ProcedureResult nextPrimaryKey(Connection& c, const Args& args)
{
    const QString name = QStringLiteral("SP_NextPrimaryKey");
    // Never nullopt, because a null count already throws inside integerArg.
    const std::int64_t count = *integerArg(name, QStringLiteral("AKeyCount"), args[0], false);
    // The application ID is trimmed and upper-cased, so " abc" and "ABC" share one key row.
    const QString app = textArg(name, QStringLiteral("AAppID"), args[1]).trimmed().toUpper();
    // Keys are Integer columns: the last key handed out stays below the largest one.
    const std::int64_t maxNext = INT_MAX;
    // count ranges from 1 to INT_MAX - 1, so first + count - 1 always fits an Integer.
    if (count < 1 || count >= maxNext)
        badArgument(name, QStringLiteral("AKeyCount"), QStringLiteral("must be between 1 and %1").arg(maxNext - 1));
    if (app.isEmpty() || app.size() > 10)
        badArgument(name, QStringLiteral("AAppID"), QStringLiteral("must have 1 to 10 characters"));
    c.tableDef(QStringLiteral("KVKEY"));

    // Example: a first key of 100 with a count of 5 gives FirstKey 100 and LastKey 104.
    auto block = [](std::int64_t first, std::int64_t count) {
        return ProcedureResult{{QStringLiteral("FirstKey"), QStringLiteral("LastKey")},
                               {{Value(first), Value(first + count - 1)}}};
    };
    // The update locks the application's row until commit, so two workstations never get the
    // same block; the first block of an application inserts the row, and losing that race to
    // another workstation just means trying the update again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Transaction tx(c);
        // The guard Next Key <= maxNext - count keeps Next Key + count within INT_MAX. For
        // example, Next Key 100 with count 5 is updated to 105.
        const std::int64_t updated = TcpQuery::exec(
            c, QStringLiteral("UPDATE KVKEY SET [Next Key] = [Next Key] + ?, [Date Modified] = ? "
                              "WHERE [App ID] = ? AND [Next Key] <= ?"),
            {count, c.now(), app, maxNext - count});
        if (updated > 0) {
            // Read in the same transaction after the update, next - count is the old Next Key: 105
            // - 5 gives the block 100 to 104.
            const std::int64_t next =
                TcpQuery::scalar(c, QStringLiteral("SELECT [Next Key] FROM KVKEY WHERE [App ID] = ?"), {app}).toInt();
            tx.commit();
            return block(next - count, count);
        }
        // When no row was updated but the row exists, the guard failed, meaning fewer keys remain
        // than were asked for.
        if (!TcpQuery::scalar(c, QStringLiteral("SELECT [Next Key] FROM KVKEY WHERE [App ID] = ?"), {app}).isNull())
            throw DataError(DataError::EngineError,
                            QStringLiteral("Procedure %1: application %2 has fewer than %3 keys left.").arg(name, app).arg(count));
        try {
            // The new row starts after this first block: a count of 5 stores Next Key 6 and
            // returns keys 1 to 5.
            TcpQuery::exec(c, QStringLiteral("INSERT INTO KVKEY ([App ID], [Next Key], [Date Modified]) VALUES (?, ?, ?)"),
                           {app, count + 1, c.now()});
        } catch (const DataError& e) {
            // Only a duplicate row from a concurrent insert is retried, with a fresh transaction;
            // any other error propagates.
            if (e.code() != DataError::ConstraintViolation)
                throw;
            tx.rollback();
            continue;
        }
        tx.commit();
        return block(1, count);
    }
    // Reached only after all three attempts lost the insert race.
    throw DataError(DataError::EngineError, QStringLiteral("Procedure %1: no keys could be reserved for %2.").arg(name, app));
}

// ------------------------------------------------------------------ KSTAR_BOS

QString unescape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A backslash that is the last character is kept as it is.
        if (s[i] != u'\\' || i + 1 >= s.size()) {
            out += s[i];
            continue;
        }
        const QChar e = s[++i];
        // n, r and t after a backslash become the matching control characters. Any other character
        // after a backslash stands for itself, so two backslashes give one.
        out += e == u'n' ? QChar(u'\n') : e == u'r' ? QChar(u'\r') : e == u't' ? QChar(u'\t') : e;
    }
    return out;
}

bool isLogicalText(const QString& s)
{
    static const QStringList words = {
        QStringLiteral("T"), QStringLiteral("TRUE"), QStringLiteral("Y"), QStringLiteral("YES"), QStringLiteral("1"),
        QStringLiteral(".T."), QStringLiteral("F"), QStringLiteral("FALSE"), QStringLiteral("N"), QStringLiteral("NO"),
        QStringLiteral("0"), QStringLiteral(".F."),
    };
    // The text is trimmed and matched against the accepted words without regard to case. This only
    // validates the text; the field assignment does the conversion.
    return words.contains(s.trimmed().toUpper());
}

// The fields of a unique PRIMARY index of single fields: the key a record is found by.
QStringList primaryKeyFields(const TableDef& def)
{
    // No PRIMARY index, a non-unique one, or any part that is not one plain field each give an
    // empty list. An empty list means KSTAR_BOS never looks a record up.
    const IndexDef* primary = def.index(QStringLiteral("PRIMARY"));
    if (!primary || !primary->unique)
        return {};
    QStringList fields;
    for (const IndexPart& p : primary->parts()) {
        if (p.terms.size() != 1 || p.terms[0].literal)
            return {};
        // The name comes from the table definition's own spelling, so it compares equal to the
        // names stored in pairs.
        fields << def.field(p.terms[0].text)->name;
    }
    return fields;
}

ProcedureResult applyFieldValues(Connection& c, const Args& args)
{
    const QString name = QStringLiteral("KSTAR_BOS");
    // The value is checked as a required integer and then dropped.
    integerArg(name, QStringLiteral("AInstanceID"), args[0], false);   // who calls; not stored
    const QString pairsText = textArg(name, QStringLiteral("AFieldKeysAndValues"), args[1]);
    const QString tableArg = textArg(name, QStringLiteral("AApplyToTableNamed"), args[2]).trimmed();
    if (tableArg.isEmpty())
        badArgument(name, QStringLiteral("AApplyToTableNamed"), QStringLiteral("must name a table"));

    const QString table = tableNameFromFile(tableArg);
    const SchemaTable* declared = findSchemaTable(table);
    // The table must be in the schema, must not be a free table, and must exist on this
    // connection.
    if (!declared || declared->freeTable || !c.hasTable(table))
        throw DataError(DataError::UnknownTable, QStringLiteral("Table %1 is not a table of this practice.").arg(tableArg));
    // Users, passwords and the audit trail are changed by their own windows only.
    if (declared->group == u"Security" || declared->group == u"Audit")
        throw DataError(DataError::BadArguments, QStringLiteral("Table %1 cannot be changed through %2.").arg(table, name));
    const TableDef& def = c.tableDef(table);

    // Every name is checked before anything is written.
    QList<std::pair<QString, QString>> pairs;
    // Every line is checked before the transaction opens, so bad input fails with nothing written.
    for (QString line : pairsText.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        // Only the first '=' separates name from value, so a value may itself contain '='. For
        // example, "Note=a=b" sets Note to "a=b".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            badArgument(name, QStringLiteral("AFieldKeysAndValues"),
                        QStringLiteral("must hold \"Field=value\" lines; \"%1\" is not one").arg(line));
        // The field name is trimmed, but the value is kept exactly as written apart from
        // unescaping.
        const QString fieldName = line.left(eq).trimmed();
        const FieldDef* f = def.field(fieldName);
        if (!f)
            throw DataError(DataError::UnknownField, QStringLiteral("Table %1 has no field \"%2\".").arg(table, fieldName));
        // Duplicates are compared by the definition's name, so two spellings that def.field
        // resolves to one field are still caught.
        for (const auto& p : pairs)
            if (p.first == f->name)
                badArgument(name, QStringLiteral("AFieldKeysAndValues"), QStringLiteral("names the field \"%1\" twice").arg(f->name));
        const QString value = unescape(line.mid(eq + 1));
        // An empty value passes this check because it clears the field.
        if (f->type == FieldType::Logical && !value.isEmpty() && !isLogicalText(value))
            throw DataError(DataError::BadArguments, QStringLiteral("\"%1\" is not a valid value for field %2 of table %3.")
                                                         .arg(value, f->name, table));
        pairs.append({f->name, value});
    }
    if (pairs.isEmpty())
        badArgument(name, QStringLiteral("AFieldKeysAndValues"), QStringLiteral("names no field"));

    auto given = [&](const QString& field) -> const QString* {
        for (const auto& p : pairs)
            if (p.first == field)
                return &p.second;
        return nullptr;
    };
    const QStringList keyFields = primaryKeyFields(def);
    // byKey holds only when every key field is given; key then holds their values as text, in
    // index order.
    bool byKey = !keyFields.isEmpty();
    QList<Value> key;
    for (const QString& k : keyFields) {
        const QString* v = given(k);
        if (!v) {
            byKey = false;
            break;
        }
        key << Value(*v);
    }
    const int autoInc = def.autoIncField();
    const QString autoIncName = autoInc >= 0 ? def.fields[autoInc].name : QString();
    // The AutoInc field may be given only as part of a complete key, where it selects an existing
    // record. Given any other way, it is refused. When the key is incomplete, an insert is allowed
    // only if the key contains the AutoInc field.
    if (autoInc >= 0 && given(autoIncName) && !(byKey && keyFields.contains(autoIncName)))
        throw DataError(DataError::BadArguments,
                        QStringLiteral("Field %1 of table %2 is numbered by the database.").arg(autoIncName, table));
    // Without the key a record is inserted, which only makes sense where the database numbers it.
    if (!byKey && !keyFields.isEmpty() && !keyFields.contains(autoIncName))
        badArgument(name, QStringLiteral("AFieldKeysAndValues"),
                    QStringLiteral("must give the key of table %1 (%2)").arg(table, keyFields.join(QStringLiteral(", "))));

    Transaction tx(c);
    TcpTable t(c);
    t.setTableName(table);
    bool found = false;
    if (byKey) {
        t.setIndexName(QStringLiteral("PRIMARY"));
        t.setExactMatch(true);
        t.open();
        // An exact-match search on the PRIMARY index with the key values decides between update
        // and insert.
        found = t.findKey(key);
    } else {
        // Without a key lookup, the table is opened only to append a record.
        t.open();
    }
    if (found) {
        t.edit();
        for (const auto& [field, value] : pairs)
            if (!keyFields.contains(field))
                t.setValue(field, value);
    } else {
        // A database-numbered record cannot be created with a chosen number, so a missing AutoInc
        // key is an error rather than an insert.
        if (byKey && keyFields.contains(autoIncName))
            throw DataError(DataError::BadArguments,
                            QStringLiteral("Table %1 has no record with %2 %3.").arg(table, autoIncName, *given(autoIncName)));
        t.append();
        for (const auto& [field, value] : pairs)
            t.setValue(field, value);
    }
    t.post();
    QString out = found ? QStringLiteral("Updated") : QStringLiteral("Inserted");
    // The number is read after post, so an appended record reports the number the database gave
    // it, for example "Inserted 17". Tables without an AutoInc field get just the word.
    if (autoInc >= 0)
        out += u' ' + t.field(autoInc).asString();
    tx.commit();
    return ProcedureResult{{QStringLiteral("KSTAR_BOS_OUT")}, {{Value(out)}}};
}

} // namespace

namespace PracticeProcedures {

void install(ProcedureRegistry& registry)
{
    // The number given with each name matches how many entries of args its function reads; the two
    // cleanups read none.
    registry.add(QStringLiteral("SP_SETAMOUNTANDFDOS"), 2, setAmountAndFirstDateOfService);
    registry.add(QStringLiteral("sp_DeleteClaims"), 1, deleteClaims);
    registry.add(QStringLiteral("sp_ClaimsManagementClaimsCleanup"), 0, claimsCleanup);
    registry.add(QStringLiteral("sp_ClaimsManagementTransmissionCleanup"), 0, transmissionCleanup);
    registry.add(QStringLiteral("SP_NextPrimaryKey"), 2, nextPrimaryKey);
    registry.add(QStringLiteral("KSTAR_BOS"), 3, applyFieldValues);
}

} // namespace PracticeProcedures
