/*
 * Builds the Print/Send dialog and the free functions that carry out its choice. The dialog only
 * gathers a ClaimPrintSend::Choice and lets the logic's check refuse it. outputClaims then either
 * bills at once through billClaims or, for paper, opens a preview of the forms and defers billing
 * to the preview's Print or Save as PDF. billClaims wraps ClaimPrintSend::run with a progress
 * window and the result messages. printClaimsForChart chains a creation run for one chart, the
 * dialog and outputClaims.
 */
#include "TformClaimPrint.h"

#include "BatchProgressWindow.h"
#include "ClaimCreation.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PagePainter.h"
#include "PdfRenderer.h"
#include "PermissionItems.h"
#include "ReportPrinter.h"
#include "Session.h"
#include "TformReportPreview.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TformClaimPrint::TformClaimPrint(Session& session, ClaimPrintSend& logic, QWidget* parent)
    : QDialog(parent), m_session(session), m_logic(logic)
{
    setObjectName(QStringLiteral("TformClaimPrint"));
    setWindowTitle(QStringLiteral("Print/Send Claims"));
    // The defaults are read once and seed the payer, receiver, form and folder controls.
    const ClaimPrintSend::Choice defaults = logic.defaults();
    auto* outer = new QVBoxLayout(this);

    auto* methods = new QGroupBox(QStringLiteral("Select claims with a billing method of:"), this);
    auto* ml = new QVBoxLayout(methods);
    method = new QButtonGroup(this);
    // The ids follow the caption order (0 Paper, 1 Electronic, 2 Claims Manager); choice() and
    // enableParts() depend on this numbering.
    int id = 0;
    for (const char* caption : {"&Paper", "&Electronic", "&Transmit using Claims Manager"}) {
        auto* b = new QRadioButton(QString::fromUtf8(caption), methods);
        b->setObjectName(id == 0 ? QStringLiteral("rbPaper") : id == 1 ? QStringLiteral("rbElectronic") : QStringLiteral("rbClaimsManager"));
        method->addButton(b, id++);
        ml->addWidget(b);
    }
    // Paper always starts checked; the defaults set only the other controls.
    method->button(0)->setChecked(true);
    outer->addWidget(methods);

    auto* form = new QFormLayout;
    cbPosition = new QComboBox(this);
    cbPosition->setObjectName(QStringLiteral("cbPosition"));
    cbPosition->addItems({QStringLiteral("Primary"), QStringLiteral("Secondary"), QStringLiteral("Tertiary")});
    // Positions are 1-based while the combo index is 0-based: a default position of 2 selects
    // index 1, Secondary, and choice() adds the 1 back.
    cbPosition->setCurrentIndex(defaults.position - 1);
    form->addRow(QStringLiteral("Pa&yer:"), cbPosition);
    outer->addLayout(form);

    auto* receiverBox = new QGroupBox(QStringLiteral(" Electronic Claim Receiver "), this);
    auto* rl = new QVBoxLayout(receiverBox);
    cbReceiver = new QComboBox(receiverBox);
    cbReceiver->setObjectName(QStringLiteral("cbReceiver"));
    // A blank first item with an empty code lets "no receiver" be chosen, and it stays current
    // when no code matches the default.
    cbReceiver->addItem(QString(), QString());
    for (const ClaimPrintSend::Receiver& r : logic.receivers()) {
        // The item data holds the bare code, which choice() returns; the text only shows the code
        // with the trimmed name, trimmed city and program file.
        cbReceiver->addItem(QStringLiteral("%1  %2  %3  %4").arg(r.code, r.name.trimmed(), r.city.trimmed(), r.programFile), r.code);
        // The match ignores case; if several receivers match, the last one ends up current.
        if (r.code.compare(defaults.receiver, Qt::CaseInsensitive) == 0)
            cbReceiver->setCurrentIndex(cbReceiver->count() - 1);
    }
    rl->addWidget(cbReceiver);
    outer->addWidget(receiverBox);

    auto* formBox = new QGroupBox(QStringLiteral(" Claim Form "), this);
    auto* fl = new QVBoxLayout(formBox);
    rbFullForm = new QRadioButton(QStringLiteral("&Whole form (plain paper, PDF records)"), formBox);
    rbFullForm->setObjectName(QStringLiteral("rbFullForm"));
    rbDataOnly = new QRadioButton(QStringLiteral("&Data only (pre-printed forms)"), formBox);
    rbDataOnly->setObjectName(QStringLiteral("rbDataOnly"));
    (defaults.fullForm ? rbFullForm : rbDataOnly)->setChecked(true);
    fl->addWidget(rbFullForm);
    fl->addWidget(rbDataOnly);
    outer->addWidget(formBox);

    auto* folderRow = new QHBoxLayout;
    auto* folderLabel = new QLabel(QStringLiteral("&Folder:"), this);
    edFolder = new QLineEdit(defaults.folder, this);
    edFolder->setObjectName(QStringLiteral("edFolder"));
    folderLabel->setBuddy(edFolder);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse"));
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Folder"), edFolder->text());
        if (!dir.isEmpty())
            edFolder->setText(dir);
    });
    folderRow->addWidget(folderLabel);
    folderRow->addWidget(edFolder, 1);
    folderRow->addWidget(browse);
    outer->addLayout(folderRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TformClaimPrint::btnOkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // idToggled fires for both the button being unchecked and the one being checked; enableParts
    // reads checkedId, so both calls give the same state.
    connect(method, &QButtonGroup::idToggled, this, [this](int, bool) { enableParts(); });
    // Sets the enabled state for the initial Paper choice before the dialog shows.
    enableParts();
}

