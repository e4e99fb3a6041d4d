#pragma once

// Transaction entry and the multilink windows, registered with the main window at program start.
void registerTransactionWindows();
