/*
 * Checks a practice's accounting tables for rows that disagree with each other, using read-only
 * queries, and returns every disagreement as a Breach. run() calls the checks in a fixed order
 * through a table of member pointers. After the first step, the engine's integrity check, it stops
 * if that step found anything. The remaining steps each run one or more SQL statements through
 * eachRow and turn every offending row into a Breach with a table, a row key and a detail showing
 * both figures. Only the patient-balance check compares against values computed in C++, by calling
 * Balances::patientBalances per chart.
 */
#include "PracticeCheck.h"

#include "Balances.h"
#include "Connection.h"
#include "Formats.h"
#include "PostingOptions.h"

namespace {

QString money(Currency amount) { return formatNumber(u"0.00##", amount); }

// An invalid date prints as "(none)", so a missing date on either side still reads clearly in the
// detail.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("(none)"); }

QString entryKey(std::int64_t entry) { return QStringLiteral("Entry Number %1").arg(entry); }

// Runs a statement of the program's dialect and hands each row to `row`.
template <typename F>
void eachRow(Connection& c, const QString& sql, F row)
{
    // The statement is owned here and released when eachRow returns, before the caller issues its
    // next query.
    std::unique_ptr<Statement> st = c.prepare(sql);
    while (st->next())
        row(*st);
}

// Reads the column as a double and converts it to Currency, so SQL sums and stored amounts are
// compared in the same type.
Currency moneyAt(Statement& st, int column) { return st.value(column, FieldType::Double).toCurrency(); }

} // namespace

QString Breach::kindName(Kind kind)
{
    switch (kind) {
    case Kind::PaidAmounts: return QStringLiteral("amounts paid");
    case Kind::Unapplied: return QStringLiteral("unapplied amount");
    case Kind::OrphanApplication: return QStringLiteral("application");
    case Kind::MissingClaim: return QStringLiteral("claim number");
    case Kind::MissingStatement: return QStringLiteral("statement number");
    case Kind::PatientBalance: return QStringLiteral("patient balance");
    case Kind::Integrity: return QStringLiteral("integrity");
    }
    // Reached only for a value outside the enumerators, since the switch returns for each of the
    // seven.
    return {};
}

// For example: "amounts paid: KVTRN Entry Number 17: Guarantor Amount Paid is 50.00; its
// applications sum to 40.00".
QString Breach::text() const { return QStringLiteral("%1: %2 %3: %4").arg(kindName(kind), table, key, detail); }

QList<Breach> PracticeCheck::run(const Progress& progress)
{
    QList<Breach> all;
    const struct {
        const char* title;
        QList<Breach> (PracticeCheck::*step)();
    } steps[] = {
        {"The engine's integrity check", &PracticeCheck::engineIntegrity},
        {"Amounts paid of the charges", &PracticeCheck::paidAmounts},
        {"Unapplied amounts of the payments", &PracticeCheck::unappliedAmounts},
        {"Payment applications", &PracticeCheck::orphanApplications},
        {"Claim and statement numbers", &PracticeCheck::missingClaimsAndStatements},
        {"Patient balances", &PracticeCheck::patientBalances},
    };
    const int count = int(std::size(steps));
    for (int i = 0; i < count; ++i) {
        // Steps are numbered from 1, so the first call is progress(1, 6, "The engine's integrity
        // check").
        if (progress)
            progress(i + 1, count, QString::fromLatin1(steps[i].title));
        // Breaches accumulate in step order, so the output is grouped by check.
        all += (this->*steps[i].step)();
        if (i == 0 && !all.isEmpty())
            break;   // the accounting read over damaged storage would only add noise or fail
    }
    return all;
}

QList<Breach> PracticeCheck::engineIntegrity()
{
    QList<Breach> breaches;
    for (const QString& problem : m_c.integrityProblems())
        breaches.append({Breach::Kind::Integrity, QStringLiteral("database"), m_c.location(), problem});
    return breaches;
}

