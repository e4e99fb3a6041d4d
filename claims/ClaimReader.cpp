#include "ClaimReader.h"

#include "Connection.h"
#include "RowQueries.h"
#include "TransactionTypes.h"

using namespace ClaimOut;

namespace {

const char* const CaseColumns[3][5] = {
    {"Insurance Carrier #1", "Insured #1", "Insured Relationship #1", "Policy Number #1", "Group Number #1"},
    {"Insurance Carrier #2", "Insured #2", "Insured Relationship #2", "Policy Number #2", "Group Number #2"},
    {"Insurance Carrier #3", "Insured #3", "Insured Relationship #3", "Policy Number #3", "Group Number #3"},
};

Address address(const RowData& r)
{
    return {r.text(QStringLiteral("Street 1")), r.text(QStringLiteral("Street 2")), r.text(QStringLiteral("City")),
            r.text(QStringLiteral("State")), r.text(QStringLiteral("Zip Code"))};
}

QString col(const char* name) { return QString::fromLatin1(name); }

} // namespace

ClaimReader::ClaimReader(Connection& c, bool estimates) : m_c(c), m_estimates(estimates)
{
    const QString claims = estimates ? QStringLiteral("KVCLAE") : QStringLiteral("KVCLA");
    const QString transactions = estimates ? QStringLiteral("KVTRNE") : QStringLiteral("KVTRN");
    // Each lookup compares the expression its index is on, so that it is a seek on either engine.
    // Only the columns the outputs use: cases and transactions are wide tables.
    auto byKey = [&](const char* table, const QString& columns, const char* column, bool upper) {
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
            .arg(columns, QLatin1String(table), RowQueries::keyColumn(c, QString::fromLatin1(table), QString::fromLatin1(column), upper));
    };
    const QString address = QStringLiteral("[Street 1], [Street 2], [City], [State], [Zip Code]");
    m_patientSql = byKey("KVPAT",
                         QStringLiteral("[Chart Number], [Last Name], [First Name], [Middle Initial], [Phone 1], [Date of Birth], [Sex], "
                                        "[Signature on File], ") + address,
                         "Chart Number", true);
    m_carrierSql = byKey("KVINS", QStringLiteral("[Code], [Name], [EMC Payor Number], [Type], ") + address, "Code", true);
    const QString provider = QStringLiteral("[Code], [Last Name], [First Name], [Middle Initial], [Credentials], [National Provider Identifier], "
                                            "[SSN or Fed Tax ID], [Federal Tax ID Indicator], [Taxonomy_Code], ") + address;
    m_providerSql = byKey("KVPHY", provider, "Code", true);
    m_referringSql = byKey("KVRPH", provider, "Code", true);
    QStringList caseColumns = {QStringLiteral("[Related to Employment]"), QStringLiteral("[Related to Accident]"), QStringLiteral("[Accident State]"),
                               QStringLiteral("[Referring Provider]"), QStringLiteral("[Assigned Provider]"), QStringLiteral("[Facility]")};
    for (const auto& cols : CaseColumns)
        for (const char* col : cols)
            caseColumns << QStringLiteral("[%1]").arg(QLatin1String(col));
    for (int p = 1; p <= 3; ++p)
        caseColumns << QStringLiteral("[Accept Assignment #%1]").arg(p);
    m_caseSql = byKey("KVCAS", caseColumns.join(QStringLiteral(", ")), "Case Number", false);
    m_linesSql = QStringLiteral("SELECT [Entry Number], [Date From], [Date To], [Procedure Code], [Modifier 1], [Modifier 2], [Modifier 3], "
                                "[Modifier 4], [Place of Service], [Units], [Amount], [Diagnosis 1], [Diagnosis 2], [Diagnosis 3], "
                                "[Diagnosis 4], [Diagnosis_5], [Diagnosis_6], [Diagnosis_7], [Diagnosis_8] FROM %2 WHERE %1 = ? AND ")
                     .arg(RowQueries::keyColumn(c, transactions, QStringLiteral("Claim Number")), transactions) +
                 TransactionTypes::sql(TransactionTypes::Class::Charge) + QStringLiteral(" ORDER BY [Date From], [Entry Number]");
    m_claimSql = QStringLiteral("SELECT [Chart Number], [Case Number], [EMC Receiver %1], [Frequency_Type], [Date Created], [Provider], [Facility], "
                                "[Insurance Carrier 1], [Insurance Carrier 2], [Insurance Carrier 3], [Diagnosis Code 1], [Diagnosis Code 2], "
                                "[Diagnosis Code 3], [Diagnosis Code 4], [Diagnosis_Code5], [Diagnosis_Code6], [Diagnosis_Code7], [Diagnosis_Code8] "
                                "FROM %2 WHERE [Claim Number] = ?")
                     .arg(QStringLiteral("%1"), claims);
}

