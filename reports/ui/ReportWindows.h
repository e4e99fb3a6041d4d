#pragma once

// The report windows, registered with the main window at program start: the Patient Ledger
// (Activities "Patient &Ledger" with F7, and Reports "Patient &Ledger").
void registerReportWindows();
