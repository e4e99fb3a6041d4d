/*
 * Drives the Print/Send Claims choices. It lists active receivers, reads and keeps the dialog's
 * settings, and validates a choice, returning the first problem's message. It then runs billing
 * through either an 837 writer, starting the receiver's program for each file written, or the
 * claim form output, which writes a PDF or paints on a chosen printer. Preview renders the ready
 * claims' forms without billing, and forPreviewed turns that into a run limited to the same
 * claims.
 */
#include "ClaimPrintSend.h"

#include "Claim837.h"
#include "Clock.h"
#include "Connection.h"
#include "ReceiverProgram.h"
#include "RowQueries.h"
#include "Session.h"
#include "Settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString DialogKey = Settings::dialogKey(QStringLiteral("Claim Print"));

} // namespace

ClaimPrintSend::ClaimPrintSend(Session& session, QString programFolder) : m_session(session), m_programFolder(std::move(programFolder)) {}

// Receivers are listed in code order, and inactive ones are skipped. Code and program file are
// trimmed for later lookups.
QList<ClaimPrintSend::Receiver> ClaimPrintSend::receivers()
{
    QList<Receiver> out;
    for (const RowData& r : RowQueries::selectRows(
             m_session.connection(),
             QStringLiteral("SELECT [Code], [Name], [City], [Program File], [Inactive] FROM KVECR ORDER BY [Code]"))) {
        if (r.flag(QStringLiteral("Inactive")))
            continue;
        out << Receiver{r.text(QStringLiteral("Code")).trimmed(), r.text(QStringLiteral("Name")), r.text(QStringLiteral("City")),
                        r.text(QStringLiteral("Program File")).trimmed()};
    }
    return out;
}

ClaimPrintSend::Choice ClaimPrintSend::defaults()
{
    Settings& s = m_session.settings();
    Choice c;
    c.receiver = s.readString(QString::fromLatin1(ReceiverKey), QStringLiteral("Receiver"));
    c.folder = s.readString(DialogKey, QStringLiteral("Folder"), QDir::homePath());
    c.fullForm = s.readBool(DialogKey, QStringLiteral("Full Form"), true);
    // A saved position outside 1..3 is pulled in, e.g. 5 becomes 3 and 0 becomes 1. The folder
    // defaults to the home folder.
    c.position = std::clamp(s.readInt(DialogKey, QStringLiteral("Position"), 1), 1, 3);
    return c;
}

// Rules are checked in order and the first failure's message is returned; nullopt means the choice
// can run. A folder is required unless paper goes to a printer or to a named PDF file.
std::optional<QString> ClaimPrintSend::check(const Choice& choice)
{
    if (choice.method == Method::ClaimsManager)
        return QString::fromLatin1(ClaimsManagerAbsent);
    if (choice.estimates && choice.method != Method::Paper)
        return QString::fromLatin1(EstimatesOnPaper);
    if (choice.method == Method::Electronic) {
        if (choice.receiver.trimmed().isEmpty())
            return QString::fromLatin1(NoReceiver);
        const auto r = Claim837::readReceiver(m_session.connection(), choice.receiver);
        if (!r)
            return QString::fromLatin1(NoReceiver);
        if (!r->programFile.isEmpty() && ReceiverProgram::resolve(m_programFolder, r->programFile).isEmpty())
            return QString::fromLatin1(ReceiverProgram::MissingMessage);
    }
    const bool paperTarget = choice.method == Method::Paper && (choice.toPrinter || !choice.pdfFile.trimmed().isEmpty());
    if (!paperTarget && choice.folder.trimmed().isEmpty())
        return QString::fromLatin1(NoFolder);
    return std::nullopt;
}