const RowData& ClaimReader::cachedRow(QHash<QString, RowData>& cache, const QString& sql, const QString& key)
{
    const QString k = key.trimmed().toUpper();
    auto it = cache.find(k);
    if (it == cache.end()) {
        // Patients are many; a run over a large practice keeps only the recent ones.
        if (cache.size() >= 4096)
            cache.clear();
        RowData r;
        if (!k.isEmpty())
            r = RowQueries::cachedOne(m_c, sql, {k}).value_or(RowData());
        it = cache.insert(k, r);
    }
    return *it;
}

Person ClaimReader::person(const QString& chart)
{
    const RowData& r = cachedRow(
        m_patients, m_patientSql, chart);
    Person p;
    if (r.isEmpty())
        return p;
    p.chart = r.text(QStringLiteral("Chart Number"));
    p.last = r.text(QStringLiteral("Last Name"));
    p.first = r.text(QStringLiteral("First Name"));
    p.middle = r.text(QStringLiteral("Middle Initial"));
    p.address = address(r);
    p.phone = r.text(QStringLiteral("Phone 1"));
    p.birth = r.date(QStringLiteral("Date of Birth"));
    p.sex = r.text(QStringLiteral("Sex"));
    p.signatureOnFile = r.flag(QStringLiteral("Signature on File"));
    return p;
}

Provider ClaimReader::provider(const QString& table, const QString& code)
{
    QHash<QString, RowData>& cache = table == QLatin1String("KVPHY") ? m_providers : m_referring;
    const RowData& r = cachedRow(cache, table == QLatin1String("KVPHY") ? m_providerSql : m_referringSql, code);
    Provider p;
    if (r.isEmpty())
        return p;
    p.code = r.text(QStringLiteral("Code"));
    p.last = r.text(QStringLiteral("Last Name"));
    p.first = r.text(QStringLiteral("First Name"));
    p.middle = r.text(QStringLiteral("Middle Initial"));
    p.credentials = r.text(QStringLiteral("Credentials"));
    p.npi = r.text(QStringLiteral("National Provider Identifier")).trimmed();
    p.taxId = r.text(QStringLiteral("SSN or Fed Tax ID")).trimmed();
    p.taxIdIsEin = r.flag(QStringLiteral("Federal Tax ID Indicator"));
    p.taxonomy = r.text(QStringLiteral("Taxonomy_Code")).trimmed();
    p.address = address(r);
    return p;
}

