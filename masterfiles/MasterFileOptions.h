#pragma once

class Connection;
class PracticeOptions;

// The program options the patient and case windows read from the practice's one-row KVOPT.
struct MasterFileOptions {
    bool numericChartNumbers = false;   // "Numeric": "00000001" upward instead of name-based numbers
    int numberOfDiagnosis = 4;          // "Number_of_Diagnosis": diagnosis fields shown and tested, 4 to 8

    // The first KVOPT row; what is missing (table, row or column) keeps the default above. A number
    // of diagnosis fields outside 4 to 8 is brought into that range.
    static MasterFileOptions from(const PracticeOptions& options);
    // For tools without a session: the options read now.
    static MasterFileOptions read(Connection& connection);
};
