/*
 * Builds the entry options from the practice options, taking the posting rules from the same
 * source.
 */
#include "EntryOptions.h"

#include "PracticeOptions.h"

#include <algorithm>

EntryOptions EntryOptions::from(const PracticeOptions& options)
{
    EntryOptions o;
    o.posting = PostingOptions::from(options);
    if (options.number(QStringLiteral("Case Default")) == 1)
        o.caseDefault = CaseDefault::Oldest;
    // std::clamp keeps the count within 4 to 8: a stored 2 gives 4, and a 12 gives 8.
    o.numberOfDiagnosis = std::clamp(options.number(QStringLiteral("Number_of_Diagnosis"), 4), 4, 8);
    o.warnOnUnapproved = options.flag(QStringLiteral("Warn on Unapproved"));
    o.editTask = options.flag(QStringLiteral("Edit_Task"));
    return o;
}