void ClaimReader::fillPayer(Payer& payer, const RowData& caseRow, const QString& patientChart)
{
    const auto& cols = CaseColumns[payer.position - 1];
    payer.carrier = caseRow.text(col(cols[0])).trimmed().toUpper();
    if (payer.carrier.isEmpty())
        return;
    const RowData& ins = cachedRow(
        m_carriers, m_carrierSql, payer.carrier);
    payer.name = ins.isEmpty() ? QString() : ins.text(QStringLiteral("Name"));
    payer.address = ins.isEmpty() ? Address() : address(ins);
    payer.payerId = ins.isEmpty() ? QString() : ins.text(QStringLiteral("EMC Payor Number")).trimmed();
    payer.type = ins.isEmpty() ? QString() : ins.text(QStringLiteral("Type")).trimmed();
    QString insured = caseRow.text(col(cols[1])).trimmed();
    payer.relationship = caseRow.text(col(cols[2])).trimmed();
    if (insured.isEmpty())
        insured = patientChart;
    if (payer.relationship.isEmpty() && insured.compare(patientChart, Qt::CaseInsensitive) == 0)
        payer.relationship = QStringLiteral("Self");
    payer.insured = person(insured);
    payer.policyNumber = caseRow.text(col(cols[3])).trimmed();
    payer.groupNumber = caseRow.text(col(cols[4])).trimmed();
    payer.acceptAssignment = caseRow.flag(QStringLiteral("Accept Assignment #%1").arg(payer.position));
}

