#include "MasterFileWindows.h"

void registerRecordWindows() {}
