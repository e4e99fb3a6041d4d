#pragma once

#include "ClaimBilling.h"
#include "ClaimForm.h"

#include <QList>
#include <QString>
#include <optional>

class BatchProgress;
class Session;

// "Print/Send Claims": the choices of the dialog, their refusals, and the run behind them (the
// billing run with the paper forms or the electronic files as its output).
class ClaimPrintSend
{
public:
    enum class Method { Paper, Electronic, ClaimsManager };
    struct Choice {
        Method method = Method::Paper;
        int position = 1;
        QString receiver;        // electronic
        bool fullForm = true;    // paper: the whole form, or data for pre-printed forms
        QString folder;          // where the PDF or the 837P file goes
        QList<std::int64_t> only;   // when not empty: only these claims (a reprint)
        // Paper forms only: the PDF file chosen for them (instead of a new file in the folder), or
        // a printer (no file: `save` paints the pages on it).
        QString pdfFile;
        bool toPrinter = false;
        bool estimates = false;     // the estimate claims: paper forms only
    };
    // The paper forms a run would produce, before anything is billed.
    struct PaperPreview {
        Report::Document document;
        QList<std::int64_t> claims;      // the claims on the forms, in their order
        QList<HeldBackClaim> heldBack;
    };
    struct Receiver {
        QString code, name, city, programFile;
    };

    static inline const char* const ReceiverKey = "\\Software\\Tollmark\\EMC Receiver";
    static inline const char* const ClaimsManagerAbsent =
        "Transmitting through the Claims Manager service is not available in this version of the program.";
    static inline const char* const NoReceiver = "Select an Electronic Claim Receiver.";
    static inline const char* const NoFolder = "Select the folder the claims are written to.";
    static inline const char* const EstimatesOnPaper =
        "Estimate claims are printed on paper; sending them electronically is not available in this version of the program.";
    static inline const char* const NothingToPrint = "There are no claims Ready To Send on paper for this payer.";

    ClaimPrintSend(Session& session, QString programFolder);

    // The receivers to choose from (code order), and what the workstation chose last time.
    QList<Receiver> receivers();
    Choice defaults();

    // The first refusal of a choice, or nullopt when it can run.
    std::optional<QString> check(const Choice& choice);
    // Bills the claims; remembers the choice for the next time; starts the receiver's program on
    // the new file when it names one. `save` writes the PDF of paper forms.
    ClaimBillingResult run(const Choice& choice, BatchProgress& progress, const ClaimForm::Output::Save& save,
                           QString* programError = nullptr);

    // The forms of the paper claims the choice would bill, read and checked as the run does; a
    // preview writes nothing. Billing them goes through run() with `only` set to its claims.
    PaperPreview preview(const Choice& choice);
    // The choice that bills exactly the previewed claims.
    static Choice forPreviewed(Choice choice, const PaperPreview& preview);

    // "Billed 3 claims in batch 12" and the files, for the message at the end.
    static QString summary(const ClaimBillingResult& result);

private:
    Session& m_session;
    QString m_programFolder;
};
