/*
 * Assembles one claim for output from its claim row, its case, patient, insured, carriers,
 * providers, facility and charge lines, plus what earlier payers paid and adjusted when the claim
 * is for position 2 or 3. The constructor builds every SELECT once. read() runs them through the
 * connection's cached statements, resetting each before binding and after reading so the next
 * lookup can reuse it. Master rows are kept in per-reader hashes keyed by trimmed, upper-cased
 * code, and each hash is emptied whole once it holds 4096 entries. The practice row is read once,
 * on the first claim.
 */
#include "ClaimReader.h"

#include "Connection.h"
#include "RowQueries.h"
#include "TransactionTypes.h"

using namespace ClaimOut;

namespace {

// The case's policy columns for the three payer slots, in the order the case SELECT lists them:
// slot p (0-based) starts at result column 6 + 5 * p.
const char* const CaseColumns[3][5] = {
    {"Insurance Carrier #1", "Insured #1", "Insured Relationship #1", "Policy Number #1", "Group Number #1"},
    {"Insurance Carrier #2", "Insured #2", "Insured Relationship #2", "Policy Number #2", "Group Number #2"},
    {"Insurance Carrier #3", "Insured #3", "Insured Relationship #3", "Policy Number #3", "Group Number #3"},
};

// Builds an Address by column name, for rows read with SELECT * (the practice and the facility).
Address address(const RowData& r)
{
    return {r.text(QStringLiteral("Street 1")), r.text(QStringLiteral("Street 2")), r.text(QStringLiteral("City")),
            r.text(QStringLiteral("State")), r.text(QStringLiteral("Zip Code"))};
}

// A column of the current row as RowData::text() gives it: the engine's value as text,
// right-trimmed.
QString text(Statement& st, int column)
{
    QString s = st.value(column).toString();
    qsizetype n = s.size();
    // Only trailing whitespace is dropped, so callers that need leading spaces gone add trimmed()
    // themselves.
    while (n > 0 && s[n - 1].isSpace())
        --n;
    s.truncate(n);
    return s;
}

// The five address columns from `first` on.
Address address(Statement& st, int first)
{
    // Relies on the five address columns being adjacent and in the Street 1 .. Zip Code order of
    // the `address` list in the constructor.
    return {text(st, first), text(st, first + 1), text(st, first + 2), text(st, first + 3), text(st, first + 4)};
}


} // namespace

// Column positions follow the SELECT lists built in the constructor.
struct ClaimReader::CaseRow {
    // Set only when the case row is found. Without it, read() leaves the payers with just their
    // position and skips the case's flags and referring provider.
    bool found = false;
    bool relatedToEmployment = false;
    QString relatedToAccident, accidentState, referringProvider, assignedProvider, facility;
    struct Policy {
        QString carrier, insured, relationship, policyNumber, groupNumber;
        // Read from result columns 21..23, after the fifteen policy columns.
        bool acceptAssignment = false;
    } policies[3];
};

