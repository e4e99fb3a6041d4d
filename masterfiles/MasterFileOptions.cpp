/*
 * Builds the patient and case windows' options from the practice options, or straight from a
 * connection for tools without a session.
 */
#include "MasterFileOptions.h"

#include "PracticeOptions.h"

#include <algorithm>

MasterFileOptions MasterFileOptions::from(const PracticeOptions& options)
{
    MasterFileOptions o;
    o.numericChartNumbers = options.flag(QStringLiteral("Numeric"));
    // A value of 9 becomes 8 and a value of 2 becomes 4, so the windows never show fewer than four
    // or more than eight diagnosis fields.
    o.numberOfDiagnosis = std::clamp(options.number(QStringLiteral("Number_of_Diagnosis"), 4), 4, 8);
    return o;
}

MasterFileOptions MasterFileOptions::read(Connection& c) { return from(PracticeOptions::read(c)); }
