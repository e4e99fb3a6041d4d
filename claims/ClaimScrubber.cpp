/*
 * Checks a claim against the rules a carrier would reject it for and returns the first rule it
 * breaks as a plain message. check works in a fixed order: billed payer and insured ID, payer ID,
 * rendering provider NPI, billing NPI and tax ID, diagnoses, each charge line, then the
 * subscriber. Because it stops at the first failure, that order decides which reason the user
 * sees. validNpi and validTaxId are static format checks that check calls and that can also be
 * called alone. m_today and m_electronic are fixed at construction and drive the future-date and
 * payer-ID rules.
 */
#include "ClaimScrubber.h"

#include <QRegularExpression>

using namespace ClaimOut;

bool ClaimScrubber::validNpi(const QString& npi)
{
    // A wrong length or any non-digit fails here, before digitValue is read, so positions 0 to 9
    // always hold digits below.
    static const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));
    if (!tenDigits.match(npi).hasMatch())
        return false;
    // 24 stands for the digits of the 80840 prefix, doubled as their positions require.
    int sum = 24;
    // Walks the nine payload digits from right to left, so i = 0 is npi[8] and every other digit
    // from there is doubled; a doubled 7 gives 14, and 14 - 9 gives 5.
    for (int i = 0; i < 9; ++i) {
        int d = npi[8 - i].digitValue();
        if (i % 2 == 0) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        sum += d;
    }
    // The check digit is the amount that brings the sum up to a multiple of ten: a sum of 67 needs
    // 3, and a sum of 70 needs 0 because of the outer % 10.
    return (10 - sum % 10) % 10 == npi[9].digitValue();
}

bool ClaimScrubber::validTaxId(const QString& id)
{
    // Nine digits in EIN grouping (2-7) or SSN grouping (3-2-4), with each hyphen optional and
    // surrounding blanks trimmed; "12-345-6789" matches neither grouping and fails.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{2}-?[0-9]{7}|[0-9]{3}-?[0-9]{2}-?[0-9]{4})$"));
    return pattern.match(id.trimmed()).hasMatch();
}

std::optional<QString> ClaimScrubber::check(const Claim& claim) const
{
    const Payer& payer = claim.billed();
    if (!payer.present())
        return QStringLiteral("No insurance carrier in position %1").arg(claim.position);
    static const QRegularExpression insuredId(QStringLiteral("^[A-Za-z0-9-]{2,20}$"));
    if (payer.policyNumber.isEmpty())
        return QStringLiteral("Insured ID (policy number) is missing");
    if (!insuredId.match(payer.policyNumber).hasMatch())
        return QStringLiteral("Insured ID \"%1\" has characters other than letters, digits and hyphens").arg(payer.policyNumber);
    // A paper form needs no payer ID, so a blank one fails only when the scrubber was built for
    // electronic sending.
    if (m_electronic && payer.payerId.isEmpty())
        return QStringLiteral("Carrier %1 has no payer ID (EMC Payor Number)").arg(payer.carrier);
    if (!claim.rendering.present())
        return QStringLiteral("The claim has no provider");
    if (claim.rendering.npi.isEmpty())
        return QStringLiteral("Provider %1 has no NPI").arg(claim.rendering.code);
    if (!validNpi(claim.rendering.npi))
        return QStringLiteral("Provider %1 NPI \"%2\" is not a valid NPI").arg(claim.rendering.code, claim.rendering.npi);
    // A blank billing NPI passes; a filled one must pass the same check digit test.
    if (!claim.practiceNpi.isEmpty() && !validNpi(claim.practiceNpi))
        return QStringLiteral("Billing NPI \"%1\" is not a valid NPI").arg(claim.practiceNpi);
    if (claim.practiceTaxId.isEmpty())
        return QStringLiteral("Billing provider has no tax ID");
    if (!validTaxId(claim.practiceTaxId))
        return QStringLiteral("Tax ID \"%1\" is not nine digits").arg(claim.practiceTaxId);
    if (claim.diagnosisCount() == 0)
        return QStringLiteral("The claim has no diagnosis");
    if (claim.lines.isEmpty())
        return QStringLiteral("The claim has no charges");
    for (const Line& l : claim.lines) {
        // An invalid Date From makes this prefix read "Line of ", which is why the missing-date
        // message below names the procedure instead.
        const QString at = QStringLiteral("Line of %1").arg(l.from.toString(QStringLiteral("MM/dd/yyyy")));
        if (l.procedure.isEmpty())
            return at + QStringLiteral(" has no procedure code");
        if (l.amount.isZero())
            return at + QStringLiteral(" (%1) has a zero amount").arg(l.procedure);
        if (!l.from.isValid())
            return QStringLiteral("Line %1 has no date of service").arg(l.procedure);
        // Date To is compared only when it is valid, so an open-ended line is judged on Date From
        // alone.
        if (l.from > m_today || (l.to.isValid() && l.to > m_today))
            return at + QStringLiteral(" (%1) is dated in the future").arg(l.procedure);
        // Pointers are 1-based: p = 2 reads diagnoses[1]; with two diagnoses, p = 3 fails on size,
        // and a blank slot fails too.
        for (int p : l.pointers)
            if (p > claim.diagnoses.size() || claim.diagnoses[p - 1].isEmpty())
                return at + QStringLiteral(" (%1) points to diagnosis %2, which the claim does not have").arg(l.procedure).arg(p);
    }
    if (!payer.insured.birth.isValid())
        return QStringLiteral("Subscriber %1 has no date of birth").arg(payer.insured.chart);
    // Only the exact stored words "Female" and "Male" count; any other value, blank included, is
    // reported as no sex.
    if (payer.insured.sex != QLatin1String("Female") && payer.insured.sex != QLatin1String("Male"))
        return QStringLiteral("Subscriber %1 has no sex").arg(payer.insured.chart);
    return std::nullopt;
}
