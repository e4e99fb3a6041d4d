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
    };
    struct Receiver {
        QString code, name, city, programFile;
    };

    static inline const char* const ReceiverKey = "\\Software\\Tollmark\\EMC Receiver";
    static inline const char* const ClaimsManagerAbsent =
        "Transmitting through the Claims Manager service is not available in this version of the program.";
    static inline const char* const NoReceiver = "Select an Electronic Claim Receiver.";
    static inline const char* const NoFolder = "Select the folder the claims are written to.";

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

    // "Billed 3 claims in batch 12" and the files, for the message at the end.
    static QString summary(const ClaimBillingResult& result);

private:
    Session& m_session;
    QString m_programFolder;
};
