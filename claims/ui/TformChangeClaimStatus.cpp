/*
 * Dialog that gathers a ClaimStatusChange. The user picks a scope (a batch number or the selected
 * claims), a 'from' and 'to' status, a payer position, and a 'from' and 'to' billing method, each
 * as a group of radio buttons. change reads the widgets into a ClaimStatusChange. OK runs that
 * change's check: on a refusal it shows an error box and stays open, otherwise it accepts.
 */
#include "TformChangeClaimStatus.h"

#include "FormFields.h"
#include "MessageBoxes.h"
#include "Session.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// A status radio's id is its index here, so change() can index this array with checkedId.
constexpr ClaimStatus Statuses[] = {ClaimStatus::Hold,      ClaimStatus::ReadyToSend, ClaimStatus::Sent,
                                    ClaimStatus::Rejected,  ClaimStatus::Challenge,   ClaimStatus::Alert,
                                    ClaimStatus::Done,      ClaimStatus::Pending};

const auto radios = FormFields::radioColumn;

} // namespace

TformChangeClaimStatus::TformChangeClaimStatus(Session& session, std::int64_t currentBatch, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TformChangeClaimStatus"));
    setWindowTitle(QStringLiteral("Change Claim Status/Billing Method"));
    auto* outer = new QVBoxLayout(this);

    auto* scope = new QHBoxLayout;
    rbBatch = new QRadioButton(QStringLiteral("Batch :"), this);
    rbBatch->setObjectName(QStringLiteral("rbBatch"));
    edBatch = new QLineEdit(QString::number(currentBatch), this);
    edBatch->setObjectName(QStringLiteral("edBatch"));
    // Up to nine digits, and empty while typing.
    edBatch->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edBatch));
    // A blank batch is batch 0.
    connect(edBatch, &QLineEdit::editingFinished, this, [this] {
        if (edBatch->text().isEmpty())
            edBatch->setText(QStringLiteral("0"));
    });
    rbSelected = new QRadioButton(QStringLiteral("Selected Claim(s)"), this);
    rbSelected->setObjectName(QStringLiteral("rbSelected"));
    rbSelected->setChecked(true);
    scope->addWidget(rbBatch);
    scope->addWidget(edBatch);
    scope->addSpacing(20);
    scope->addWidget(rbSelected);
    scope->addStretch();
    outer->addLayout(scope);

    QStringList names;
    for (ClaimStatus s : Statuses)
        names << ClaimStatuses::name(s);
    auto* grid = new QGridLayout;
    auto box = [&](const char* title, int row, int col) {
        auto* b = new QGroupBox(QString::fromUtf8(title), this);
        grid->addWidget(b, row, col);
        return b;
    };
    // Ids 0 to 7 are the statuses in array order; id 8 is "Any status type".
    statusFrom = radios(this, box("Status From", 0, 0), names + QStringList{QStringLiteral("Any status type")},
                        {0, 1, 2, 3, 4, 5, 6, 7, 8});
    statusTo = radios(this, box("Status To", 0, 1), names, {0, 1, 2, 3, 4, 5, 6, 7});
    // Ids 1 to 3 are positions and 0 is All, the same numbering as ClaimStatusChange::position.
    carrier = radios(this, box("For Carrier", 0, 2),
                     {QStringLiteral("Primary"), QStringLiteral("Secondary"), QStringLiteral("Tertiary"), QStringLiteral("All")},
                     {1, 2, 3, 0});
    // button(0) is the one with id 0, All, so All is preselected.
    carrier->button(0)->setChecked(true);
    // Id 0 is Paper and 1 is Electronic in both method groups.
    methodFrom = radios(this, box("Billing Method From", 1, 0), {QStringLiteral("Paper"), QStringLiteral("Electronic")}, {0, 1});
    methodTo = radios(this, box("Billing Method To", 1, 1), {QStringLiteral("Paper"), QStringLiteral("Electronic")}, {0, 1});
    outer->addLayout(grid);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &TformChangeClaimStatus::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);
}

ClaimStatusChange TformChangeClaimStatus::change() const
{
    ClaimStatusChange c;
    c.scope = rbBatch->isChecked() ? ClaimStatusChange::Scope::Batch : ClaimStatusChange::Scope::Selected;
    // Empty text converts to 0.
    c.batch = edBatch->text().toLongLong();
    // With no button checked (-1), the position is All.
    c.position = carrier->checkedId() < 0 ? 0 : carrier->checkedId();
    // Id 8 sets anyFromStatus and leaves fromStatus empty; id 0 sets fromStatus to Hold. With
    // nothing checked (-1), neither is set.
    if (statusFrom->checkedId() == 8)
        c.anyFromStatus = true;
    else if (statusFrom->checkedId() >= 0)
        c.fromStatus = Statuses[statusFrom->checkedId()];
    if (statusTo->checkedId() >= 0)
        c.toStatus = Statuses[statusTo->checkedId()];
    // Maps the radio ids to the stored method codes "P" and "E".
    auto method = [](int id) { return id == 0 ? QStringLiteral("P") : QStringLiteral("E"); };
    if (methodFrom->checkedId() >= 0)
        c.fromMethod = method(methodFrom->checkedId());
    if (methodTo->checkedId() >= 0)
        c.toMethod = method(methodTo->checkedId());
    return c;
}

void TformChangeClaimStatus::btnOkClick()
{
    // A refusal leaves the dialog open with its choices intact.
    if (const auto refusal = change().check()) {
        m_session.boxes().error(*refusal);
        return;
    }
    accept();
}
