#pragma once

// The windows of this module, registered with the main window at program start.
// The patient list and the patient and case windows (also the record editors of other windows).
void registerRecordWindows();
// The list and edit windows of the code tables.
void registerCodeWindows();