ClaimBillingResult ClaimPrintSend::run(const Choice& choice, BatchProgress& progress, const ClaimForm::Output::Save& save,
                                       QString* programError)
{
    // The choices are saved before billing starts, so they persist even when the run fails.
    Settings& s = m_session.settings();
    s.writeString(DialogKey, QStringLiteral("Folder"), choice.folder);
    s.writeBool(DialogKey, QStringLiteral("Full Form"), choice.fullForm);
    s.writeInt(DialogKey, QStringLiteral("Position"), choice.position);
    ClaimBillingRequest request;
    request.position = choice.position;
    request.method = choice.method == Method::Electronic ? QStringLiteral("E") : QStringLiteral("P");
    request.only = choice.only;
    request.estimates = choice.estimates;
    ClaimBilling billing(m_session);
    if (choice.method == Method::Electronic) {
        s.writeString(QString::fromLatin1(ReceiverKey), QStringLiteral("Receiver"), choice.receiver.trimmed().toUpper());
        request.receiver = choice.receiver.trimmed().toUpper();
        Claim837::Writer writer(m_session.connection(), choice.folder, {request.receiver});
        ClaimBillingResult result = billing.run(request, writer, progress);
        const auto r = Claim837::readReceiver(m_session.connection(), request.receiver);
        // The program is started once per file. A failure does not alter the billing result, and
        // only the last failure's reason reaches programError.
        if (r && !r->programFile.isEmpty())
            for (const QString& file : result.files) {
                const QString program = ReceiverProgram::resolve(m_programFolder, r->programFile);
                QString why;
                if (program.isEmpty() || !ReceiverProgram::start(program, ReceiverProgram::arguments(m_session.connection().location(),
                                                                                                       request.receiver, false, file),
                                                                 &why)) {
                    if (programError)
                        *programError = program.isEmpty() ? QString::fromLatin1(ReceiverProgram::MissingMessage) : why;
                }
            }
        return result;
    }
    const ClaimForm::Options options{choice.fullForm, ClaimForm::savedOffset(s)};
    QString pdf;
    // A named PDF wins. Otherwise, unless printing, the file is placed in the folder as
    // "claims-<position>-yyyyMMdd-HHmmss.pdf" from the session clock. An empty path sends the
    // pages to the printer.
    if (!choice.pdfFile.trimmed().isEmpty())
        pdf = choice.pdfFile.trimmed();
    else if (!choice.toPrinter)
        pdf = QDir(choice.folder).filePath(QStringLiteral("claims-%1-%2.pdf")
                                               .arg(choice.position)
                                               .arg(m_session.clock().now().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    ClaimForm::Output output(pdf, options, save);
    return billing.run(request, output, progress);
}

// Uses ClaimBilling::ready, which only collects claims and their held-back reasons, so previewing
// bills nothing and always renders paper forms.
ClaimPrintSend::PaperPreview ClaimPrintSend::preview(const Choice& choice)
{
    ClaimBillingRequest request;
    request.position = choice.position;
    request.method = QStringLiteral("P");
    request.only = choice.only;
    request.estimates = choice.estimates;
    PaperPreview out;
    const QList<ClaimOut::Claim> claims = ClaimBilling(m_session).ready(request, out.heldBack);
    for (const ClaimOut::Claim& c : claims)
        out.claims << c.number;
    out.document = ClaimForm::document(claims, {choice.fullForm, ClaimForm::savedOffset(m_session.settings())});
    return out;
}

// Restricting the run to the previewed numbers makes it bill the claims that were shown.
ClaimPrintSend::Choice ClaimPrintSend::forPreviewed(Choice choice, const PaperPreview& preview)
{
    choice.method = Method::Paper;
    choice.only = preview.claims;
    return choice;
}

// A failure replaces the whole text. With one claim in batch 7 it reads "Billed 1 claim in batch
// 7."; with none it reads "Billed 0 claims." with no batch. Each file follows on its own line,
// then e.g. "2 claims were held back."
QString ClaimPrintSend::summary(const ClaimBillingResult& result)
{
    if (!result.failure.isEmpty())
        return result.failure;
    QString text = QStringLiteral("Billed %1 %2").arg(result.billed.size()).arg(result.billed.size() == 1 ? QStringLiteral("claim") : QStringLiteral("claims"));
    if (!result.billed.isEmpty())
        text += QStringLiteral(" in batch %1").arg(result.batch);
    text += QLatin1Char('.');
    for (const QString& f : result.files)
        text += QStringLiteral("\n") + QDir::toNativeSeparators(f);
    if (!result.heldBack.isEmpty())
        text += QStringLiteral("\n%1 held back.").arg(result.heldBack.size() == 1 ? QStringLiteral("1 claim was")
                                                                                : QStringLiteral("%1 claims were").arg(result.heldBack.size()));
    return text;
}
