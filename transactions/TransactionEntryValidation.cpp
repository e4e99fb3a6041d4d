// Transaction entry: the checks every edited line passes before a save writes anything.
#include "TransactionEntry.h"

#include "Clock.h"
#include "Connection.h"
#include "EntryRules.h"
#include "MessageBoxes.h"
#include "RowQueries.h"
#include "TransactionLookup.h"

#include <QSet>
#include <algorithm>

using namespace TransactionTypes;
using namespace EntryRules;
using RowQueries::keyColumn;
using namespace EntryColumns;

namespace {

// Starts with two spaces so it can follow the closing period of whatever message it is appended
// to.
const QString NotSaved = QStringLiteral("  Transactions will not be saved ") + QStringLiteral("until this is corrected.");

} // namespace

// Checks the charge grid before the payment grid, row by row. It stops at the first row that fails
// and records that grid and row in m_focus. Unless updateAll is set, rows without the DidEdit flag
// are skipped. The two future-date flags live here rather than in validateRow so they span every
// row of one call. out collects the lookup caches and the charge rows that must leave their
// claims.
bool TransactionEntry::validate(bool updateAll, Validated& out)
{
    bool futureAnswered = false, futureAnswer = false;
    for (Grid g : {Grid::Charges, Grid::Payments})
        for (int i = 0; i < list(g).size(); ++i) {
            if (!updateAll && !list(g)[i].flag(EntryColumns::DidEdit))
                continue;
            if (!validateRow(g, i, futureAnswered, futureAnswer, out)) {
                m_focus = {g, i};
                return false;
            }
        }
    return true;
}

