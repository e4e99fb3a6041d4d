#pragma once

#include "EngineFixture.h"
#include "RowData.h"

#include <QString>
#include <initializer_list>
#include <utility>

// A small practice on either engine: the transaction, application, case, patient, code, allowed
// amount, options and statement tables of the practice schema, and builders for their rows.
class PostingTest : public EngineTest
{
public:
    using Columns = std::initializer_list<std::pair<const char*, Value>>;

protected:
    void SetUp() override;

    static RowData row(Columns columns);
    // Appends a row to a table; answers the auto-increment value (0 when the table has none).
    std::int64_t insert(const QString& table, const RowData& values);

    void addPatient(const QString& chart, const QString& last, const QString& first, Columns more = {});
    // A case with an insurance setup; `more` overrides or adds columns.
    std::int64_t addCase(const QString& chart, Columns more = {});
    void addCode(const QString& code, Columns more = {});
    void addAllowed(const QString& carrier, const QString& procedure, const QString& modifiers, double amount,
                    bool nonCovered = false);
    // A charge of the case with every paid column 0 and the flags of a fresh unpaid charge.
    std::int64_t addCharge(const QString& chart, std::int64_t caseNumber, double amount, Columns more = {});
    std::int64_t addPayment(const QString& chart, std::int64_t caseNumber, const QString& type, double amount,
                            const QString& whoPaid, Columns more = {});
    void addApplication(std::int64_t payment, std::int64_t charge, double amount, const QString& whoPaid);

    RowData transaction(std::int64_t entry);
    RowData caseRow(std::int64_t caseNumber);
    RowData patient(const QString& chart);
    RowData code(const QString& code);
    std::int64_t count(const QString& table);
};
