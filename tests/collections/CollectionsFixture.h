#pragma once

#include "FixedSession.h"
#include "PostingFixture.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"

#include <QTemporaryDir>
#include <memory>

// A whole practice schema on either engine with a session over it, for the collection runs: the
// posting builders, plus a patient with a case in one call and the stored balances the runs keep.
class CollectionsTest : public PostingTest
{
protected:
    void SetUp() override;

    // A patient (guarantor of its own case) and one case; answers the case number.
    std::int64_t addAccount(const QString& chart, Columns caseColumns = {});
    // A charge the carriers have finished with, owed by the guarantor and billed on a statement.
    std::int64_t addOwedCharge(const QString& chart, std::int64_t caseNumber, double amount, const QDate& date,
                               Columns more = {});
    // Stores what the posting rules compute into the patient row, as a save would.
    void storeBalances(const QString& chart);
    // Transactions of a chart with this procedure code.
    QList<RowData> rowsWithCode(const QString& chart, const QString& code);

    QTemporaryDir work;
    ScriptedMessageBoxes boxes;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<FixedSession> session;
};

// A progress that stops the run once it has been moved on `limit` times.
#include "BatchProgress.h"
class StoppingProgress final : public BatchProgress
{
public:
    explicit StoppingProgress(int limit) : m_limit(limit) {}
    void start(const QString&, std::int64_t) override {}
    bool advance(std::int64_t) override { return ++m_calls <= m_limit; }
    void note(const QString&) override {}

private:
    int m_limit;
    int m_calls = 0;
};
