#pragma once

#include "FixedSession.h"
#include "PostingFixture.h"
#include "Settings.h"
#include "ScriptedMessageBoxes.h"
#include "TransactionEntry.h"

#include <QTemporaryDir>
#include <memory>

// A practice ready for transaction entry on either engine: the posting tables plus claims, deposits,
// superbills, tasks, multilink codes, providers, diagnoses and carriers; one patient (SMIJO000) with
// a case on carrier MED, provider DR1, and a small set of codes:
//   99213 (A, 100.00)  99214 (A, 150.00)  LAB (C, 30.00)  SUPPLY (B, 20.00, taxable)  TAX (G, 5 %)
//   INS (I)  CASH (M)  COPAY (J)  ADJ (S, negative)  TB (V)  DED (P)  NOTE (Z)
// Today is 12/12/2026 (the engine fixture's clock).
class EntryTest : public PostingTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The session of the entry windows: user USER1, the clock's today, every permission allowed but
    // MultiLink when allowMultiLink is off; settings in a folder of the test's own.
    FixedSession& session() { return *m_session; }
    Settings& sessionSettings() { return *m_settings; }
    std::unique_ptr<TransactionEntry> makeEntry(bool viewOnly = false);
    // An entry window with the chart open (the case alert of the standard case is empty).
    std::unique_ptr<TransactionEntry> openChart(const QString& chart = QStringLiteral("SMIJO000"));

    void setOption(const char* column, const Value& value);
    void addProvider(const QString& code, Columns more = {});
    void addDiagnosis(const QString& code, Columns more = {});
    void addCarrier(const QString& code, Columns more = {});

    // A new charge line of the open case with a code and a diagnosis, posted.
    int addChargeLine(TransactionEntry& e, const QString& code, const QDate& date = QDate(2026, 12, 1));
    // A new payment line with a code and a typed amount, posted.
    int addPaymentLine(TransactionEntry& e, const QString& code, double amount, const QDate& date = QDate(2026, 12, 1));

    std::int64_t countWhere(const QString& table, const QString& where, const QList<Value>& params = {});

    ScriptedMessageBoxes boxes;
    bool allowMultiLink = true;
    const QString chart = QStringLiteral("SMIJO000");
    std::int64_t caseNumber = 0;

private:
    QTemporaryDir m_folder;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<FixedSession> m_session;
};
