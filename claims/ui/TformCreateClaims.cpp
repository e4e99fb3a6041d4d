/*
 * Builds the Create Claims criteria dialog and turns its fields into a ClaimCriteria. ask() runs
 * it modally and returns the criteria only after Create passes validation. btnCreateClick first
 * refuses any typed date that does not read as one, then applies the criteria's own check and
 * moves the focus to the field a refusal names. The Assigned/Attending choice is read from the
 * settings at construction and written back on every click, whether or not the dialog is later
 * accepted.
 */
#include "TformCreateClaims.h"

#include "Dates.h"
#include "FormFields.h"
#include "MessageBoxes.h"
#include "PracticeOptions.h"
#include "Session.h"
#include "Settings.h"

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
const auto dateOf = FormFields::typedDate;
// Forwards to FormFields::lineEdit; upper requests an upper-case field.
QLineEdit* edit(QWidget* parent, const char* name, int maxLength, bool upper = false)
{
    return FormFields::lineEdit(parent, name, maxLength, upper);
}
} // namespace

TformCreateClaims::TformCreateClaims(Session& session, QWidget* parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TformCreateClaims"));
    setWindowTitle(QStringLiteral("Create Claims"));

    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Lays out one form row as the from field, a "to" label and the to field.
    auto pair = [&](const char* caption, QLineEdit* from, QLineEdit* to) {
        auto* row = new QHBoxLayout;
        row->addWidget(from);
        row->addWidget(new QLabel(QStringLiteral("to"), this));
        row->addWidget(to);
        form->addRow(QString::fromUtf8(caption), row);
    };
    // Ten characters hold a full MM/DD/YYYY date.
    edBegDate = edit(this, "edBegDate", 10);
    edEndDate = edit(this, "edEndDate", 10);
    edBegDate->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    edEndDate->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    pair("Transaction Dates:", edBegDate, edEndDate);
    lucBegChart = edit(this, "lucBegChart", 8, true);
    lucEndChart = edit(this, "lucEndChart", 8, true);
    pair("Chart Numbers:", lucBegChart, lucEndChart);
    edInsCarrier = edit(this, "edInsCarrier", 100, true);
    form->addRow(QStringLiteral("Primary Insurance:"), edInsCarrier);
    edBillCode = edit(this, "edBillCode", 100, true);
    form->addRow(QStringLiteral("Billing Codes:"), edBillCode);
    edCaseIndicator = edit(this, "edCaseIndicator", 100);
    form->addRow(QStringLiteral("Case Indicator:"), edCaseIndicator);
    edTransLocation = edit(this, "edTransLocation", 2, true);
    form->addRow(QStringLiteral("Location:"), edTransLocation);
    outer->addLayout(form);

    auto* providerBox = new QGroupBox(QStringLiteral("Provider"), this);
    providerBox->setObjectName(QStringLiteral("rgProvider"));
    auto* providerRow = new QHBoxLayout(providerBox);
    rbAssigned = new QRadioButton(QStringLiteral("Assigned"), providerBox);
    rbAssigned->setObjectName(QStringLiteral("rbAssigned"));
    rbAttending = new QRadioButton(QStringLiteral("Attending"), providerBox);
    rbAttending->setObjectName(QStringLiteral("rbAttending"));
    // The group makes the two buttons exclusive; it is parented to the box, which owns it.
    auto* group = new QButtonGroup(providerBox);
    group->addButton(rbAssigned);
    group->addButton(rbAttending);
    edProvider = edit(providerBox, "edProvider", 100, true);
    providerRow->addWidget(rbAssigned);
    providerRow->addWidget(rbAttending);
    providerRow->addWidget(new QLabel(QStringLiteral("Code(s):"), providerBox));
    providerRow->addWidget(edProvider, 1);
    form->addRow(providerBox);

    // In the same form as the criteria above, so that its field starts where theirs do.
    edAmount = edit(this, "edAmount", 10);
    edAmount->setToolTip(QStringLiteral("Only claims whose total is greater than this amount are made (blank: 0)."));
    form->addRow(QStringLiteral("Minimum claim amount:"), edAmount);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* create = buttons->addButton(QStringLiteral("Create"), QDialogButtonBox::AcceptRole);
    create->setObjectName(QStringLiteral("btnCreate"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("btnHelp"));
    help->setEnabled(false);
    outer->addWidget(buttons);
    // As tall as its rows: no empty band above the buttons.
    setFixedSize(474, sizeHint().height());
    connect(create, &QPushButton::clicked, this, &TformCreateClaims::btnCreateClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // When the practice option "Use ENTER for next Field" is on, Create is not the default button,
    // so Enter does not accept the dialog.
    create->setDefault(!session.options().flag(QStringLiteral("Use ENTER for next Field")));

    const bool attending = ClaimCriteria::attendingDefault(session.settings());
    (attending ? rbAttending : rbAssigned)->setChecked(true);
    // Every click is kept at once, as the user left it.
    connect(rbAttending, &QRadioButton::clicked, this, [this] { ClaimCriteria::saveAttendingDefault(m_session.settings(), true); });
    connect(rbAssigned, &QRadioButton::clicked, this, [this] { ClaimCriteria::saveAttendingDefault(m_session.settings(), false); });
}

ClaimCriteria TformCreateClaims::criteria() const
{
    ClaimCriteria c;
    // Blank dates pass through as typed; btnCreateClick has already refused any non-blank date
    // that did not read as one.
    c.fromDate = dateOf(edBegDate);
    c.toDate = dateOf(edEndDate);
    c.fromChart = lucBegChart->text().trimmed();
    c.toChart = lucEndChart->text().trimmed();
    // Carriers, billing codes, case indicators, provider and minimum are left untrimmed for
    // ClaimCriteria to read.
    c.carriers = edInsCarrier->text();
    c.billingCodes = edBillCode->text();
    c.caseIndicators = edCaseIndicator->text();
    c.location = edTransLocation->text().trimmed();
    c.attending = rbAttending->isChecked();
    c.provider = edProvider->text();
    c.minimum = edAmount->text();
    return c;
}

void TformCreateClaims::btnCreateClick()
{
    static const QString dateMessage = QStringLiteral("A date entered is not correct.  Enter a valid date\n"
                                                      "and make sure that the TO date is on or after the FROM date.");
    // A date that does not read as one gets the date message on its own field.
    for (QLineEdit* e : {edBegDate, edEndDate}) {
        // A blank date is allowed; each field is checked in turn, begin date first, and only the
        // first bad one is reported.
        if (!e->text().trimmed().isEmpty() && !dateOf(e).isValid()) {
            m_session.boxes().error(dateMessage);
            e->setFocus();
            return;
        }
    }
    // check covers the rules between fields, such as a TO value against its FROM value, and names
    // the field at fault.
    if (const auto refusal = criteria().check()) {
        m_session.boxes().error(refusal->message);
        // Only these four fields receive the focus; for any other field in a refusal, the focus
        // stays where it was.
        switch (refusal->field) {
        case ClaimCriteria::Field::ToDate: edEndDate->setFocus(); break;
        case ClaimCriteria::Field::ToChart: lucEndChart->setFocus(); break;
        case ClaimCriteria::Field::Carriers: edInsCarrier->setFocus(); break;
        case ClaimCriteria::Field::Minimum: edAmount->setFocus(); break;
        }
        return;
    }
    accept();
}

std::optional<ClaimCriteria> TformCreateClaims::ask()
{
    // Cancel or closing the window gives nullopt; otherwise the criteria are read from the fields
    // as they were left.
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return criteria();
}
