#pragma once

#include "ReportDocument.h"

#include <QDate>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class Connection;
class Session;

// The printed statement and the billing update that printing makes. Each statement is a page (or
// more) of its own: the practice and the remit-to address, the guarantor's address placed for a
// double-window envelope, the statement's date, account and number, one section per patient with
// the lines of the charges on the statement, the aging box, the amount due, the statement's
// comment and a tear-off slip to send back with the payment.
namespace StatementPrint {

// The statements a print of batch `batch` takes: those of the batch, and those not billed yet
// (batch 0, never billed), which join the batch when printed. In statement number order.
QList<std::int64_t> statementsOfBatch(Connection& c, std::int64_t batch);
// Whether any statement carries the batch number, or it is the next one to be handed out.
bool batchExists(Connection& c, std::int64_t batch);

// The document of the statements, billed on `billingDate`.
Report::Document document(Session& session, const QList<std::int64_t>& statements, const QDate& billingDate);

// Marks the statements printed on paper on `billingDate` in print batch `batch`: their charges'
// first/second/last statement dates, the statements' billing dates, batch (when 0), status Sent
// unless Done, submission count, billing method, and the next statement date under cycle billing.
// One transaction for all of them.
void billingUpdate(Session& session, const QList<std::int64_t>& statements, const QDate& billingDate, std::int64_t batch,
                   const QString& method = QStringLiteral("P"));

struct Outcome {
    int statements = 0;
    int pages = -1;
    QString error;   // empty when the file was written and the statements marked
};
// Writes the batch through `write` (answers the page count, or -1 and the reason) and then does the
// billing update. A batch that does not exist or a file that cannot be written changes nothing.
using Writer = std::function<int(const Report::Document& document, QString* error)>;
Outcome printBatch(Session& session, std::int64_t batch, const Writer& write);

// The guarantor's statements that are not Done, in statement number order: what a quick print of the
// guarantor's account shows.
QList<std::int64_t> openStatementsOf(Connection& c, const QString& guarantor);

QString noBatchMessage(std::int64_t batch);
QString nothingToPrintMessage(std::int64_t batch);

} // namespace StatementPrint