void TformClaimPrint::paperOnly()
{
    setWindowTitle(QStringLiteral("Reprint Claims"));
    method->button(0)->setChecked(true);
    // Paper is checked first and the other methods are disabled afterwards, so the user cannot
    // leave paper.
    method->button(1)->setEnabled(false);
    method->button(2)->setEnabled(false);
    enableParts();
}

void TformClaimPrint::estimatesOnly()
{
    // The flag reaches the logic only through choice().
    m_estimates = true;
    method->button(0)->setChecked(true);
    method->button(1)->setEnabled(false);
    method->button(2)->setEnabled(false);
    enableParts();
}

void TformClaimPrint::enableParts()
{
    // The receiver applies only to Electronic and the form style only to Paper; Claims Manager
    // disables all three.
    cbReceiver->setEnabled(method->checkedId() == 1);
    rbFullForm->setEnabled(method->checkedId() == 0);
    rbDataOnly->setEnabled(method->checkedId() == 0);
}

ClaimPrintSend::Choice TformClaimPrint::choice() const
{
    ClaimPrintSend::Choice c;
    // Any id other than 1 or 2, including -1 when nothing is checked, maps to Paper.
    c.method = method->checkedId() == 1 ? ClaimPrintSend::Method::Electronic
               : method->checkedId() == 2 ? ClaimPrintSend::Method::ClaimsManager
                                          : ClaimPrintSend::Method::Paper;
    c.position = cbPosition->currentIndex() + 1;
    // An empty string when the blank receiver item is current.
    c.receiver = cbReceiver->currentData().toString();
    c.fullForm = rbFullForm->isChecked();
    c.folder = edFolder->text().trimmed();
    c.estimates = m_estimates;
    return c;
}

void TformClaimPrint::btnOkClick()
{
    // check returns a refusal message, or nothing when the choice can run; a refusal keeps the
    // dialog open.
    if (const auto refusal = m_logic.check(choice())) {
        m_session.boxes().error(*refusal);
        return;
    }
    accept();
}

TformHeldBackClaims::TformHeldBackClaims(const QList<HeldBackClaim>& claims, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TformHeldBackClaims"));
    setWindowTitle(QStringLiteral("Claims Held Back"));
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("These claims were not billed and stay Ready To Send:"), this));
    text = new QPlainTextEdit(ClaimBilling::heldBackText(claims), this);
    text->setObjectName(QStringLiteral("txtHeldBack"));
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    outer->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* save = buttons->addButton(QStringLiteral("&Save..."), QDialogButtonBox::ActionRole);
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save"), QStringLiteral("held-back-claims.txt"));
        if (path.isEmpty())
            return;
        QFile f(path);
        // A file that fails to open is skipped without a message.
        if (f.open(QIODevice::WriteOnly | QIODevice::Text))
            f.write(text->toPlainText().toUtf8());
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
    resize(640, 320);
}

ClaimBillingResult billClaims(Session& session, QWidget* parent, ClaimPrintSend& logic, const ClaimPrintSend::Choice& choice,
                              ClaimForm::Output::Save save)
{
    // Without a save function, paper forms are written as a PDF file at the given path.
    if (!save)
        save = [](const Report::Document& d, const QString& path, QString* error) { return PdfRenderer::save(d, path, error); };
    BatchProgressWindow progress(QStringLiteral("Print/Send Claims"), parent);
    progress.show();
    QString programError;
    // run may fill programError with the receiver program's error, which is shown separately after
    // the summary or the failure.
    const ClaimBillingResult result = logic.run(choice, progress, save, &programError);
    progress.hide();
    // A failure replaces the summary; the two are never both shown.
    if (!result.failure.isEmpty())
        session.boxes().error(result.failure);
    else
        session.boxes().inform(ClaimPrintSend::summary(result));
    if (!programError.isEmpty())
        session.boxes().error(programError);
    // The held-back list is modal and comes after the messages, so the call returns only once it
    // is closed.
    if (!result.heldBack.isEmpty()) {
        TformHeldBackClaims held(result.heldBack, parent);
        held.exec();
    }
    return result;
}

