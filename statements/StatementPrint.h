#pragma once

#include "ReportDocument.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>

class Connection;
class Session;
class Settings;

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

// The document of the statements, billed on `billingDate`. `excludePaidBilled` leaves out the
// charges billed before and paid off since.
Report::Document document(Session& session, const QList<std::int64_t>& statements, const QDate& billingDate,
                          bool excludePaidBilled = false);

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

// The notes of a printed statement that runs over pages: at the foot of each page it runs off,
// and at the top of the next.
inline const QString ContinuedFoot = QStringLiteral("Continued on next page");
QString continuedHead(std::int64_t statement, const QString& account, const QString& name);

// ---- Electronic statements: the same statements as one CSV file, one row per line of a statement
// with the statement's and the guarantor's fields repeated on each, for the transfer to pick up.
enum class ElectronicFormat {
    Patient,          // "S" "Patient Statement"
    PatientAging,     // "A" "Patient Statement (30 60 90)": the aging buckets filled in
    Remainder,        // "R" "Remainder Statement (All Payments)"
};
QString formatCode(ElectronicFormat format);

// The choices of "Print/Send Statements", kept per user under "Defaults\Statement Print".
struct SendOptions {
    ElectronicFormat format = ElectronicFormat::Patient;
    bool excludePaidBilled = true;     // "Exclude Billed Paid Entries"
    bool update = true;                // "Update Statement Management": the billing update
    static SendOptions load(const Settings& settings);
    void save(Settings& settings) const;
};

Report::Document electronicDocument(Session& session, const QList<std::int64_t>& statements, const QDate& billingDate,
                                    const SendOptions& options);
// "statements-batch-<n>-<yyyyMMdd-hhmmss>.csv"
QString electronicFileName(std::int64_t batch, const QDateTime& now);

// The folder electronic statement files go to: a setting of the practice, the same on every
// workstation (Program Options, Billing page, "Electronic statement folder:"). Empty when not set.
QString electronicFolder(Connection& c);
// The refusal when that folder is not set or does not exist (nothing is written then).
inline const QString NoFolderMessage = QStringLiteral(
    "The folder for electronic statements is not set or does not exist.\rSet it in Program Options, on the Billing page.");
// The file for a batch sent now: the practice's folder and the batch's file name; empty (and
// `error` set to NoFolderMessage) when the folder is not set or does not exist.
QString electronicPath(Connection& c, std::int64_t batch, const QDateTime& now, QString* error);

// Writes the batch's statements as CSV to `path` (through a temporary file: a failed write leaves
// nothing under that name) and then, when the options ask, bills them electronically ("E").
Outcome sendBatch(Session& session, std::int64_t batch, const QString& path, const SendOptions& options);
// The same for paper through `write`, honouring the options' update and exclusion.
Outcome printBatch(Session& session, std::int64_t batch, const Writer& write, const SendOptions& options);

// Given statements on paper (a rebill, one guarantor's statement), billed in `batch` when asked.
Outcome printStatements(Session& session, const QList<std::int64_t>& statements, std::int64_t batch, const Writer& write,
                        const SendOptions& options);

// The guarantor's statements that are not Done, in statement number order: what a quick print of the
// guarantor's account shows.
QList<std::int64_t> openStatementsOf(Connection& c, const QString& guarantor);

QString noBatchMessage(std::int64_t batch);
QString nothingToPrintMessage(std::int64_t batch);

} // namespace StatementPrint
