#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class Connection;

// One place where a practice's accounting does not hold together.
struct Breach {
    enum class Kind {
        PaidAmounts,          // a charge's amounts paid differ from its applications
        Unapplied,            // a payment's unapplied amount differs from what its applications leave
        OrphanApplication,    // a KVPAX row names a transaction that does not exist
        MissingClaim,         // a transaction names a claim that does not exist
        MissingStatement,     // a transaction names a statement that does not exist
        PatientBalance,       // a patient's stored balance fields differ from their recomputation
        Integrity,            // the engine's own integrity check found the storage damaged
    };
    Kind kind;
    QString table;     // where the faulty row is: "KVTRN", "KVPAX", "KVPAT"
    QString key;       // which row: "Entry Number 17", "Payment Reference 9, Charge Reference 4", "Chart SMIJO000"
    QString detail;    // what differs, with both figures

    static QString kindName(Kind kind);
    // "<kind>: <table> <key>: <detail>"
    QString text() const;
};

// The invariants that posting keeps, checked over a whole practice:
//
//  - each charge's Insurance 1/2/3, Guarantor and Attorney Amount Paid and Adjustment Amount equal
//    the sums of its KVPAX rows by payer (a deductible's applications pay nothing and do not count);
//  - each payment's Unapplied Amount equals its Amount minus its applications (a deductible's is 0);
//  - every KVPAX row refers to existing payment and charge transactions;
//  - every non-zero Claim Number and Statement Number of a transaction refers to an existing row;
//  - each patient's stored balance fields equal what the posting rules compute for the chart.
//
// First of all the engine's own integrity check: a damaged database is reported with the engine's
// findings, and the accounting checks are not run over it. Every breach is reported, not only the
// first. The practice is only read.
class PracticeCheck
{
public:
    explicit PracticeCheck(Connection& c) : m_c(c) {}

    // Called before each of the steps (1 .. steps) with its title.
    using Progress = std::function<void(int step, int steps, const QString& title)>;

    QList<Breach> run(const Progress& progress = {});

    QList<Breach> engineIntegrity();
    QList<Breach> paidAmounts();
    QList<Breach> unappliedAmounts();
    QList<Breach> orphanApplications();
    QList<Breach> missingClaimsAndStatements();
    QList<Breach> patientBalances();

private:
    Connection& m_c;
};
