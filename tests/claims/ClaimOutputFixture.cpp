/*
 * Builds the practice data the claim output tests print and bill from. SetUp runs the claim
 * fixture's setup, creates five more schema tables, and inserts one practice, doctor DR1, referrer
 * REF1, carriers MED and AET, and receiver CLH; the claim helpers then refer to those codes.
 * addReadyClaim builds a patient, a case and a claim ready on the primary with two lines, in the
 * regular or the estimate tables, while addSecondaryClaim builds one already sent to the primary
 * and ready for the secondary, with the primary's payments applied. claim and setColumn read and
 * change rows directly for the tests' checks.
 */
#include "ClaimOutputFixture.h"

#include "RowQueries.h"
#include "SchemaTable.h"
#include "TcpQuery.h"

void ClaimOutputTest::SetUp()
{
    ClaimTest::SetUp();
    // A skip raised in the claim fixture's setup ends here, before any table is created.
    if (IsSkipped())
        return;
    static const QStringList tables = {QStringLiteral("KVPHY"), QStringLiteral("KVPRA"), QStringLiteral("KVRPH"),
                                       QStringLiteral("KVADD"), QStringLiteral("KVDEP")};
    for (const SchemaTable& t : practiceSchema())
        if (tables.contains(t.def.name))
            db().createTable(t.def);
    // One practice row supplies the name, address, tax ID and provider identifier the forms print.
    insert(QStringLiteral("KVPRA"), row({{"Practice Name", "Riverside Family Clinic"},
                                         {"Street 1", "12 Mill Road"},
                                         {"City", "Springfield"},
                                         {"State", "IL"},
                                         {"Zip Code", "62704-1234"},
                                         {"Phone", "(217)555-0100"},
                                         {"Federal Tax ID", "12-3456789"},
                                         {"National Provider Identifier", "1234567893"},
                                         {"EntityType", 2},
                                         {"Has_Claim_Scrubbing", 0}}));
    insert(QStringLiteral("KVPHY"), row({{"Code", "DR1"},
                                         {"Last Name", "Adams"},
                                         {"First Name", "Grace"},
                                         {"Credentials", "MD"},
                                         {"SSN or Fed Tax ID", "12-3456789"},
                                         {"National Provider Identifier", "1992999999"},
                                         {"EntityType", 1}}));
    insert(QStringLiteral("KVRPH"), row({{"Code", "REF1"},
                                         {"Last Name", "Baker"},
                                         {"First Name", "Tom"},
                                         {"National Provider Identifier", "1679576722"},
                                         {"EntityType", 1}}));
    // Both carriers bill electronically through CLH and differ only in name, type and payer
    // number; MED gets type Medicare, any other code Commercial.
    for (const auto& [code, name, payer] : {std::tuple{"MED", "Medicare Part B", "MCR01"}, std::tuple{"AET", "Aetna Health", "60054"}})
        insert(QStringLiteral("KVINS"), row({{"Code", code},
                                             {"Name", name},
                                             {"Street 1", "PO Box 100"},
                                             {"City", "Chicago"},
                                             {"State", "IL"},
                                             {"Zip Code", "60601"},
                                             {"Type", QString::fromLatin1(code) == QLatin1String("MED") ? "Medicare" : "Commercial"},
                                             {"Default Billing Method", "Electronic"},
                                             {"EMC Receiver", "CLH"},
                                             {"EMC Payor Number", payer}}));
    // The receiver that both carriers and both claim helpers name as CLH.
    insert(QStringLiteral("KVECR"), row({{"Code", "CLH"},
                                         {"Name", "Prairie Clearinghouse"},
                                         {"Submitter ID 1", "RFC0042"},
                                         {"Submitter ID 2", "PRAIRIE01"},
                                         {"Unique_Submission_Number", 41},
                                         {"GroupPractice", false}}));
}

void ClaimOutputTest::setColumn(const QString& table, const QString& keyColumn, const Value& key, const QString& column,
                                const Value& value)
{
    // Table and column names are spliced into the statement in brackets; only the key and the new
    // value are bound, and every row whose key matches is updated.
    TcpQuery::exec(db(), QStringLiteral("UPDATE %1 SET [%2] = ? WHERE [%3] = ?").arg(table, column, keyColumn), {value, key});
}

