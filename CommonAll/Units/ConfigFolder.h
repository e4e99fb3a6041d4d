#pragma once

#include <QString>

// The workstation's per-user configuration folder of the program (for example
// ~/.config/Tollmark). Files kept there: the workstation settings and "MsgBox.ini".
QString userConfigFolder();