QList<Breach> PracticeCheck::paidAmounts()
{
    // The sums by payer as the recomputation after a save makes them: "1", "2", "3", "G", "A", and
    // blank for adjustments; other letters count nowhere. A deductible records what the carrier
    // left to the patient and pays nothing, so its applications stay out.
    static const char* const payers[] = {"1", "2", "3", "G", "A"};
    QStringList sums;
    for (const char* p : payers)
        sums << QStringLiteral("SUM(CASE WHEN x.[Who Paid] = '%1' THEN x.[Payment Amount] ELSE 0 END)").arg(QLatin1String(p));
    // The sixth sum collects applications with no payer letter, which are adjustments. Any other
    // letter falls into none of the six sums.
    sums << QStringLiteral("SUM(CASE WHEN x.[Who Paid] IS NULL OR x.[Who Paid] = '' THEN x.[Payment Amount] ELSE 0 END)");
    // The subquery sums the applications of each charge by payer. It drops applications whose
    // payment is a 'P' transaction. An application whose payment row is missing still counts,
    // because its joined type is NULL. Only transactions of types 'A' through 'H' are checked.
    const QString sql =
        QStringLiteral(
            "SELECT t.[Entry Number], t.[Insurance 1 Amount Paid], t.[Insurance 2 Amount Paid], "
            "t.[Insurance 3 Amount Paid], t.[Guarantor Amount Paid], t.[Attorney Amount Paid], t.[Adjustment Amount], "
            "s.i1, s.i2, s.i3, s.g, s.a, s.adj FROM KVTRN t LEFT JOIN ("
            "SELECT x.[Charge Reference] AS ref, %1 AS i1, %2 AS i2, %3 AS i3, %4 AS g, %5 AS a, %6 AS adj "
            "FROM KVPAX x LEFT JOIN KVTRN p ON p.[Entry Number] = x.[Payment Reference] "
            "WHERE p.[Transaction Type] IS NULL OR p.[Transaction Type] <> 'P' GROUP BY x.[Charge Reference]"
            ") s ON s.ref = t.[Entry Number] "
            "WHERE t.[Transaction Type] >= 'A' AND t.[Transaction Type] <= 'H' ORDER BY t.[Entry Number]")
            .arg(sums[0], sums[1], sums[2], sums[3], sums[4], sums[5]);
    static const char* const columns[] = {"Insurance 1 Amount Paid", "Insurance 2 Amount Paid", "Insurance 3 Amount Paid",
                                          "Guarantor Amount Paid",   "Attorney Amount Paid",    "Adjustment Amount"};
    QList<Breach> out;
    eachRow(m_c, sql, [&](Statement& st) {
        const std::int64_t entry = st.value(0, FieldType::Integer).toInt();
        // Column 1+i holds the stored amount and column 7+i its matching sum. For example, i = 0
        // pairs Insurance 1 Amount Paid with the payer "1" sum. A charge gets one breach for each
        // column that differs, so up to six.
        for (int i = 0; i < 6; ++i) {
            const Currency stored = moneyAt(st, 1 + i);
            const Currency applied = moneyAt(st, 7 + i);
            if (stored != applied)
                out.append({Breach::Kind::PaidAmounts, QStringLiteral("KVTRN"), entryKey(entry),
                            QStringLiteral("%1 is %2; its applications sum to %3")
                                .arg(QLatin1String(columns[i]), money(stored), money(applied))});
        }
    });
    return out;
}

