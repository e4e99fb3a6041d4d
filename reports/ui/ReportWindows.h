#pragma once

// The report windows, registered with the main window at program start: the Patient Ledger
// (Activities "Patient &Ledger" with F7, and Reports "Patient &Ledger") and the Guarantor Ledger
// (Activities "Guarantor Le&dger").
void registerReportWindows();
