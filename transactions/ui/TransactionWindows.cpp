#include "TransactionWindows.h"

void registerTransactionWindows() {}
