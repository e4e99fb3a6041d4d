/*
 * Builds the "Create Statements" dialog and drives a creation run from it. The constructor lays
 * out the selection criteria, the minimum amount and the statement-type radios. It shows either
 * the criteria panel or the one-chart explanations, depending on m_form.useCriteria().
 * btnCreateClick checks the typed dates, passes the amount and criteria to m_form.accept, and
 * keeps the resulting request in m_request; ask() clears that request before exec and returns it
 * only when the dialog was accepted. runStatementCreation checks the right, runs the dialog, then
 * runs StatementCreation::run inside withCreationProgress, which keeps a progress window and the
 * wait cursor up while the work runs.
 */
#include "TformCreateStatements.h"

#include "BatchProgressWindow.h"
#include "FormFields.h"
#include "MessageBoxes.h"
#include "PermissionItems.h"
#include "PracticeOptions.h"
#include "Session.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Both date fields here are read through this alias, so the Create check and criteria() parse
// dates the same way.
const auto dateOf = FormFields::typedDate;
// Every line edit in the dialog is built here with an object name and a maximum length.
QLineEdit* edit(QWidget* parent, const char* name, int maxLength) { return FormFields::lineEdit(parent, name, maxLength); }
} // namespace

// m_form is built from the session, chart and showMessages before any widget, because its
// amountText, type, chartText and useCriteria seed the controls below.
TformCreateStatements::TformCreateStatements(Session& session, const QString& chart, bool showMessages, QWidget* parent)
    : QDialog(parent), m_session(session), m_form(session, chart, showMessages)
{
    setObjectName(QStringLiteral("TformCreateStatements"));
    setWindowTitle(QStringLiteral("Create Statements"));
    auto* outer = new QVBoxLayout(this);

    pnlSelection = new QWidget(this);
    pnlSelection->setObjectName(QStringLiteral("pnlSelection"));
    auto* form = new QFormLayout(pnlSelection);
    form->setContentsMargins(0, 0, 0, 0);
    // Captures the form layout and panel by reference and puts a "from" edit, a "to" label and a
    // "to" edit on one captioned row.
    auto pair = [&](const char* caption, QLineEdit* from, QLineEdit* to) {
        auto* row = new QHBoxLayout;
        row->addWidget(from);
        row->addWidget(new QLabel(QStringLiteral("to"), pnlSelection));
        row->addWidget(to);
        form->addRow(QString::fromUtf8(caption), row);
    };
    // A maximum length of 10 matches the MM/DD/YYYY placeholder exactly.
    edBegDate = edit(pnlSelection, "edBegDate", 10);
    edEndDate = edit(pnlSelection, "edEndDate", 10);
    edBegDate->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    edEndDate->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    pair("Transaction Dates:", edBegDate, edEndDate);
    lucBegChart = edit(pnlSelection, "lucBegChart", 8);
    lucEndChart = edit(pnlSelection, "lucEndChart", 8);
    pair("Chart Numbers:", lucBegChart, lucEndChart);
    edBillCode = edit(pnlSelection, "edBillCode", 100);
    form->addRow(QStringLiteral("Billing Codes:"), edBillCode);
    edCaseIndicator = edit(pnlSelection, "edCaseIndicator", 100);
    form->addRow(QStringLiteral("Case  Indicator:"), edCaseIndicator);
    edTransLocation = edit(pnlSelection, "edTransLocation", 2);
    form->addRow(QStringLiteral("Location:"), edTransLocation);
    lucProvider = edit(pnlSelection, "lucProvider", 5);
    form->addRow(QStringLiteral("Provider:"), lucProvider);
    auto* amountBox = new QGroupBox(QStringLiteral(" Create statements if the remainder total is greater than: "), pnlSelection);
    auto* amountRow = new QFormLayout(amountBox);
    edAmount = edit(amountBox, "edAmount", 10);
    edAmount->setAlignment(Qt::AlignRight);
    // The validator only limits the characters and the length: "12.50" passes, but so do "1.2.3"
    // and "--". Whether the text is a number is not decided here.
    edAmount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.\\-]{0,10}")), edAmount));
    edAmount->setText(m_form.amountText());
    amountRow->addRow(QStringLiteral("Enter Amount:"), edAmount);
    form->addRow(amountBox);
    outer->addWidget(pnlSelection);

    auto* typeText = new QLabel(StatementCreateForm::TypeText, this);
    typeText->setObjectName(QStringLiteral("lblTypeText"));
    typeText->setWordWrap(true);
    outer->addWidget(typeText);
    auto* typeBox = new QGroupBox(QStringLiteral(" Statement Type: "), this);
    typeBox->setObjectName(QStringLiteral("rgStatementType"));
    auto* typeRow = new QHBoxLayout(typeBox);
    rbStandard = new QRadioButton(QStringLiteral("Standard"), typeBox);
    rbStandard->setObjectName(QStringLiteral("rbStandard"));
    rbRemainder = new QRadioButton(QStringLiteral("Remainder"), typeBox);
    rbRemainder->setObjectName(QStringLiteral("rbRemainder"));
    auto* group = new QButtonGroup(typeBox);
    group->addButton(rbStandard);
    group->addButton(rbRemainder);
    typeRow->addWidget(rbStandard);
    typeRow->addWidget(rbRemainder);
    typeRow->addStretch();
    outer->addWidget(typeBox);
    (m_form.type() == StatementType::Remainder ? rbRemainder : rbStandard)->setChecked(true);
    // The clicked signal fires only on user clicks, not on the setChecked call above, so m_form
    // already holds the chosen type before Create is pressed.
    connect(rbStandard, &QRadioButton::clicked, this, [this] { m_form.setType(StatementType::Standard); });
    connect(rbRemainder, &QRadioButton::clicked, this, [this] { m_form.setType(StatementType::Remainder); });

    auto* paperOnly = new QLabel(StatementCreateForm::PaperOnlyText, this);
    paperOnly->setObjectName(QStringLiteral("lblPaperOnly"));
    paperOnly->setWordWrap(true);
    outer->addWidget(paperOnly);
    lblChart = new QLabel(m_form.chartText(), this);
    lblChart->setObjectName(QStringLiteral("lblChart"));
    outer->addWidget(lblChart);

    // The reduced form for one chart: the type and its explanations only.
    const bool full = m_form.useCriteria();
    // Exactly one of the two layouts is visible: the criteria panel for the full form, or the type
    // text, paper-only note and chart label for a single chart.
    pnlSelection->setVisible(full);
    typeText->setVisible(!full);
    paperOnly->setVisible(!full);
    lblChart->setVisible(!full);

    outer->addStretch();
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* create = buttons->addButton(QStringLiteral("&Create"), QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("btnCreate"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("btnHelp"));
    // Help stays disabled and has no handler.
    help->setEnabled(false);
    outer->addWidget(buttons);
    connect(create, &QPushButton::clicked, this, &TformCreateStatements::btnCreateClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Create becomes the default button only when Enter is not set to move to the next field, so
    // Enter does not start a run in the middle of data entry.
    create->setDefault(!session.options().flag(QStringLiteral("Use ENTER for next Field")));
    // The reduced one-chart form gets the smaller size, 420 by 260 against 480 by 400.
    resize(full ? 480 : 420, full ? 400 : 260);
}

// Reads the fields fresh on each call. Only the chart numbers are trimmed, and the other text
// fields pass through as typed. Empty dates come through as whatever typedDate returns for empty
// text.
StatementCreation::Criteria TformCreateStatements::criteria() const
{
    StatementCreation::Criteria k;
    k.fromDate = dateOf(edBegDate);
    k.toDate = dateOf(edEndDate);
    k.fromChart = lucBegChart->text().trimmed();
    k.toChart = lucEndChart->text().trimmed();
    k.billingCodes = edBillCode->text();
    k.caseIndicators = edCaseIndicator->text();
    k.location = edTransLocation->text();
    k.provider = lucProvider->text();
    return k;
}

void TformCreateStatements::btnCreateClick()
{
    static const QString dateMessage = StatementCreation::DateRangeError;
    if (m_form.useCriteria()) {
        // A date that does not read as one gets the date message on its own field.
        for (QLineEdit* e : {edBegDate, edEndDate}) {
            // An empty date is accepted. Only text that is present but does not parse raises the
            // message, and the first such field (begin before end) takes the focus.
            if (!e->text().trimmed().isEmpty() && !dateOf(e).isValid()) {
                m_session.boxes().error(dateMessage);
                e->setFocus();
                return;
            }
        }
    }
    QString focus;
    // The amount is sent only for the full form, and the one-chart form sends an empty string. The
    // focus out-parameter names the field to blame when accept refuses.
    m_request = m_form.accept(m_form.useCriteria() ? edAmount->text() : QString(), criteria(), &focus);
    // On refusal the dialog stays open: "date" puts the cursor in the end date, and any other
    // answer puts it in the end chart.
    if (!m_request) {
        (focus == u"date" ? edEndDate : lucEndChart)->setFocus();
        return;
    }
    // Shows the amount text as the request holds it before the dialog closes.
    edAmount->setText(m_request->amountText);
    accept();
}

std::optional<StatementCreation::Request> TformCreateStatements::ask()
{
    // Clearing first ensures that the returned request comes from this exec only, and never from
    // an earlier Create.
    m_request.reset();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_request;
}

std::int64_t runStatementCreation(Session& session, QWidget* parent, const QString& chart, bool showMessages)
{
    // Without the right, no dialog appears and the caller gets 0.
    if (!session.allowed(PermissionItems::CreateStatements))
        return 0;
    TformCreateStatements dialog(session, chart, showMessages, parent);
    const auto request = dialog.ask();
    if (!request)
        return 0;
    StatementCreation::Outcome o;
    // The run executes synchronously inside the lambda and fills o by reference, so o is complete
    // once withCreationProgress returns.
    withCreationProgress(parent, [&](BatchProgress& progress) { o = StatementCreation::run(session, *request, progress); });
    // An engine failure ends the run (the amount that is not a number was told by the run itself).
    if (!o.failure.isEmpty() && o.batchNumber != 0)
        session.boxes().error(o.failure);
    // o.result is returned whether or not a failure was reported.
    return o.result;
}

void withCreationProgress(QWidget* parent, const std::function<void(BatchProgress&)>& work)
{
    // The progress window lives on the stack for exactly as long as the work runs, and it is
    // passed to the work as its BatchProgress.
    BatchProgressWindow progress(QStringLiteral("Create Statements"), parent);
    progress.show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor even when the work throws, pairing the single
    // setOverrideCursor above.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    work(progress);
}