ClaimReader::ClaimReader(Connection& c) : m_c(c)
{
    // Each lookup compares the expression its index is on, so that it is a seek on either engine.
    // Only the columns the outputs use: cases and transactions are wide tables.
    auto byKey = [&](const char* table, const QString& columns, const char* column, bool upper) {
        // One bound parameter, matched against whatever key expression RowQueries::keyColumn gives
        // for the table and column; `upper` is passed through to it.
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
            .arg(columns, QLatin1String(table), RowQueries::keyColumn(c, QString::fromLatin1(table), QString::fromLatin1(column), upper));
    };
    // One SELECT per payer position, each naming only that position's receiver column (position 2
    // reads [EMC Receiver 2]). This order fixes the indexes read() uses: chart 0, case 1, receiver
    // 2, carriers 7..9, diagnoses 10..17.
    for (int position = 1; position <= 3; ++position)
        m_claimSql[position - 1] =
            QStringLiteral("SELECT [Chart Number], [Case Number], [EMC Receiver %1], [Frequency_Type], [Date Created], [Provider], [Facility], "
                           "[Insurance Carrier 1], [Insurance Carrier 2], [Insurance Carrier 3], [Diagnosis Code 1], [Diagnosis Code 2], "
                           "[Diagnosis Code 3], [Diagnosis Code 4], [Diagnosis_Code5], [Diagnosis_Code6], [Diagnosis_Code7], [Diagnosis_Code8] "
                           "FROM KVCLA WHERE [Claim Number] = ?")
                .arg(position);
    const QString address = QStringLiteral("[Street 1], [Street 2], [City], [State], [Zip Code]");
    // Patient columns 0..7, then the address from column 8, as person() reads them.
    m_patientSql = byKey("KVPAT",
                         QStringLiteral("[Chart Number], [Last Name], [First Name], [Middle Initial], [Phone 1], [Date of Birth], [Sex], "
                                        "[Signature on File], ") + address,
                         "Chart Number", true);
    // Carrier: code 0, name 1, payer number 2, type 3, then the address from column 4.
    m_carrierSql = byKey("KVINS", QStringLiteral("[Code], [Name], [EMC Payor Number], [Type], ") + address, "Code", true);
    const QString provider = QStringLiteral("[Code], [Last Name], [First Name], [Middle Initial], [Credentials], [National Provider Identifier], "
                                            "[SSN or Fed Tax ID], [Federal Tax ID Indicator], [Taxonomy_Code], ") + address;
    // The same column list serves both provider tables, so provider() reads both with one lambda;
    // the address starts at column 9.
    m_providerSql = byKey("KVPHY", provider, "Code", true);
    m_referringSql = byKey("KVRPH", provider, "Code", true);
    // The case columns: six case fields (0..5), then fifteen policy columns (6..20), then three
    // accept-assignment flags (21..23).
    QStringList caseColumns = {QStringLiteral("[Related to Employment]"), QStringLiteral("[Related to Accident]"), QStringLiteral("[Accident State]"),
                               QStringLiteral("[Referring Provider]"), QStringLiteral("[Assigned Provider]"), QStringLiteral("[Facility]")};
    for (const auto& cols : CaseColumns)
        for (const char* col : cols)
            caseColumns << QStringLiteral("[%1]").arg(QLatin1String(col));
    for (int p = 1; p <= 3; ++p)
        caseColumns << QStringLiteral("[Accept Assignment #%1]").arg(p);
    // The case number is matched without upper-casing, unlike the code keys.
    m_caseSql = byKey("KVCAS", caseColumns.join(QStringLiteral(", ")), "Case Number", false);
    // Charge transactions only, ordered by service date, then entry number. Columns 11..18 are the
    // eight diagnosis pointer flags.
    m_linesSql = QStringLiteral("SELECT [Entry Number], [Date From], [Date To], [Procedure Code], [Modifier 1], [Modifier 2], [Modifier 3], "
                                "[Modifier 4], [Place of Service], [Units], [Amount], [Diagnosis 1], [Diagnosis 2], [Diagnosis 3], "
                                "[Diagnosis 4], [Diagnosis_5], [Diagnosis_6], [Diagnosis_7], [Diagnosis_8] FROM KVTRN WHERE %1 = ? AND ")
                     .arg(RowQueries::keyColumn(c, QStringLiteral("KVTRN"), QStringLiteral("Claim Number"))) +
                 TransactionTypes::sql(TransactionTypes::Class::Charge) + QStringLiteral(" ORDER BY [Date From], [Entry Number]");
}

const RowData& ClaimReader::cachedRow(QHash<QString, RowData>& cache, const QString& sql, const QString& key)
{
    // Keys are normalized, so " abc" and "ABC" share one entry. A blank key is stored as an empty
    // RowData without a query.
    const QString k = key.trimmed().toUpper();
    auto it = cache.find(k);
    if (it == cache.end()) {
        // At 4096 entries the whole cache is dropped rather than evicted piecemeal. A returned
        // reference should be used before the next lookup in the same cache.
        if (cache.size() >= 4096)
            cache.clear();
        RowData r;
        if (!k.isEmpty())
            r = RowQueries::cachedOne(m_c, sql, {k}).value_or(RowData());
        it = cache.insert(k, r);
    }
    return *it;
}

