#pragma once

#include "ClaimData.h"
#include "RowData.h"

#include <QHash>
#include <optional>

class Connection;

// Reads claims for output: one claim, its case, patient, insureds, carriers, providers and lines,
// and for a secondary or tertiary claim what the earlier payers paid and adjusted on each line.
// Master rows (carriers, providers, insureds, the practice) are kept for the reader's life, since a
// run bills many claims of the same few carriers and providers.
class ClaimReader
{
public:
    explicit ClaimReader(Connection& c);

    // nullopt when the claim is not on file.
    std::optional<ClaimOut::Claim> read(std::int64_t claimNumber, int position);

private:
    // A carrier as the payers take it; `found` false when the code is not on file.
    struct Carrier {
        bool found = false;
        QString name, payerId, type;
        ClaimOut::Address address;
    };
    // The columns of the case that the claim takes.
    struct CaseRow;

    const RowData& cachedRow(QHash<QString, RowData>& cache, const QString& sql, const QString& key);
    ClaimOut::Person person(const QString& chart);
    const Carrier& carrier(const QString& code);
    void fillPayer(ClaimOut::Payer& payer, const CaseRow& caseRow, const QString& patientChart);
    ClaimOut::Provider provider(const QString& table, const QString& code);
    void readEarlierPayers(ClaimOut::Claim& claim);

    Connection& m_c;
    QString m_claimSql[3], m_patientSql, m_carrierSql, m_providerSql, m_referringSql, m_caseSql, m_linesSql;
    bool m_practiceRead = false;
    RowData m_practice;
    // Rows are read straight off their statements into what the outputs use: a run reads a
    // patient and a case per claim.
    QHash<QString, ClaimOut::Person> m_patients;
    QHash<QString, Carrier> m_carriers;
    QHash<QString, ClaimOut::Provider> m_providers, m_referring;
    QHash<QString, RowData> m_addresses;
};