QList<Breach> PracticeCheck::unappliedAmounts()
{
    // Transaction types 'I' through 'R' are read as payments, and the 'P' deductibles are among
    // them. Applications are summed per payment across all charges.
    const QString sql = QStringLiteral(
        "SELECT t.[Entry Number], t.[Transaction Type], t.[Amount], t.[Unapplied Amount], s.applied FROM KVTRN t "
        "LEFT JOIN (SELECT [Payment Reference] AS ref, SUM([Payment Amount]) AS applied FROM KVPAX "
        "GROUP BY [Payment Reference]) s ON s.ref = t.[Entry Number] "
        "WHERE t.[Transaction Type] >= 'I' AND t.[Transaction Type] <= 'R' ORDER BY t.[Entry Number]");
    QList<Breach> out;
    eachRow(m_c, sql, [&](Statement& st) {
        const std::int64_t entry = st.value(0, FieldType::Integer).toInt();
        const bool deductible = st.value(1, FieldType::Char).toString().trimmed() == u"P";
        const Currency amount = moneyAt(st, 2);
        const Currency stored = moneyAt(st, 3);
        const Currency applied = moneyAt(st, 4);
        // For example, an Amount of 100.00 with applications totalling 70.00 must leave 30.00
        // unapplied. A stored 25.00 is a breach. A deductible must hold 0 whatever its
        // applications.
        const Currency expected = deductible ? Currency() : amount - applied;
        if (stored != expected)
            out.append({Breach::Kind::Unapplied, QStringLiteral("KVTRN"), entryKey(entry),
                        deductible ? QStringLiteral("Unapplied Amount of a deductible is %1; it must be 0").arg(money(stored))
                                   : QStringLiteral("Unapplied Amount is %1; Amount %2 less applications %3 leaves %4")
                                         .arg(money(stored), money(amount), money(applied), money(expected))});
    });
    return out;
}

QList<Breach> PracticeCheck::orphanApplications()
{
    // The two LEFT JOINs with the NULL test keep only applications whose payment or charge
    // transaction does not exist.
    const QString sql = QStringLiteral(
        "SELECT x.[Payment Reference], x.[Charge Reference], p.[Entry Number], c.[Entry Number] FROM KVPAX x "
        "LEFT JOIN KVTRN p ON p.[Entry Number] = x.[Payment Reference] "
        "LEFT JOIN KVTRN c ON c.[Entry Number] = x.[Charge Reference] "
        "WHERE p.[Entry Number] IS NULL OR c.[Entry Number] IS NULL "
        "ORDER BY x.[Payment Reference], x.[Charge Reference]");
    QList<Breach> out;
    eachRow(m_c, sql, [&](Statement& st) {
        const std::int64_t payment = st.value(0, FieldType::Integer).toInt();
        const std::int64_t charge = st.value(1, FieldType::Integer).toInt();
        // The WHERE clause ensures at least one side is missing, so this list is never empty. When
        // both are missing the detail reads "no transaction for the payment 9 and the charge 4".
        QStringList missing;
        if (st.isNull(2))
            missing << QStringLiteral("payment %1").arg(payment);
        if (st.isNull(3))
            missing << QStringLiteral("charge %1").arg(charge);
        out.append({Breach::Kind::OrphanApplication, QStringLiteral("KVPAX"),
                    QStringLiteral("Payment Reference %1, Charge Reference %2").arg(payment).arg(charge),
                    QStringLiteral("no transaction for the %1").arg(missing.join(QStringLiteral(" and the ")))});
    });
    return out;
}

QList<Breach> PracticeCheck::missingClaimsAndStatements()
{
    QList<Breach> out;
    const struct {
        const char* column;
        const char* table;
        Breach::Kind kind;
    } refs[] = {
        {"Claim Number", "KVCLA", Breach::Kind::MissingClaim},
        {"Statement Number", "KVSTA", Breach::Kind::MissingStatement},
    };
    // The same anti-join runs once for claims and once for statements, so all claim breaches come
    // before the statement breaches.
    for (const auto& r : refs) {
        const QString column = QString::fromLatin1(r.column);
        const QString table = QString::fromLatin1(r.table);
        // A zero number means no reference and is skipped. A non-zero number with no matching row
        // in the referenced table is a breach.
        const QString sql = QStringLiteral("SELECT t.[Entry Number], t.[%1] FROM KVTRN t LEFT JOIN %2 k ON k.[%1] = t.[%1] "
                                           "WHERE t.[%1] <> 0 AND k.[%1] IS NULL ORDER BY t.[Entry Number]")
                                .arg(column, table);
        eachRow(m_c, sql, [&](Statement& st) {
            out.append({r.kind, QStringLiteral("KVTRN"), entryKey(st.value(0, FieldType::Integer).toInt()),
                        QStringLiteral("%1 %2 is not in %3").arg(column).arg(st.value(1, FieldType::Integer).toInt()).arg(table)});
        });
    }
    return out;
}

