/*
 * Builds the tutorial practice from its fixed seed and size, its history ending today.
 */
#include "TutorialData.h"

#include "Connection.h"
#include "SampleGenerator.h"

void installTutorialData(Connection& c)
{
    SampleGenerator generator(SampleGenerator::TutorialSeed, SampleGenerator::TutorialPatients);
    generator.setAsOf(c.now().date());
    generator.generate(c);
}
