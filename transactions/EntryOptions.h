#pragma once

#include "PostingOptions.h"

class PracticeOptions;

// The program options the transaction entry window reads besides the posting rules' own: which case
// a chart opens on, how many diagnosis codes a line carries, the unapproved-code warnings and the
// tasks made for deleted and changed lines.
struct EntryOptions {
    enum class CaseDefault { Newest, Oldest };

    PostingOptions posting;
    CaseDefault caseDefault = CaseDefault::Newest;   // "Case Default": 1 is Oldest, anything else Newest
    int numberOfDiagnosis = 4;                       // "Number_of_Diagnosis", kept within 4 to 8
    bool warnOnUnapproved = false;                   // "Warn on Unapproved"
    bool editTask = false;                           // "Edit_Task"

    static EntryOptions from(const PracticeOptions& options);
};
