#pragma once

#include "ClaimFixture.h"
#include "ClaimOutput.h"

#include <QList>
#include <QSet>

// A practice ready to bill: a practice record, a provider and a referring provider with valid
// NPIs, two carriers with payer IDs on one receiver, and patients with cases whose claims pass
// every check. Tests spoil what they test.
class ClaimOutputTest : public ClaimTest
{
protected:
    void SetUp() override;

    // A claim of its own chart and case, Ready To Send on paper for the primary, with two charges
    // (an estimate claim with two estimate charges when `estimate`).
    std::int64_t addReadyClaim(const QString& chart, const char* method = "P", bool estimate = false);
    // A claim whose case has a secondary carrier, the primary part paid and adjusted.
    std::int64_t addSecondaryClaim(const QString& chart);
    void setColumn(const QString& table, const QString& keyColumn, const Value& key, const QString& column, const Value& value);
    RowData claim(std::int64_t number);
};

// An output that keeps the claims it was given, and fails where a test tells it to.
class RecordingOutput final : public ClaimOutput
{
public:
    QList<std::int64_t> kept;
    QSet<std::int64_t> failOn;        // stage() refuses these claims
    bool failOpen = false, failFinish = false;
    bool finished = false, abandoned = false;

    void open(const ClaimRunInfo& r) override
    {
        run = r;
        if (failOpen)
            throw ClaimOutputError(QStringLiteral("cannot open"));
    }
    void stage(const ClaimOut::Claim& c) override
    {
        if (failOn.contains(c.number))
            throw ClaimOutputError(QStringLiteral("cannot render"));
        staged = c.number;
    }
    void keep() override { kept << staged; }
    void drop() override { staged = 0; }
    QStringList finish() override
    {
        if (failFinish)
            throw ClaimOutputError(QStringLiteral("disk full"));
        finished = true;
        return {};
    }
    void abandon() override { abandoned = true; }

    ClaimRunInfo run;
    std::int64_t staged = 0;
};