RowData ClaimOutputTest::claim(std::int64_t number)
{
    // A claim number with no row gives an empty RowData, so a missing claim shows up in the test's
    // comparisons rather than here.
    return RowQueries::selectOne(db(), QStringLiteral("SELECT * FROM KVCLA WHERE [Claim Number] = ?"), {number}).value_or(RowData());
}

std::int64_t ClaimOutputTest::addReadyClaim(const QString& chart, const char* method, bool estimate)
{
    // Every chart gets the patient Jane Q. Smith whatever its name, so any ready claim's form
    // prints SMITH, JANE, Q.
    addPatient(chart, QStringLiteral("Smith"), QStringLiteral("Jane"),
               {{"Middle Initial", "Q"}, {"Street 1", "4 Elm St"}, {"City", "Springfield"}, {"State", "IL"}, {"Zip Code", "62701"},
                {"Date of Birth", QDate(1961, 4, 2)}, {"Sex", "Female"}, {"Signature on File", true}});
    // The patient insures herself under policy 1EG4TE5MK72, with REF1 referring.
    const std::int64_t caseNumber = addCase(chart, {{"Policy Number #1", "1EG4TE5MK72"}, {"Group Number #1", "GRP7"},
                                                    {"Insured #1", chart}, {"Insured Relationship #1", "Self"},
                                                    {"Referring Provider", "REF1"}});
    // Status 1 on the primary and 6 on the other two, with every batch 0, is the state Print/Send
    // bills from; the tests see status 1 become 2 and batch 0 become 1 once billed.
    const std::int64_t claimNumber = insert(estimate ? QStringLiteral("KVCLAE") : QStringLiteral("KVCLA"), row({{"Chart Number", chart},
                                                                          {"Case Number", caseNumber},
                                                                          {"Insurance Carrier 1", "MED"},
                                                                          {"EMC Receiver 1", "CLH"},
                                                                          {"Primary Billing Method", method},
                                                                          {"Claim Status 1", "1"},
                                                                          {"Claim Status 2", "6"},
                                                                          {"Claim Status 3", "6"},
                                                                          {"Batch Number 1", 0},
                                                                          {"Batch Number 2", 0},
                                                                          {"Batch Number 3", 0},
                                                                          {"Primary Submission Count", 0},
                                                                          {"Provider", "DR1"},
                                                                          {"Date Created", QDate(2026, 12, 1)},
                                                                          {"Diagnosis Code 1", "E11.9"},
                                                                          {"Diagnosis Code 2", "I10"}}));
    // Two lines, 99214 at 125.00 and 82947 with modifier QW at 32.50, both on 20 November 2026 at
    // place 11; only the first points at both diagnoses.
    const Columns lines[] = {{{"Claim Number", claimNumber}, {"Procedure Code", "99214"}, {"Date From", QDate(2026, 11, 20)},
                              {"Place of Service", "11"}, {"Units", 1.0}, {"Diagnosis 1", true}, {"Diagnosis 2", true}, {"Amount", 125.0}},
                             {{"Claim Number", claimNumber}, {"Procedure Code", "82947"}, {"Modifier 1", "QW"},
                              {"Date From", QDate(2026, 11, 20)}, {"Place of Service", "11"}, {"Units", 1.0}, {"Diagnosis 1", true}, {"Amount", 32.5}}};
    for (const Columns& line : lines) {
        // Regular lines become charges through addCharge, with the charge held in the line's own
        // Amount column.
        if (!estimate) {
            addCharge(chart, caseNumber, 0.0, line);
            continue;
        }
        // Estimate lines are inserted into KVTRNE directly: chart, case and transaction type A
        // first, then every column of the line set over them.
        RowData r = row({{"Chart Number", chart}, {"Case Number", caseNumber}, {"Transaction Type", "A"}});
        for (const auto& [name, value] : line)
            r.set(QString::fromUtf8(name), value);
        insert(QStringLiteral("KVTRNE"), r);
    }
    return claimNumber;
}

