#pragma once

// The security commands of the File menu (Security Setup, Login/Password Management, Permissions,
// Change My Password), registered with the main window at program start.
void registerSecurityWindows();
