#pragma once

#include "EngineFixture.h"
#include "SampleGenerator.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// An empty practice on either engine, ready for sample data; more of them on request.
class SampleTest : public EngineTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Another empty practice on the same engine, dropped after the test.
    Connection& anotherPractice();

    SampleGenerator::Counts generate(Connection& c, std::uint64_t seed, int patients, bool reuseRuleLines = true);
    // A fingerprint of everything generated: every row of the practice's data tables in key
    // order, every column but the time stamps of posting.
    static QByteArray digest(Connection& c);
    static std::int64_t count(Connection& c, const QString& sql, const QList<Value>& params = {});

private:
    std::vector<std::unique_ptr<Connection>> m_more;
    std::vector<QString> m_schemas;
};
