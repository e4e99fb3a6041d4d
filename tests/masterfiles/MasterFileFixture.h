#pragma once

#include "EngineFixture.h"
#include "FixedSession.h"
#include "PermissionItems.h"
#include "RowData.h"
#include "Settings.h"
#include "ScriptedMessageBoxes.h"

#include <QSet>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <utility>

// The permission answers of the tests' session: every item allowed unless denied, each question
// remembered, and a fixed user.
struct TestPermissions {
    QSet<int> denied;
    QList<int> asked;
    QString user = QStringLiteral("ANN");
};

// A practice with the people, case, accounting, code and scheduling tables the patient and case
// windows touch, on either engine, and builders for their rows. No options row: the options'
// defaults hold until a test sets one.
class MasterFileTest : public EngineTest
{
public:
    using Columns = std::initializer_list<std::pair<const char*, Value>>;

protected:
    void SetUp() override;

    static RowData row(Columns columns);
    // Appends a row; answers the auto-increment value (0 when the table has none).
    std::int64_t insert(const QString& table, const RowData& values);
    // Many patients at once, in one transaction: just the chart number and a name.
    void insertCharts(const QStringList& charts);
    void setOption(const char* column, const Value& value);

    void addPatient(const QString& chart, const QString& last, const QString& first, Columns more = {});
    std::int64_t addCase(const QString& chart, Columns more = {});
    std::int64_t addCharge(const QString& chart, std::int64_t caseNumber, double amount, Columns more = {});
    std::int64_t addStatement(const QString& guarantor, const QString& status);
    void addDiagnosis(const QString& code, bool inactive = false);
    void addCarrier(const QString& code, bool inactive = false);

    RowData patient(const QString& chart);
    RowData caseRow(std::int64_t caseNumber);
    RowData transaction(std::int64_t entry);
    std::int64_t count(const QString& table);
    QStringList chartNumbers();

    // The logic's session over this practice, answering from `permissions`.
    Session& session() { return *m_session; }

    ScriptedMessageBoxes boxes;
    TestPermissions permissions;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<FixedSession> m_session;
};