QList<Breach> PracticeCheck::patientBalances()
{
    // Read once and used for every chart's recomputation.
    const bool enforce = PostingOptions::read(m_c).enforceAcceptAssignment;
    struct Stored {
        QString chart;
        Balances::PatientBalances b;
    };
    QList<Stored> stored;
    // All stored rows are collected first. The KVPAT statement is then finished before
    // patientBalances runs its own queries on the same connection.
    eachRow(m_c,
            QStringLiteral("SELECT [Chart Number], [Patient Reference Balance], [Patient_Remainder_Balance], "
                           "[Date of Last Payment], [Last Payment Amount], [Last Patient Payment Date], "
                           "[Last Patient Payment Amount] FROM KVPAT ORDER BY [Chart Number]"),
            [&](Statement& st) {
                Stored s;
                // Trimmed, because this value is passed back to patientBalances as the chart to
                // compute and becomes the breach key "Chart ...".
                s.chart = st.value(0, FieldType::Char).toString().trimmed();
                s.b.accountTotal = moneyAt(st, 1);
                s.b.patientRemainder = moneyAt(st, 2);
                s.b.lastPaymentDate = st.value(3, FieldType::Date).toDate();
                s.b.lastPaymentAmount = moneyAt(st, 4);
                s.b.lastPatientPaymentDate = st.value(5, FieldType::Date).toDate();
                s.b.lastPatientPaymentAmount = moneyAt(st, 6);
                stored.append(s);
            });

    QList<Breach> out;
    for (const Stored& s : stored) {
        const Balances::PatientBalances want = Balances::patientBalances(m_c, s.chart, enforce);
        // Charts whose whole set of fields matches are skipped. A mismatch yields one breach per
        // chart, listing each differing field, joined by "; ".
        if (want == s.b)
            continue;
        QStringList diffs;
        auto moneyDiff = [&](const char* column, Currency have, Currency expected) {
            if (have != expected)
                diffs << QStringLiteral("%1 is %2, not %3").arg(QLatin1String(column), money(have), money(expected));
        };
        auto dateDiff = [&](const char* column, const QDate& have, const QDate& expected) {
            if (have != expected)
                diffs << QStringLiteral("%1 is %2, not %3").arg(QLatin1String(column), dateText(have), dateText(expected));
        };
        moneyDiff("Patient Reference Balance", s.b.accountTotal, want.accountTotal);
        moneyDiff("Patient_Remainder_Balance", s.b.patientRemainder, want.patientRemainder);
        dateDiff("Date of Last Payment", s.b.lastPaymentDate, want.lastPaymentDate);
        moneyDiff("Last Payment Amount", s.b.lastPaymentAmount, want.lastPaymentAmount);
        dateDiff("Last Patient Payment Date", s.b.lastPatientPaymentDate, want.lastPatientPaymentDate);
        moneyDiff("Last Patient Payment Amount", s.b.lastPatientPaymentAmount, want.lastPatientPaymentAmount);
        out.append({Breach::Kind::PatientBalance, QStringLiteral("KVPAT"), QStringLiteral("Chart ") + s.chart,
                    diffs.join(QStringLiteral("; "))});
    }
    return out;
}