// Runs one row's checks in a fixed order and returns false at the first one that fails or that the
// user declines. Each failure shows a warning or a question, except one case: a row reached after
// the future-date question was answered No fails with no message. Payment rows return right after
// the Who Paid check, so the units, amount, provider, diagnosis and superbill checks apply only to
// charges.
bool TransactionEntry::validateRow(Grid grid, int i, bool& futureAnswered, bool& futureAnswer, Validated& out)
{
    const RowData& r = list(grid)[i];
    const bool charge = grid == Grid::Charges;
    auto fail = [&](const QString& text, const QString& title) {
        m_boxes.warning(text, title);
        return false;
    };
    // The question defaults to No, and any answer other than Yes stops the row.
    auto yes = [&](const QString& text, const QString& title) {
        return m_boxes.askYesNo(text, title, MessageBoxes::No) == MessageBoxes::Yes;
    };

    // 1. Dates, named by the grid's column titles.
    const QString dateBox = QStringLiteral("Date of Service Validation");
    const QString fromTitle = columnTitle(grid, DateFrom), toTitle = columnTitle(grid, DateTo);
    const QDate from = r.date(DateFrom), to = r.date(DateTo);
    // Both dates must be valid QDates before they are compared with today or with each other.
    if (!from.isValid())
        return fail(fromTitle + QStringLiteral(" cannot be left blank.") + NotSaved, dateBox);
    if (!to.isValid())
        return fail(toTitle + QStringLiteral(" cannot be left blank.") + NotSaved, dateBox);
    const QDate today = m_s.clock().today();
    // From is tested before To. The first future date settles the row: Yes breaks the loop, so a
    // row with both dates ahead asks at most once. Example: From two days ahead and To five days
    // ahead asks about From only. After a Yes, later rows with future dates pass silently.
    for (const auto& [title, date] : {std::pair{fromTitle, from}, std::pair{toTitle, to}}) {
        if (date <= today)
            continue;
        // Asked once per save; the answer holds for the rows that follow.
        if (!futureAnswered) {
            futureAnswer = yes(title + QStringLiteral(" is a future date.  ") + QStringLiteral("Do you want to save this transaction?"), dateBox);
            futureAnswered = true;
        }
        if (!futureAnswer)
            return false;
        break;
    }
    // Equal dates pass; only From later than To fails.
    if (from > to)
        return fail(toTitle + QStringLiteral(" must occur after ") + fromTitle + QStringLiteral(".") + NotSaved, dateBox);

    // 2. The code.
    const QString word = charge ? QStringLiteral("Procedure") : QStringLiteral("Payment");
    const QString codeBox = word + QStringLiteral(" Validation");
    const QString codeNotSaved = QStringLiteral("  Transactions will not be saved until this ") + word.toLower()
                                 + QStringLiteral(" code is corrected.");
    const QString code = r.text(Code).trimmed();
    if (code.isEmpty())
        return fail(word + QStringLiteral(" code cannot be left blank.") + codeNotSaved, codeBox);
    // Returns the cached entry for key, calling find only on a miss. The result is stored even
    // when it is nullopt, so a code repeated over many rows, valid or not, is queried once per
    // validate call.
    auto lookup = [](QHash<QString, std::optional<RowData>>& cache, const QString& key, auto&& find) -> const std::optional<RowData>& {
        auto it = cache.find(key);
        if (it == cache.end())
            it = cache.insert(key, find());
        return *it;
    };
    // Cached under the uppercased code, so "ab" and "AB" share one entry.
    const auto& pro = lookup(out.codes, code.toUpper(), [&] { return TransactionLookup::findCode(m_c, code); });
    if (!pro)
        return fail(word + QStringLiteral(" code ") + code + QStringLiteral(" is invalid.") + codeNotSaved, codeBox);
    // An inactive code only asks for confirmation, while an unknown code fails outright.
    if (pro->flag(QStringLiteral("Inactive"))
        && !yes(word + QStringLiteral(" code ") + code + QStringLiteral(" is inactive.  Do you want to use it anyway?"), codeBox))
        return false;
    // Requiring a non-empty type here is what makes type.front() safe to read further down.
    const QString type = r.text(Type).trimmed();
    if (type.isEmpty())
        return fail(QStringLiteral("Transaction type is blank.  Transactions will not be saved until this is corrected.  "
                                   "Please delete and recreate this transaction."),
                    QStringLiteral("Transaction Validation"));
    if (charge && m_options.warnOnUnapproved && !pro->flag(QStringLiteral("Approved"))
        && !yes(QStringLiteral("Procedure code ") + code + QStringLiteral(" is not a HIPAA approved code.  Do you want to use it anyway?"),
                codeBox))
        return false;

    // 3. Payer, units, amount, provider.
    if (!charge) {
        // Payment-grid types lettered before S, the payment range in TransactionTypes, need a
        // payer. Adjustments (S onward) and comments do not.
        if (type.front() < u'S' && r.isBlank(QStringLiteral("Who Paid")))
            return fail(QStringLiteral("Who Paid cannot be left blank.  Transactions will not be saved until this is corrected."),
                        QStringLiteral("Who Paid Validation"));
        return true;
    }
    // Units and Amount are only tested for emptiness; their values are not range-checked.
    if (r.value(QStringLiteral("Units")).isEmpty())
        return fail(QStringLiteral("Units cannot be left blank.  Transactions will not be saved until this is corrected."),
                    QStringLiteral("Units Validation"));
    if (r.value(Amount).isEmpty())
        return fail(QStringLiteral("Amount cannot be left blank.  Transactions will not be saved until this is corrected."),
                    QStringLiteral("Amount Validation"));
    const QString providerBox = QStringLiteral("Attending Provider Validation");
    const QString provider = r.text(QStringLiteral("Attending Provider")).trimmed();
    if (provider.isEmpty())
        return fail(QStringLiteral("Attending Provider cannot be left blank.  Transactions will not be saved until this is corrected."),
                    providerBox);
    // Without a KVPHY table, any non-blank provider passes. Unlike an inactive code, an inactive
    // provider cannot be overridden.
    if (m_c.hasTable(QStringLiteral("KVPHY"))) {
        const auto& doctor = lookup(out.providers, provider.toUpper(), [&] {
            return RowQueries::selectOne(m_c, QStringLiteral("SELECT [Inactive] FROM KVPHY WHERE %1 = ?")
                                                         .arg(keyColumn(m_c, QStringLiteral("KVPHY"), QStringLiteral("Code"), true)),
                                                {provider.toUpper()});
        });
        if (!doctor)
            return fail(QStringLiteral("Attending Provider ") + provider + QStringLiteral(" is invalid.") + NotSaved, providerBox);
        if (doctor->flag(QStringLiteral("Inactive")))
            return fail(QStringLiteral("The attending provider ") + provider
                            + QStringLiteral(" is inactive.  Please select another attending provider."),
                        providerBox);
    }

    // 4. Diagnoses, except on tax and billing charges.
    if (type != u"G" && type != u"H") {
        const QString box = QStringLiteral("Diagnosis Validation");
        // codes always holds eight slots, so the gap checks can index it freely. Slots past
        // numberOfDiagnosis stay empty even if the row has text there.
        const int count = m_options.numberOfDiagnosis;
        QStringList codes;
        for (int n = 1; n <= 8; ++n)
            codes << (n <= count ? r.text(diagnosisCodeColumn(n)).trimmed() : QString());
        // Only slots with their pointer flag set take part, compared uppercased. Example: flagged
        // slot 1 "x1" and flagged slot 3 "X1" fail when n reaches 3.
        QSet<QString> pointed;
        for (int n = 1; n <= count; ++n) {
            if (codes[n - 1].isEmpty() || !r.flag(diagnosisPointerColumn(n)))
                continue;
            if (pointed.contains(codes[n - 1].toUpper()))
                return fail(QStringLiteral("You have two diagnosis set for the same diagnosis code.  Transactions will not "
                                           "be saved until this is corrected."),
                            box);
            pointed.insert(codes[n - 1].toUpper());
        }
        // Each pair is (earlier, later) among the first four slots, and a filled later slot behind
        // an empty earlier one fails. Pairs are tried in this order. With only slot 3 filled,
        // {1,2} passes and {1,3} fails, so the message names Diagnosis 1 before 3. Slots 5 to 8
        // are not checked.
        static const int gaps[][2] = {{1, 2}, {1, 3}, {2, 3}, {1, 4}, {2, 4}, {3, 4}};
        for (const auto& gap : gaps)
            if (codes[gap[0] - 1].isEmpty() && !codes[gap[1] - 1].isEmpty())
                return fail(QStringLiteral("Diagnosis %1 must have a value before Diagnosis %2.").arg(gap[0]).arg(gap[1])
                                + QStringLiteral("  Transactions will not be saved until this is corrected."),
                            box);
        // A charge with no diagnosis at all is allowed only after the user confirms.
        if (std::all_of(codes.cbegin(), codes.cend(), [](const QString& c) { return c.isEmpty(); })
            && !yes(QStringLiteral("No diagnosis code has been assigned to this transaction.  Any claim created without a "
                                   "diagnosis code will be rejected by the insurance company.  Do you want to save this "
                                   "transaction?"),
                    box))
            return false;
        // Unapproved codes are gathered over all slots so that one question names every one of
        // them.
        QStringList unapproved;
        for (const QString& c : codes) {
            if (c.isEmpty())
                continue;
            // Without a KVDIA table this yields nullopt, which is cached like any miss, so every
            // filled code then fails as invalid.
            const auto& dia = lookup(out.diagnoses, c.toUpper(), [&]() -> std::optional<RowData> {
                if (!m_c.hasTable(QStringLiteral("KVDIA")))
                    return std::nullopt;
                return RowQueries::selectOne(
                    m_c, QStringLiteral("SELECT [Inactive], [Approved] FROM KVDIA WHERE %1 = ?")
                             .arg(keyColumn(m_c, QStringLiteral("KVDIA"), QStringLiteral("Code 1"), true)),
                    {c.toUpper()});
            });
            if (!dia)
                return fail(QStringLiteral("Diagnosis code ") + c + QStringLiteral(" is invalid.  Transactions will not be saved ")
                                + QStringLiteral("until this Diagnosis code is corrected."),
                            box);
            if (dia->flag(QStringLiteral("Inactive"))
                && !yes(QStringLiteral("Diagnosis code ") + c + QStringLiteral(" is inactive.  ")
                            + QStringLiteral("Do you want to use it anyway?"),
                        box))
                return false;
            if (m_options.warnOnUnapproved && !dia->flag(QStringLiteral("Approved")))
                unapproved << c;
        }
        if (unapproved.size() == 1
            && !yes(QStringLiteral("Diagnosis code ") + unapproved.first() + QStringLiteral(" is not a HIPAA approved code.  ")
                        + QStringLiteral("Do you want to use it anyway?"),
                    box))
            return false;
        if (unapproved.size() > 1
            && !yes(QStringLiteral("Diagnosis codes ") + unapproved.join(QStringLiteral(", "))
                        + QStringLiteral(" are not HIPAA approved codes.  ") + QStringLiteral("Do you want to use them anyway?"),
                    box))
            return false;

        // A charge already on a claim whose diagnoses or facility changed leaves its claim.
        const std::int64_t entry = r.integer(EntryNumber);
        // Only a row with a nonzero claim number and an entry in m_loaded is compared against that
        // stored copy.
        if (r.integer(ClaimNumber) != 0 && m_loaded.contains(entry)) {
            const RowData& before = m_loaded[entry];
            // Facility is compared case-sensitively after trimming. Diagnoses are compared
            // case-insensitively across all eight columns, whatever numberOfDiagnosis is. The loop
            // stops at the first difference.
            bool changed = r.text(QStringLiteral("Facility")).trimmed() != before.text(QStringLiteral("Facility")).trimmed();
            for (int n = 1; n <= 8 && !changed; ++n)
                changed = r.text(diagnosisCodeColumn(n)).trimmed().compare(before.text(diagnosisCodeColumn(n)).trimmed(),
                                                                           Qt::CaseInsensitive) != 0;
            if (changed) {
                if (!yes(QStringLiteral("The diagnosis and/or facility have changed and the transaction will be removed from "
                                        "its current claim.  A new claim must be created for this transaction.  Do you want "
                                        "to save this transaction?"),
                         QStringLiteral("Diagnosis/Facility Validation")))
                    return false;
                // Only the charge row's index is recorded here; no claim is altered during
                // validation.
                out.offClaim << i;
            }
        }
    }

    // 5. The superbill of the line's document.
    if (m_options.posting.useSerializedSuperbills && m_c.hasTable(QStringLiteral("KVSTR"))) {
        const QString document = r.text(QStringLiteral("Document Number")).trimmed();
        // A blank or non-numeric document number makes toInt fail and skips the check. The cache
        // key is the trimmed text, so "12" and "012" are looked up separately although both parse
        // to 12.
        bool numeric = false;
        const int number = document.toInt(&numeric);   // superbill numbers are 32-bit
        if (numeric) {
            const auto& superbill = lookup(out.superbills, document, [&] {
                return RowQueries::selectOne(
                    m_c, QStringLiteral("SELECT [Chart Number] FROM KVSTR WHERE [Document Number] = ?"), {std::int64_t(number)});
            });
            // A missing superbill, or one with a blank chart number, passes. Only a different
            // chart, compared case-insensitively with m_chart, fails.
            const QString owner = superbill ? superbill->text(QStringLiteral("Chart Number")).trimmed() : QString();
            if (!owner.isEmpty() && owner.compare(m_chart, Qt::CaseInsensitive) != 0)
                return fail(QStringLiteral("The chart number selected does not match the chart number on the current superbill # ")
                                + document + QStringLiteral(".  Transactions will not be saved until this is corrected."),
                            QStringLiteral("Superbill Validation"));
        }
    }
    return true;
}
