#pragma once

// Adds the collections' windows to the main window's commands: "Billing &Charges..." and
// "Small Balance Write-o&ff".
void registerCollectionWindows();
