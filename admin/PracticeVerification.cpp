#include "PracticeVerification.h"

#include "PracticeCheck.h"

QStringList practiceCheckProblems(Connection& c)
{
    QStringList lines;
    for (const Breach& b : PracticeCheck(c).run())
        lines << b.text();
    return lines;
}
