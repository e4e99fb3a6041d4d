#pragma once

// "&Backup Data..." and "&Restore Data..." of the File menu, registered with the main window at
// program start.
void registerBackupWindows();
