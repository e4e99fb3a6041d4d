// Applies deposits, as a workstation would, for the fault trials: for each round a new deposit
// from the primary carrier of a chart's case is saved and 1.00 of it applied to each of up to five
// of the chart's charges that still owe more, printing "opened <chart>" first and
// "saved <n> <applications drawn from deposits>" after each application saved.
// Every message box goes to stderr ("box: ..."); questions are answered No.
// Arguments: engine (sqlite|pg), database file or conninfo, schema, rounds.
// Exit: 0 all saved, 1 a save failed (the reason on stderr), 2 usage.
#include "Clock.h"
#include "Connection.h"
#include "DataError.h"
#include "DepositEntry.h"
#include "FixedSession.h"
#include "PaymentApplication.h"
#include "PostingRules.h"
#include "PrintedBoxes.h"
#include "PracticeDatabase.h"
#include "RowQueries.h"
#include "Settings.h"
#include "TcpQuery.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>

namespace {

int run(const QStringList& a)
{
    auto c = a[1] == u"pg" ? Connection::openPostgres(a[2], a[3], false) : Connection::openSqlite(a[2], false);
    const int rounds = a[4].toInt();
    const auto first = RowQueries::selectOne(
        *c, QStringLiteral("SELECT t.[Chart Number], k.[Insurance Carrier #1] FROM KVTRN t JOIN KVCAS k ON k.[Case Number] = "
                           "t.[Case Number] WHERE t.[Transaction Type] = 'A' AND k.[Insurance Carrier #1] IS NOT NULL AND "
                           "k.[Insurance Carrier #1] <> '' AND t.[Amount] + t.[Insurance 1 Amount Paid] + t.[Insurance 2 Amount Paid] + "
                           "t.[Insurance 3 Amount Paid] + t.[Guarantor Amount Paid] + t.[Attorney Amount Paid] + "
                           "t.[Adjustment Amount] > 10 ORDER BY t.[Chart Number] LIMIT 1"));
    if (!first) {
        std::fprintf(stderr, "no chart with an insured charge\n");
        return 1;
    }
    const QString chart = first->text(QStringLiteral("Chart Number")).trimmed();
    const QString carrier = first->text(QStringLiteral("Insurance Carrier #1")).trimmed();
    const QString code = TcpQuery::scalar(*c, QStringLiteral("SELECT [Code 1] FROM KVPRO WHERE [Type] = 'I' ORDER BY [Code 1] LIMIT 1"))
                             .toString()
                             .trimmed();
    QTemporaryDir folder;
    PrintedBoxes boxes(folder.path());
    FixedClock clock(QDateTime(QDate(2026, 6, 30), QTime(9, 30)));
    Settings settings(folder.filePath(QStringLiteral("settings.ini")));
    FixedSession session(*c, boxes, clock, settings);
    session.setUserCode(QStringLiteral("WRITER"));
    const auto applied = [&] {
        return TcpQuery::scalar(*c, QStringLiteral("SELECT COUNT(*) FROM KVPAX WHERE [Deposit ID] <> 0")).toInt();
    };
    std::printf("opened %s\n", qPrintable(chart));
    std::fflush(stdout);
    for (int n = 1; n <= rounds; ++n) {
        DepositEntry entry(session);
        if (entry.setCarrier(carrier) || entry.setPaymentAmount(QStringLiteral("5.00")))
            return 1;
        if (!code.isEmpty())
            entry.setCode(DepositEntry::Field::PaymentCode, code);
        if (const auto refusal = entry.save()) {
            std::fprintf(stderr, "deposit refused: %s\n", qPrintable(refusal->message));
            return 1;
        }
        PaymentApplication app(session, *PaymentApplication::Deposit::read(session, entry.entryNumber()));
        if (!app.choosePatient(chart))
            return 1;
        int paid = 0;
        for (const PaymentApplication::ChargeRow& r : app.charges()) {
            const std::int64_t charge = r.charge.integer(QStringLiteral("Entry Number"));
            if (paid == 5 || r.payer.isEmpty() || app.remainder(charge) <= Currency::fromUnits(1))
                continue;
            app.setAmount(charge, PaymentApplication::Column::Payment, Currency::fromUnits(1));
            ++paid;
        }
        if (paid == 0) {
            std::fprintf(stderr, "nothing left to pay on %s\n", qPrintable(chart));
            return 0;
        }
        if (!app.save().saved)
            return 1;
        app.canClose();
        std::printf("saved %d %lld\n", n, static_cast<long long>(applied()));
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5)
        return 2;
    PracticeDatabase::registerProcedures();
    try {
        return run(a);
    } catch (const DataError& e) {
        std::fprintf(stderr, "error: %s\n", qPrintable(e.text()));
        return 1;
    }
}