std::int64_t ClaimOutputTest::addSecondaryClaim(const QString& chart)
{
    // The patient is the spouse of the primary's subscriber; the secondary is her own.
    const QString spouse = chart.left(6) + QStringLiteral("SP");
    // For chart SMITHAN0 the spouse's chart is SMITHASP, its first six characters plus SP.
    addPatient(spouse, QStringLiteral("Smith"), QStringLiteral("Robert"),
               {{"Street 1", "4 Elm St"}, {"City", "Springfield"}, {"State", "IL"}, {"Zip Code", "62701"},
                {"Date of Birth", QDate(1958, 9, 30)}, {"Sex", "Male"}});
    addPatient(chart, QStringLiteral("Smith"), QStringLiteral("Ann"),
               {{"Street 1", "4 Elm St"}, {"City", "Springfield"}, {"State", "IL"}, {"Zip Code", "62701"},
                {"Date of Birth", QDate(1960, 1, 15)}, {"Sex", "Female"}, {"Signature on File", true}});
    // Robert is the subscriber on the primary, AET policy W123456789; Ann insures herself on the
    // secondary, MED policy 7HT2KW9RM41, which the form shows in box 1a.
    const std::int64_t caseNumber = addCase(chart, {{"Insurance Carrier #1", "AET"}, {"Policy Number #1", "W123456789"},
                                                    {"Group Number #1", "ACME100"}, {"Insured #1", spouse},
                                                    {"Insured Relationship #1", "Spouse"},
                                                    {"Insurance Carrier #2", "MED"}, {"Policy Number #2", "7HT2KW9RM41"},
                                                    {"Insured #2", chart}, {"Insured Relationship #2", "Self"}});
    // The primary is already billed (status 2, batch 7) and the secondary sits at status 1 with
    // batch 0, so the claim is ready for the second payer; both go electronically through CLH.
    const std::int64_t claimNumber = insert(QStringLiteral("KVCLA"), row({{"Chart Number", chart},
                                                                          {"Case Number", caseNumber},
                                                                          {"Insurance Carrier 1", "AET"},
                                                                          {"Insurance Carrier 2", "MED"},
                                                                          {"EMC Receiver 1", "CLH"},
                                                                          {"EMC Receiver 2", "CLH"},
                                                                          {"Primary Billing Method", "E"},
                                                                          {"Secondary Billing Method", "E"},
                                                                          {"Claim Status 1", "2"},
                                                                          {"Claim Status 2", "1"},
                                                                          {"Claim Status 3", "6"},
                                                                          {"Batch Number 1", 7},
                                                                          {"Batch Number 2", 0},
                                                                          {"Batch Number 3", 0},
                                                                          {"Secondary Submission Cnt", 0},
                                                                          {"Provider", "DR1"},
                                                                          {"Date Created", QDate(2026, 11, 2)},
                                                                          {"Diagnosis Code 1", "M54.50"}}));
    // Both charges, 150.00 and 80.00, are marked as the secondary's responsibility and not yet
    // paid by it; together they make the 230.00 total on the form.
    const std::int64_t visit = addCharge(chart, caseNumber, 150.0,
                                         {{"Claim Number", claimNumber}, {"Procedure Code", "99213"}, {"Date From", QDate(2026, 11, 3)},
                                          {"Place of Service", "11"}, {"Units", 1.0}, {"Diagnosis 1", true},
                                          {"Insurance 2 Responsible", true}, {"Insurance 2 Paid", false}});
    const std::int64_t xray = addCharge(chart, caseNumber, 80.0,
                                        {{"Claim Number", claimNumber}, {"Procedure Code", "72100"}, {"Date From", QDate(2026, 11, 3)},
                                         {"Place of Service", "11"}, {"Units", 1.0}, {"Diagnosis 1", true},
                                         {"Insurance 2 Responsible", true}, {"Insurance 2 Paid", false}});
    // The primary paid 90 and wrote off 30 on the visit, paid 50 and wrote off 10 on the x-ray,
    // all from one deposit; the write-offs name no payer.
    const std::int64_t payment = addPayment(chart, caseNumber, "I", -140.0, "1", {{"Date From", QDate(2026, 11, 28)}, {"Deposit ID", 5}});
    // This write-off and the payment above come from deposit 5 on 28 November; only the payment
    // names payer 1, so only it counts as paid in box 29.
    const std::int64_t writeOff = addPayment(chart, caseNumber, "S", -40.0, "", {{"Date From", QDate(2026, 11, 28)}, {"Deposit ID", 5}});
    // The applications split each transaction exactly, 90 + 50 = 140 of the payment and 30 + 10 =
    // 40 of the write-off, leaving balances of 30 on the visit and 20 on the x-ray.
    addApplication(payment, visit, -90.0, QStringLiteral("1"));
    addApplication(payment, xray, -50.0, QStringLiteral("1"));
    addApplication(writeOff, visit, -30.0, QString());
    addApplication(writeOff, xray, -10.0, QString());
    return claimNumber;
}
