/*
 * Collects the text of each breach PracticeCheck::run reports, in the order reported.
 */
#include "PracticeVerification.h"

#include "PracticeCheck.h"

QStringList practiceCheckProblems(Connection& c)
{
    QStringList lines;
    PracticeCheck::run(c, [&lines](const Breach& b) { lines << b.text(); });
    return lines;
}