QWidget* outputClaims(Session& session, QWidget* parent, const ClaimPrintSend& logic, const ClaimPrintSend::Choice& choice,
                      std::function<void()> billed)
{
    // Copying the logic into a shared_ptr lets the preview's producers, which outlive this call,
    // keep their own instance alive after the caller's logic is gone.
    auto run = std::make_shared<ClaimPrintSend>(logic);
    if (choice.method != ClaimPrintSend::Method::Paper) {
        // Electronic and Claims Manager are billed immediately, with no preview.
        billClaims(session, parent, *run, choice);
        if (billed)
            billed();
        return nullptr;
    }
    ClaimPrintSend::PaperPreview preview;
    try {
        // A DataError while building the preview is shown, and no window opens.
        preview = run->preview(choice);
    } catch (const DataError& e) {
        session.boxes().error(e.text());
        return nullptr;
    }
    // When there is nothing to print, the held-back list is shown if it has entries; otherwise the
    // NothingToPrint message is shown.
    if (preview.claims.isEmpty()) {
        if (!preview.heldBack.isEmpty()) {
            TformHeldBackClaims held(preview.heldBack, parent);
            held.exec();
        } else {
            session.boxes().inform(QString::fromLatin1(ClaimPrintSend::NothingToPrint));
        }
        return nullptr;
    }
    auto* window = new TformReportPreview(preview.document, session.boxes(), session.settings());
    window->setObjectName(QStringLiteral("TformClaimFormsPreview"));
    window->setWindowTitle(QStringLiteral("Claim Forms"));
    // The window has no parent and deletes itself on close; the producers hold a raw pointer to it
    // and share ownership of run.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The billing choice is narrowed to the previewed claims, so Print or Save bills the pages
    // that were shown.
    const ClaimPrintSend::Choice bill = ClaimPrintSend::forPreviewed(choice, preview);
    // Only the title and the page layout are copied, which is all the print dialog needs.
    Report::Document paper;   // what the print dialog sets the printer up for
    paper.title = preview.document.title;
    paper.page = preview.document.page;
    TformReportPreview::Producer producer;
    // session is captured by reference, so it must outlive the preview window; everything else is
    // captured by value.
    producer.print = [&session, window, run, bill, billed, paper](ReportPrinter& printer) {
        // The printer is chosen before anything is billed: a cancelled print dialog bills nothing.
        QPagedPaintDevice* device = printer.begin(paper);
        if (!device)
            return false;
        // Each print starts again from the previewed choice, so repeated prints do not accumulate
        // changes.
        ClaimPrintSend::Choice c = bill;
        c.toPrinter = true;
        // This save ignores the path and error arguments and paints each form document straight
        // onto the chosen printer's device.
        const ClaimBillingResult result = billClaims(session, window, *run, c, [device](const Report::Document& d, const QString&, QString*) {
            return Report::paintDocument(d, *device);
        });
        // The printer is ended after billing whether or not the billing failed.
        printer.end();
        if (billed)
            billed();
        // The result reports success only when billing had no failure.
        return result.failure.isEmpty();
    };
    // Save as PDF puts the path in the choice and keeps the default PDF writer.
    producer.savePdf = [&session, window, run, bill, billed](const QString& path) {
        ClaimPrintSend::Choice c = bill;
        c.pdfFile = path;
        const ClaimBillingResult result = billClaims(session, window, *run, c);
        if (billed)
            billed();
        return result.failure.isEmpty();
    };
    window->setProducer(std::move(producer));
    window->show();
    if (!preview.heldBack.isEmpty()) {
        // This list is not modal, so it stays open beside the preview; it is parented to the
        // preview and deletes itself on close.
        auto* held = new TformHeldBackClaims(preview.heldBack, window);
        held->setAttribute(Qt::WA_DeleteOnClose);
        held->show();
    }
    return window;
}

void printClaimsForChart(Session& session, QWidget* parent, const QString& chart)
{
    // A blank chart or a missing permission returns without any message.
    if (chart.trimmed().isEmpty() || !session.allowed(PermissionItems::PrintClaimFromEntry))
        return;
    ClaimCreation creation(session);
    ClaimCreation::Result made;
    {
        // The scope closes the progress window before any message box appears.
        BatchProgressWindow progress(QStringLiteral("Create Claims"), parent);
        progress.show();
        // Each claim the run makes carries its amount and first date of service already.
        made = creation.run(ClaimCriteria{}, progress, chart.trimmed());
    }
    // A failure ends the command before the empty check, even if some claims were made.
    if (!made.outcome.lastFailure.isEmpty()) {
        session.boxes().error(made.outcome.lastFailure);
        return;
    }
    if (made.claims.isEmpty()) {
        session.boxes().inform(ClaimCreation::InformationText, QStringLiteral("Information"));
        return;
    }
    ClaimPrintSend logic(session, QCoreApplication::applicationDirPath());
    TformClaimPrint dialog(session, logic, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;   // the claims stay Ready To Send for the next Print/Send
    ClaimPrintSend::Choice choice = dialog.choice();
    // Restricts billing to exactly the claims this run created, whatever else is Ready To Send.
    choice.only = made.claims;
    // The returned preview window is not kept; it deletes itself when closed.
    outputClaims(session, parent, logic, choice);
}
