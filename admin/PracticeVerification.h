#pragma once

#include <QStringList>

class Connection;

// The practice's own check of its accounting, as a restore verifies what it restored: one line per
// breach, none when the practice holds together. The one place the restore reaches the check.
QStringList practiceCheckProblems(Connection& c);
