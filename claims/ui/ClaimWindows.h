#pragma once

// The claim windows, registered with the main window at program start: Claim Management and its
// estimate form, and transaction entry's "Pri&nt Claim".
void registerClaimWindows();
