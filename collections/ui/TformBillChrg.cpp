/*
 * Collects billing-charge criteria and starts the run. The fields hold raw text, which criteria
 * copies into a Criteria; Start wraps that with the log folder in a Request and calls
 * BillingCharges::run, which does the checks, questions and run. Progress goes through an adapter
 * that shows the window only when the run's first stage starts. A started run closes the dialog;
 * otherwise the field named in the outcome gets the focus through fieldOf.
 */
#include "TformBillChrg.h"

#include "BatchProgressWindow.h"
#include "Clock.h"
#include "DataError.h"
#include "Dates.h"
#include "FormFields.h"
#include "MessageBoxes.h"
#include "PracticeOptions.h"
#include "Session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace BillingCharges;


// logFolder is stored only so it can go into each Request that the Start button makes.
TformBillChrg::TformBillChrg(Session& session, QString logFolder, QWidget* parent)
    : QDialog(parent), m_session(session), m_logFolder(std::move(logFolder))
{
    setObjectName(QStringLiteral("TformBillChrg"));
    setWindowTitle(QStringLiteral("Billing Charges"));
    setMinimumWidth(470);

    auto* outer = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("A blank field indicates no limitation, all records will be included."), this);
    hint->setWordWrap(true);
    outer->addWidget(hint);
    auto* form = new QFormLayout;
    // Lays out a from/to pair in one form row under one caption, with "to" between the two edits.
    auto pair = [&](const QString& caption, QLineEdit* from, QLineEdit* to) {
        auto* row = new QHBoxLayout;
        row->addWidget(from);
        row->addWidget(new QLabel(QStringLiteral("to"), this));
        row->addWidget(to);
        form->addRow(caption, row);
    };
    lucChartFrom = FormFields::lineEdit(this, "lucChartFrom", 8, true);
    lucChartTo = FormFields::lineEdit(this, "lucChartTo", 8, true);
    pair(QStringLiteral("Chart Number Range:"), lucChartFrom, lucChartTo);
    edBillCodeFrom = FormFields::lineEdit(this, "edBillCodeFrom", 2, true);
    edBillCodeTo = FormFields::lineEdit(this, "edBillCodeTo", 2, true);
    pair(QStringLiteral("Billing Codes Range:"), edBillCodeFrom, edBillCodeTo);
    edCaseIndicator = FormFields::lineEdit(this, "edCaseIndicator", 10);
    form->addRow(QStringLiteral("Case Indicator Match:"), edCaseIndicator);
    edCreationDate = FormFields::lineEdit(this, "edCreationDate", 10);
    edCreationDate->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    // The creation date starts at the session clock's today, written as MM/DD/YYYY.
    edCreationDate->setText(formatMmDdYyyy(session.clock().today()));
    form->addRow(QStringLiteral("Charges Creation Date:"), edCreationDate);
    // Any positive whole number may be typed; the list offers the usual ones.
    cbDays = new QComboBox(this);
    cbDays->setObjectName(QStringLiteral("cbDays"));
    // The box is editable, so currentText in criteria returns whatever was typed, not only one of
    // the four entries.
    cbDays->setEditable(true);
    cbDays->addItems({QStringLiteral("30"), QStringLiteral("60"), QStringLiteral("90"), QStringLiteral("120")});
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(cbDays);
    daysRow->addWidget(new QLabel(QStringLiteral("days old."), this));
    daysRow->addStretch();
    form->addRow(QStringLiteral("Transaction charges"), daysRow);
    edMinBalance = FormFields::lineEdit(this, "edMinBalance", 12);
    edMinBalance->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Minimum Past Due Balance:"), edMinBalance);
    edMinCharge = FormFields::lineEdit(this, "edMinCharge", 12);
    edMinCharge->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Minimum Billing Charge:"), edMinCharge);
    edMaxCharge = FormFields::lineEdit(this, "edMaxCharge", 12);
    edMaxCharge->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Maximum Billing Charge:"), edMaxCharge);
    edPercent = FormFields::lineEdit(this, "edPercent", 8);
    edPercent->setAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("Monthly Billing Charge %:"), edPercent);
    lucProcedure = FormFields::lineEdit(this, "lucProcedure", 10, true);
    form->addRow(QStringLiteral("Billing Charge Procedure:"), lucProcedure);
    outer->addLayout(form);
    // The box's text is long: it wraps in a label beside the box.
    const QString excludeCaption =
        QStringLiteral("Check this box if you want to exclude a case that has had a payment made after or during the past due period.");
    ckExclude = new QCheckBox(this);
    ckExclude->setObjectName(QStringLiteral("ckExclude"));
    // The check box has no text of its own, so the caption becomes its accessible name and the
    // label is set as its buddy.
    ckExclude->setAccessibleName(excludeCaption);
    auto* excludeText = new QLabel(excludeCaption, this);
    excludeText->setWordWrap(true);
    excludeText->setBuddy(ckExclude);
    auto* excludeRow = new QHBoxLayout;
    excludeRow->addWidget(ckExclude, 0, Qt::AlignTop);
    excludeRow->addWidget(excludeText, 1);
    outer->addLayout(excludeRow);
    outer->addStretch();

    auto* buttons = new QDialogButtonBox(this);
    btnStart = buttons->addButton(QStringLiteral("&Start"), QDialogButtonBox::AcceptRole);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    outer->addWidget(buttons);
    connect(btnStart, &QPushButton::clicked, this, &TformBillChrg::btnStartClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Start is the default button only when the practice's "Use ENTER for next Field" option is
    // off.
    btnStart->setDefault(!session.options().flag(QStringLiteral("Use ENTER for next Field")));
}

