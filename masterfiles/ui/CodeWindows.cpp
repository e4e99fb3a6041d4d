#include "MasterFileWindows.h"

void registerCodeWindows() {}