namespace {

// The entry of `cache` for `key` (trimmed, upper-cased), read by `read` from the statement of `sql`
// when the key is new: `read` fills the entry from the row found, and is not called for a blank
// key or one not on file. Patients are many; a run over a large practice keeps only the recent ones.
template <typename T, typename Read>
const T& cachedEntry(Connection& c, QHash<QString, T>& cache, const QString& sql, const QString& key, Read read)
{
    const QString k = key.trimmed().toUpper();
    auto it = cache.find(k);
    if (it != cache.end())
        return *it;
    if (cache.size() >= 4096)
        cache.clear();
    // A blank key or a missing row leaves the entry default-built, e.g. a Carrier with found
    // false.
    T entry{};
    if (!k.isEmpty()) {
        Statement& st = c.cached(sql);
        // The reset before binding restarts a statement an earlier use left mid-step. The reset
        // after releases it for the next lookup.
        st.reset();
        st.bind(0, k);
        if (st.next())
            read(st, entry);
        st.reset();
    }
    // Misses are inserted too, so an unknown key costs one query per cache generation.
    return *cache.insert(k, entry);
}

} // namespace

Person ClaimReader::person(const QString& chart)
{
    // Returned by value, so a later clear of the cache does not affect the caller's copy. Birth
    // date and signature flag are typed values; the rest is right-trimmed text.
    return cachedEntry(m_c, m_patients, m_patientSql, chart, [](Statement& st, Person& p) {
        p.chart = text(st, 0);
        p.last = text(st, 1);
        p.first = text(st, 2);
        p.middle = text(st, 3);
        p.phone = text(st, 4);
        p.birth = st.value(5).toDate();
        p.sex = text(st, 6);
        p.signatureOnFile = st.value(7).toBool();
        p.address = address(st, 8);
    });
}

const ClaimReader::Carrier& ClaimReader::carrier(const QString& code)
{
    return cachedEntry(m_c, m_carriers, m_carrierSql, code, [](Statement& st, Carrier& ins) {
        // `found` lets callers tell a known carrier from an unknown code; the payer number and
        // type are trimmed on both sides.
        ins.found = true;
        ins.name = text(st, 1);
        ins.payerId = text(st, 2).trimmed();
        ins.type = text(st, 3).trimmed();
        ins.address = address(st, 4);
    });
}

Provider ClaimReader::provider(const QString& table, const QString& code)
{
    // Any table other than "KVPHY" goes to the referring-provider cache and SQL. The two caches
    // stay apart because the same code can be on file in both tables.
    const bool own = table == QLatin1String("KVPHY");
    return cachedEntry(m_c, own ? m_providers : m_referring, own ? m_providerSql : m_referringSql, code, [](Statement& st, Provider& p) {
        p.code = text(st, 0);
        p.last = text(st, 1);
        p.first = text(st, 2);
        p.middle = text(st, 3);
        p.credentials = text(st, 4);
        p.npi = text(st, 5).trimmed();
        p.taxId = text(st, 6).trimmed();
        p.taxIdIsEin = st.value(7).toBool();
        p.taxonomy = text(st, 8).trimmed();
        p.address = address(st, 9);
    });
}

void ClaimReader::fillPayer(Payer& payer, const CaseRow& caseRow, const QString& patientChart)
{
    // payer.position must already be 1..3; read() sets it before calling.
    const CaseRow::Policy& policy = caseRow.policies[payer.position - 1];
    payer.carrier = policy.carrier.trimmed().toUpper();
    // No carrier in this case slot: the payer keeps only its position.
    if (payer.carrier.isEmpty())
        return;
    const Carrier& ins = carrier(payer.carrier);
    payer.name = ins.name;
    payer.address = ins.address;
    payer.payerId = ins.payerId;
    payer.type = ins.type;
    QString insured = policy.insured.trimmed();
    payer.relationship = policy.relationship.trimmed();
    // With no insured on the case, the patient is the insured. If the relationship is also blank
    // it becomes "Self"; the same happens when the insured named is the patient's own chart, in
    // any letter case.
    if (insured.isEmpty())
        insured = patientChart;
    if (payer.relationship.isEmpty() && insured.compare(patientChart, Qt::CaseInsensitive) == 0)
        payer.relationship = QStringLiteral("Self");
    payer.insured = person(insured);
    payer.policyNumber = policy.policyNumber.trimmed();
    payer.groupNumber = policy.groupNumber.trimmed();
    payer.acceptAssignment = policy.acceptAssignment;
}