// Copies each field's text as typed; nothing is checked here, because the checks run inside the
// run. The creation date is the only value that is converted.
Criteria TformBillChrg::criteria() const
{
    Criteria k;
    k.fromChart = lucChartFrom->text();
    k.toChart = lucChartTo->text();
    k.fromBillingCode = edBillCodeFrom->text();
    k.toBillingCode = edBillCodeTo->text();
    k.caseIndicator = edCaseIndicator->text();
    // Text that is no date counts as none: "You must have a creation date".
    k.creationDate = parseMdy(edCreationDate->text()).value_or(QDate());
    k.days = cbDays->currentText();
    k.minimumPastDue = edMinBalance->text();
    k.minimumCharge = edMinCharge->text();
    k.maximumCharge = edMaxCharge->text();
    k.rate = edPercent->text();
    k.procedure = lucProcedure->text();
    k.excludePaid = ckExclude->isChecked();
    return k;
}

// Maps the field named by a failed check to its widget. A range maps to its first edit, and
// Field::None maps to nullptr, which leaves the focus where it is.
QWidget* TformBillChrg::fieldOf(Field field) const
{
    switch (field) {
    case Field::CreationDate: return edCreationDate;
    case Field::Days: return cbDays;
    case Field::Rate: return edPercent;
    case Field::Procedure: return lucProcedure;
    case Field::MinimumPastDue: return edMinBalance;
    case Field::MinimumCharge: return edMinCharge;
    case Field::MaximumCharge: return edMaxCharge;
    case Field::ChartRange: return lucChartFrom;
    case Field::BillingCodeRange: return edBillCodeFrom;
    case Field::None: break;
    }
    return nullptr;
}

// Runs one billing-charge attempt. Each click builds a new Request from the fields as they stand
// at that moment.
void TformBillChrg::btnStartClick()
{
    Request r;
    r.criteria = criteria();
    r.logFolder = m_logFolder;
    BatchProgressWindow progress(QStringLiteral("Billing Charges"), this);
    // Both buttons stay disabled while the run is under way. They come back on whatever the
    // result, including a DataError.
    btnStart->setEnabled(false);
    btnCancel->setEnabled(false);
    // The window shows once the checks and questions are through: the run's first stage.
    struct ShowOnStart final : BatchProgress {
        BatchProgressWindow& w;
        explicit ShowOnStart(BatchProgressWindow& window) : w(window) {}
        // Showing the window here rather than before run keeps it hidden when a check fails or a
        // question is refused before the first stage.
        void start(const QString& caption, std::int64_t total) override
        {
            w.show();
            w.start(caption, total);
        }
        // The window's answer is passed back to the run unchanged.
        bool advance(std::int64_t n) override { return w.advance(n); }
        void note(const QString& text) override { w.note(text); }
    } shown(progress);
    try {
        m_outcome = run(m_session, r, shown);
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
        // After an error the outcome is replaced with a default Outcome, so nothing from an
        // earlier click is kept.
        m_outcome = {};
    }
    // hide is called even when the window was never shown.
    progress.hide();
    btnStart->setEnabled(true);
    btnCancel->setEnabled(true);
    // A started run accepts the dialog, which ends its exec.
    if (m_outcome.started) {
        accept();
        return;
    }
    // Otherwise the dialog stays open, with the focus on the field the outcome names, if any.
    if (QWidget* w = fieldOf(m_outcome.focus))
        w->setFocus();
}
