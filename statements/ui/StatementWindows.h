#pragma once

// The statement windows, registered with the main window at program start: Statement Management.
void registerStatementWindows();