// `position` must be 1..3; it indexes m_claimSql without a check.
std::optional<Claim> ClaimReader::read(std::int64_t claimNumber, int position)
{
    Claim claim;
    QString chart, providerCode, facility;
    QString onClaim[3];
    {
        Statement& st = m_c.cached(m_claimSql[position - 1]);
        st.reset();
        st.bind(0, claimNumber);
        // Claim not on file: the statement is reset before returning nullopt.
        if (!st.next()) {
            st.reset();
            return std::nullopt;
        }
        claim.number = claimNumber;
        claim.position = position;
        chart = text(st, 0).trimmed();
        claim.caseNumber = st.value(1).toInt();
        claim.receiver = text(st, 2).trimmed().toUpper();
        claim.frequency = text(st, 3).trimmed();
        claim.created = st.value(4).toDate();
        providerCode = text(st, 5).trimmed();
        facility = text(st, 6).trimmed();
        // The claim's own carriers, upper-cased to compare with the case's carrier codes below.
        for (int p = 0; p < 3; ++p)
            onClaim[p] = text(st, 7 + p).trimmed().toUpper();
        // All eight diagnosis columns are appended, blanks included, so index d stays diagnosis d
        // + 1.
        for (int d = 0; d < 8; ++d)
            claim.diagnoses << text(st, 10 + d).trimmed();
        st.reset();
    }
    claim.patient = person(chart);
    // A chart not on file still keeps its number on the claim.
    if (claim.patient.chart.isEmpty())
        claim.patient.chart = chart;

    CaseRow caseRow;
    {
        Statement& st = m_c.cached(m_caseSql);
        st.reset();
        st.bind(0, claim.caseNumber);
        if (st.next()) {
            caseRow.found = true;
            caseRow.relatedToEmployment = st.value(0).toBool();
            caseRow.relatedToAccident = text(st, 1);
            caseRow.accidentState = text(st, 2);
            caseRow.referringProvider = text(st, 3);
            caseRow.assignedProvider = text(st, 4);
            caseRow.facility = text(st, 5);
            for (int p = 0; p < 3; ++p) {
                CaseRow::Policy& policy = caseRow.policies[p];
                const int at = 6 + 5 * p;
                policy.carrier = text(st, at);
                policy.insured = text(st, at + 1);
                policy.relationship = text(st, at + 2);
                policy.policyNumber = text(st, at + 3);
                policy.groupNumber = text(st, at + 4);
                policy.acceptAssignment = st.value(21 + p).toBool();
            }
        }
        st.reset();
    }
    // Every payer gets its position, even when the case is missing.
    for (int p = 1; p <= 3; ++p) {
        claim.payers[p - 1].position = p;
        if (caseRow.found)
            fillPayer(claim.payers[p - 1], caseRow, chart);
    }
    // The claim keeps the carriers it was made for; the case may have changed since.
    for (int p = 1; p <= 3; ++p) {
        // When the claim's carrier for a slot differs from the case's, only the name, address and
        // payer ID are replaced. The insured, policy, relationship and type stay as the case gave
        // them.
        if (!onClaim[p - 1].isEmpty() && onClaim[p - 1] != claim.payers[p - 1].carrier) {
            const Carrier& ins = carrier(onClaim[p - 1]);
            Payer& payer = claim.payers[p - 1];
            payer.carrier = onClaim[p - 1];
            payer.name = ins.name;
            payer.address = ins.address;
            payer.payerId = ins.payerId;
        }
    }
    if (caseRow.found) {
        claim.relatedToEmployment = caseRow.relatedToEmployment;
        claim.relatedToAccident = caseRow.relatedToAccident.trimmed();
        claim.accidentState = caseRow.accidentState.trimmed();
        claim.referring = provider(QStringLiteral("KVRPH"), caseRow.referringProvider);
    }
    claim.patientSignatureOnFile = claim.patient.signatureOnFile;

    // The practice is read once per reader. An empty table leaves m_practice empty, and the flag
    // stops it from being read again.
    if (!m_practiceRead) {
        m_practice = RowQueries::selectOne(m_c, QStringLiteral("SELECT * FROM KVPRA")).value_or(RowData());
        m_practiceRead = true;
    }
    // The claim's own provider comes first, then the case's assigned provider.
    if (providerCode.isEmpty())
        providerCode = caseRow.assignedProvider.trimmed();
    claim.rendering = provider(QStringLiteral("KVPHY"), providerCode);
    if (!m_practice.isEmpty()) {
        claim.practiceName = m_practice.text(QStringLiteral("Practice Name"));
        claim.practiceAddress = address(m_practice);
        claim.practicePhone = m_practice.text(QStringLiteral("Phone"));
        claim.practiceNpi = m_practice.text(QStringLiteral("National Provider Identifier")).trimmed();
        claim.practiceTaxId = m_practice.text(QStringLiteral("Federal Tax ID")).trimmed();
    }
    // A practice record without its own identifiers bills under the provider's.
    if (claim.practiceNpi.isEmpty())
        claim.practiceNpi = claim.rendering.npi;
    if (claim.practiceTaxId.isEmpty())
        claim.practiceTaxId = claim.rendering.taxId;
    // A blank practice name falls back to the rendering provider's last name.
    if (claim.practiceName.trimmed().isEmpty())
        claim.practiceName = claim.rendering.last;

    // The claim's facility comes first, then the case's. It is looked up only when a KVADD table
    // exists.
    if (facility.isEmpty())
        facility = caseRow.facility.trimmed();
    if (!facility.isEmpty() && m_c.hasTable(QStringLiteral("KVADD"))) {
        // The SQL text is rebuilt on each call, but rows are cached by facility code, so a
        // repeated facility is not queried again.
        const RowData& a = cachedRow(
            m_addresses, QStringLiteral("SELECT * FROM KVADD WHERE %1 = ?").arg(RowQueries::keyColumn(m_c, QStringLiteral("KVADD"), QStringLiteral("Code"), true)),
            facility);
        if (!a.isEmpty()) {
            claim.facility.code = a.text(QStringLiteral("Code"));
            claim.facility.name = a.text(QStringLiteral("Name"));
            claim.facility.npi = a.text(QStringLiteral("National Provider Identifier")).trimmed();
            claim.facility.address = address(a);
        }
    }

    // The lines are read straight off the prepared statement: a claim run reads many of them.
    Statement& st = m_c.cached(m_linesSql);
    st.reset();
    st.bind(0, claimNumber);
    while (st.next()) {
        Line l;
        // Columns are read with explicit field types here, unlike the text() reads above.
        l.entry = st.value(0, FieldType::Integer).toInt();
        l.from = st.value(1, FieldType::Date).toDate();
        l.to = st.value(2, FieldType::Date).toDate();
        l.procedure = st.value(3, FieldType::Char).toString().trimmed();
        for (int m = 0; m < 4; ++m)
            l.modifiers[m] = st.value(4 + m, FieldType::Char).toString().trimmed();
        l.placeOfService = st.value(8, FieldType::Char).toString().trimmed();
        const double units = st.value(9, FieldType::Double).toDouble();
        // Zero or negative units become 1.
        l.units = units > 0 ? units : 1;
        l.amount = st.value(10, FieldType::Double).toCurrency();
        // Each set flag in columns 11..18 adds its pointer number: flags on the first and third
        // give pointers 1 and 3.
        for (int d = 1; d <= 8; ++d)
            if (st.value(10 + d, FieldType::Logical).toBool())
                l.pointers << d;
        claim.lines << l;
    }
    st.reset();
    // Only secondary and tertiary claims need the earlier payers' amounts.
    if (position > 1)
        readEarlierPayers(claim);
    return claim;
}