std::optional<Claim> ClaimReader::read(std::int64_t claimNumber, int position)
{
    const auto cla = RowQueries::cachedOne(m_c, m_claimSql.arg(position), {claimNumber});
    if (!cla)
        return std::nullopt;
    Claim claim;
    claim.number = claimNumber;
    claim.position = position;
    claim.receiver = cla->text(QStringLiteral("EMC Receiver %1").arg(position)).trimmed().toUpper();
    claim.frequency = cla->text(QStringLiteral("Frequency_Type")).trimmed();
    claim.created = cla->date(QStringLiteral("Date Created"));
    claim.caseNumber = cla->integer(QStringLiteral("Case Number"));
    const QString chart = cla->text(QStringLiteral("Chart Number")).trimmed();
    claim.patient = person(chart);
    if (claim.patient.chart.isEmpty())
        claim.patient.chart = chart;
    for (int d = 1; d <= 8; ++d)
        claim.diagnoses << cla->text(d <= 4 ? QStringLiteral("Diagnosis Code %1").arg(d) : QStringLiteral("Diagnosis_Code%1").arg(d)).trimmed();

    const auto cas = RowQueries::cachedOne(m_c, m_caseSql, {claim.caseNumber});
    const RowData caseRow = cas.value_or(RowData());
    for (int p = 1; p <= 3; ++p) {
        claim.payers[p - 1].position = p;
        if (cas)
            fillPayer(claim.payers[p - 1], caseRow, chart);
    }
    // The claim keeps the carriers it was made for; the case may have changed since.
    for (int p = 1; p <= 3; ++p) {
        const QString onClaim = cla->text(QStringLiteral("Insurance Carrier %1").arg(p)).trimmed().toUpper();
        if (!onClaim.isEmpty() && onClaim != claim.payers[p - 1].carrier) {
            const RowData& ins = cachedRow(
                m_carriers, m_carrierSql, onClaim);
            Payer& payer = claim.payers[p - 1];
            payer.carrier = onClaim;
            payer.name = ins.isEmpty() ? QString() : ins.text(QStringLiteral("Name"));
            payer.address = ins.isEmpty() ? Address() : address(ins);
            payer.payerId = ins.isEmpty() ? QString() : ins.text(QStringLiteral("EMC Payor Number")).trimmed();
        }
    }
    if (cas) {
        claim.relatedToEmployment = caseRow.flag(QStringLiteral("Related to Employment"));
        claim.relatedToAccident = caseRow.text(QStringLiteral("Related to Accident")).trimmed();
        claim.accidentState = caseRow.text(QStringLiteral("Accident State")).trimmed();
        claim.referring = provider(QStringLiteral("KVRPH"), caseRow.text(QStringLiteral("Referring Provider")));
    }
    claim.patientSignatureOnFile = claim.patient.signatureOnFile;

    if (!m_practiceRead) {
        m_practice = RowQueries::selectOne(m_c, QStringLiteral("SELECT * FROM KVPRA")).value_or(RowData());
        m_practiceRead = true;
    }
    QString providerCode = cla->text(QStringLiteral("Provider")).trimmed();
    if (providerCode.isEmpty())
        providerCode = caseRow.isEmpty() ? QString() : caseRow.text(QStringLiteral("Assigned Provider")).trimmed();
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
    if (claim.practiceName.trimmed().isEmpty())
        claim.practiceName = claim.rendering.last;

    QString facility = cla->text(QStringLiteral("Facility")).trimmed();
    if (facility.isEmpty() && !caseRow.isEmpty())
        facility = caseRow.text(QStringLiteral("Facility")).trimmed();
    if (!facility.isEmpty() && m_c.hasTable(QStringLiteral("KVADD"))) {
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
        l.entry = st.value(0, FieldType::Integer).toInt();
        l.from = st.value(1, FieldType::Date).toDate();
        l.to = st.value(2, FieldType::Date).toDate();
        l.procedure = st.value(3, FieldType::Char).toString().trimmed();
        for (int m = 0; m < 4; ++m)
            l.modifiers[m] = st.value(4 + m, FieldType::Char).toString().trimmed();
        l.placeOfService = st.value(8, FieldType::Char).toString().trimmed();
        const double units = st.value(9, FieldType::Double).toDouble();
        l.units = units > 0 ? units : 1;
        l.amount = st.value(10, FieldType::Double).toCurrency();
        for (int d = 1; d <= 8; ++d)
            if (st.value(10 + d, FieldType::Logical).toBool())
                l.pointers << d;
        claim.lines << l;
    }
    st.reset();
    if (position > 1 && !m_estimates)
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
    QList<RowData> apps;
    for (const Line& l : std::as_const(claim.lines))
        apps += RowQueries::selectRows(m_c, sql, {l.entry});
    QHash<std::int64_t, int> lineOf;
    for (int i = 0; i < claim.lines.size(); ++i)
        lineOf.insert(claim.lines[i].entry, i);
    // Deposits from which each earlier payer paid, per line.
    QHash<QPair<std::int64_t, std::int64_t>, int> depositPayer;
    for (const RowData& a : apps) {
        const QString type = a.text(QStringLiteral("Type"));
        if (!TransactionTypes::isPayment(type))
            continue;
        const QString who = a.text(QStringLiteral("Applied By")).trimmed().isEmpty() ? a.text(QStringLiteral("Payer")).trimmed()
                                                                                       : a.text(QStringLiteral("Applied By")).trimmed();
        const int payer = who == QLatin1String("1") ? 1 : who == QLatin1String("2") ? 2 : who == QLatin1String("3") ? 3 : 0;
        if (payer == 0 || payer >= claim.position || !lineOf.contains(a.integer(QStringLiteral("Charge"))))
            continue;
        LineAdjudication& adj = claim.lines[lineOf.value(a.integer(QStringLiteral("Charge")))].earlier[payer - 1];
        adj.paid -= a.money(QStringLiteral("Applied"));
        const QDate on = a.date(QStringLiteral("Paid On"));
        if (on.isValid() && (!adj.paidOn.isValid() || on > adj.paidOn))
            adj.paidOn = on;
        if (const std::int64_t dep = a.integer(QStringLiteral("Deposit")); dep != 0)
            depositPayer.insert({a.integer(QStringLiteral("Charge")), dep}, payer);
    }
    for (const RowData& a : apps) {
        if (!TransactionTypes::isAdjustment(a.text(QStringLiteral("Type"))))
            continue;
        const std::int64_t charge = a.integer(QStringLiteral("Charge"));
        if (!lineOf.contains(charge))
            continue;
        const QString who = a.text(QStringLiteral("Payer")).trimmed();
        int payer = who == QLatin1String("1") ? 1 : who == QLatin1String("2") ? 2 : who == QLatin1String("3") ? 3 : 0;
        if (payer == 0)
            payer = depositPayer.value({charge, a.integer(QStringLiteral("Deposit"))}, 0);
        if (payer == 0 || payer >= claim.position)
            continue;
        claim.lines[lineOf.value(charge)].earlier[payer - 1].adjusted -= a.money(QStringLiteral("Applied"));
    }
}
