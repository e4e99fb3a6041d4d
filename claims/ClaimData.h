#pragma once

#include "Currency.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>

// One claim as its outputs (the paper form, the 837P file) and the scrubber see it for one payer
// position: everything read once from the claim, its case, patient, insureds, carriers, providers,
// the practice and its charges, so that the outputs never touch the database.
namespace ClaimOut {

struct Address {
    QString street1, street2, city, state, zip;
};

struct Person {
    QString chart;
    QString last, first, middle;
    Address address;
    QString phone;
    QDate birth;
    QString sex;   // "Female", "Male" or blank as stored
    bool signatureOnFile = false;
};

struct Provider {
    QString code;
    QString last, first, middle, credentials;
    QString npi, taxId, taxonomy;
    bool taxIdIsEin = false;   // Federal Tax ID Indicator: the tax ID is an EIN, not an SSN
    Address address;
    bool present() const { return !code.isEmpty(); }
};

// What an earlier payer did with one line (secondary and tertiary claims).
struct LineAdjudication {
    Currency paid;          // positive: what the payer paid on the line
    Currency adjusted;      // positive: adjustments applied to the line for that payer
    QDate paidOn;           // the latest payment date of that payer on the line
};

struct Line {
    std::int64_t entry = 0;
    QDate from, to;
    QString procedure;
    QString modifiers[4];
    QString placeOfService;
    double units = 1;
    Currency amount;
    QList<int> pointers;                       // 1..8: the claim diagnoses the line relates to
    std::array<LineAdjudication, 3> earlier;   // by payer position 1..3 (index 0..2)
};

// One of the case's policies.
struct Payer {
    int position = 0;             // 1..3
    QString carrier;              // carrier code; blank: no policy in this position
    QString name;
    Address address;
    QString payerId;              // the carrier's EMC Payor Number
    QString type;                 // carrier type as stored ("Medicare", "Commercial", ...)
    QString policyNumber, groupNumber;
    QString relationship;         // "Self", "Spouse", "Child", "Other"
    Person insured;
    bool acceptAssignment = true;
    bool present() const { return !carrier.isEmpty(); }
};

struct Claim {
    std::int64_t number = 0;
    int position = 1;                 // the payer position billed
    QString receiver;                 // EMC Receiver of that position
    QString frequency;                // Frequency_Type; blank means an original claim ("1")
    QDate created;

    Person patient;
    std::int64_t caseNumber = 0;
    bool patientSignatureOnFile = false;
    bool relatedToEmployment = false;
    QString relatedToAccident;        // "No", "Yes", "Auto"
    QString accidentState;
    std::array<Payer, 3> payers;      // positions 1..3

    QString practiceName;
    Address practiceAddress;
    QString practicePhone;
    QString practiceNpi, practiceTaxId;

    Provider rendering;               // the claim's provider
    Provider referring;
    struct Facility {
        QString code, name, npi;
        Address address;
    } facility;

    QList<QString> diagnoses;         // the claim's codes 1..8 as stored (blank codes keep their slot)
    QList<Line> lines;

    const Payer& billed() const { return payers[position - 1]; }
    Currency total() const
    {
        Currency sum;
        for (const Line& l : lines)
            sum += l.amount;
        return sum;
    }
    // What the payers before the billed one paid on the claim (box 29, AMT*D).
    Currency paidBy(int earlierPosition) const
    {
        Currency sum;
        for (const Line& l : lines)
            sum += l.earlier[earlierPosition - 1].paid;
        return sum;
    }
    // Diagnoses without the blank slots (the codes the lines' pointers index after mapping).
    int diagnosisCount() const
    {
        int n = 0;
        for (const QString& d : diagnoses)
            if (!d.trimmed().isEmpty())
                ++n;
        return n;
    }
};

} // namespace ClaimOut