// Payments of an earlier position applied to a line are what it paid; adjustments count for the
// payer named on the adjustment, or, when it names none, for the payer whose payment came in the
// same deposit.
void ClaimReader::readEarlierPayers(Claim& claim)
{
    // Per line, through the index on the charge reference.
    const QString sql = QStringLiteral("SELECT x.[Charge Reference] AS [Charge], x.[Payment Amount] AS [Applied], x.[Who Paid] AS [Applied By], "
                                       "p.[Transaction Type] AS [Type], p.[Who Paid] AS [Payer], p.[Date From] AS [Paid On], "
                                       "p.[Deposit ID] AS [Deposit] FROM KVPAX x JOIN KVTRN p ON p.[Entry Number] = x.[Payment Reference] "
                                       "WHERE %1 = ? ORDER BY x.[Payment Reference]")
                            .arg(RowQueries::keyColumn(m_c, QStringLiteral("KVPAX"), QStringLiteral("Charge Reference")));
    // One query per line, through the charge-reference index. The applications of all lines are
    // gathered before either pass.
    QList<RowData> apps;
    for (const Line& l : std::as_const(claim.lines))
        apps += RowQueries::selectRows(m_c, sql, {l.entry});
    // Maps a charge entry number to its index in claim.lines. Applications to charges that are not
    // on this claim are skipped.
    QHash<std::int64_t, int> lineOf;
    for (int i = 0; i < claim.lines.size(); ++i)
        lineOf.insert(claim.lines[i].entry, i);
    // Deposits from which each earlier payer paid, per line.
    QHash<QPair<std::int64_t, std::int64_t>, int> depositPayer;
    // First pass: payments only. It must finish before the adjustments so that the deposit map is
    // complete.
    for (const RowData& a : apps) {
        const QString type = a.text(QStringLiteral("Type"));
        if (!TransactionTypes::isPayment(type))
            continue;
        // The payer on the application wins; when it is blank, the payment transaction's Who Paid
        // is used.
        const QString who = a.text(QStringLiteral("Applied By")).trimmed().isEmpty() ? a.text(QStringLiteral("Payer")).trimmed()
                                                                                       : a.text(QStringLiteral("Applied By")).trimmed();
        // Only "1", "2" and "3" name a payer. Anything else gives 0 and the row is skipped.
        const int payer = who == QLatin1String("1") ? 1 : who == QLatin1String("2") ? 2 : who == QLatin1String("3") ? 3 : 0;
        // Only positions before the claim's count: on a tertiary claim, payers 1 and 2.
        if (payer == 0 || payer >= claim.position || !lineOf.contains(a.integer(QStringLiteral("Charge"))))
            continue;
        LineAdjudication& adj = claim.lines[lineOf.value(a.integer(QStringLiteral("Charge")))].earlier[payer - 1];
        // Sums the negated applied amounts of all of this payer's payments on the line:
        // applications of -40 and -10 give paid 50.
        adj.paid -= a.money(QStringLiteral("Applied"));
        const QDate on = a.date(QStringLiteral("Paid On"));
        // Keeps the latest valid payment date.
        if (on.isValid() && (!adj.paidOn.isValid() || on > adj.paidOn))
            adj.paidOn = on;
        // Records which payer paid this charge from this deposit. A later payment to the same
        // charge from the same deposit overwrites it.
        if (const std::int64_t dep = a.integer(QStringLiteral("Deposit")); dep != 0)
            depositPayer.insert({a.integer(QStringLiteral("Charge")), dep}, payer);
    }
    for (const RowData& a : apps) {
        if (!TransactionTypes::isAdjustment(a.text(QStringLiteral("Type"))))
            continue;
        const std::int64_t charge = a.integer(QStringLiteral("Charge"));
        if (!lineOf.contains(charge))
            continue;
        // Adjustments look only at the transaction's Who Paid, not at the application's.
        const QString who = a.text(QStringLiteral("Payer")).trimmed();
        int payer = who == QLatin1String("1") ? 1 : who == QLatin1String("2") ? 2 : who == QLatin1String("3") ? 3 : 0;
        // No payer named: the payer whose payment to this charge came in the same deposit, else 0
        // and skipped.
        if (payer == 0)
            payer = depositPayer.value({charge, a.integer(QStringLiteral("Deposit"))}, 0);
        if (payer == 0 || payer >= claim.position)
            continue;
        // Negated and summed, as the paid amounts are.
        claim.lines[lineOf.value(charge)].earlier[payer - 1].adjusted -= a.money(QStringLiteral("Applied"));
    }
}
