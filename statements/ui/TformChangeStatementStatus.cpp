/*
 * A modal dialog that picks a status change, a billing-method change and their scope. The scope is
 * either the selected statements or a batch number. Four radio columns hold the from and to
 * statuses and the from and to methods. change() reads whatever is checked into a
 * StatementManagement::StatusChange. btnOkClick accepts the dialog only when that change's own
 * check() finds nothing to refuse.
 */
#include "TformChangeStatementStatus.h"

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

// change() treats radio ids as positions in the from-status column: 0 to 5 are the six statuses in
// enum order, and 6 is the appended "Any Status Type" caption.
constexpr int AnyStatus = 6;

QButtonGroup* radios(QWidget* owner, QGroupBox* box, const QStringList& captions)
{
    return FormFields::radioColumn(owner, box, captions);
}

} // namespace

TformChangeStatementStatus::TformChangeStatementStatus(Session& session, std::int64_t currentBatch, QWidget* parent)
    : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TformChangeStatementStatus"));
    setWindowTitle(QStringLiteral("Change Statement Status/Billing Method"));
    auto* outer = new QVBoxLayout(this);

    // The captions run in enum order from Hold (0) to Challenge (5), so a checked id can be cast
    // straight back to a StatementStatus.
    QStringList statuses;
    for (int i = 0; i <= int(StatementStatus::Challenge); ++i)
        statuses << StatementStatuses::name(StatementStatus(i));
    auto* grid = new QGridLayout;
    auto box = [&](const char* title, int row, int col) {
        auto* b = new QGroupBox(QString::fromUtf8(title), this);
        grid->addWidget(b, row, col);
        return b;
    };
    // Only the from column gets the extra "Any" choice; the to column holds just the six statuses.
    statusFrom = radios(this, box(" Status From ", 0, 0), statuses + QStringList{QStringLiteral("Any Status Type")});
    statusTo = radios(this, box(" Status To ", 0, 1), statuses);
    const QStringList methods{QStringLiteral("Paper"), QStringLiteral("Electronic")};
    methodFrom = radios(this, box(" Billing Method From ", 1, 0), methods);
    methodTo = radios(this, box(" Billing Method To ", 1, 1), methods);
    outer->addLayout(grid);

    auto* scope = new QHBoxLayout;
    rbSelected = new QRadioButton(QStringLiteral("Selected Statement(s)"), this);
    rbSelected->setObjectName(QStringLiteral("rbSelected"));
    rbSelected->setChecked(true);
    rbBatch = new QRadioButton(QStringLiteral("Batch :"), this);
    rbBatch->setObjectName(QStringLiteral("rbBatch"));
    edBatch = new QLineEdit(QString::number(currentBatch), this);
    edBatch->setObjectName(QStringLiteral("edBatch"));
    // At most nine digits, so toLongLong never overflows. An empty field passes the validator
    // while typing, and is turned into 0 once editing ends.
    edBatch->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edBatch));
    connect(edBatch, &QLineEdit::editingFinished, this, [this] {
        if (edBatch->text().isEmpty())
            edBatch->setText(QStringLiteral("0"));
    });
    scope->addWidget(rbSelected);
    scope->addSpacing(20);
    scope->addWidget(rbBatch);
    scope->addWidget(edBatch);
    scope->addStretch();
    outer->addLayout(scope);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &TformChangeStatementStatus::btnOkClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);
}

StatementManagement::StatusChange TformChangeStatementStatus::change() const
{
    StatementManagement::StatusChange c;
    c.scope = rbBatch->isChecked() ? StatementManagement::StatusChange::Scope::Batch
                                   : StatementManagement::StatusChange::Scope::Selected;
    // Read whichever scope is chosen; an empty field reads as 0.
    c.batch = edBatch->text().toLongLong();
    // checkedId() answers -1 when nothing in a column is checked, which leaves the matching field
    // of the change at its default.
    if (statusFrom->checkedId() == AnyStatus)
        c.anyFromStatus = true;
    else if (statusFrom->checkedId() >= 0)
        c.fromStatus = StatementStatus(statusFrom->checkedId());
    if (statusTo->checkedId() >= 0)
        c.toStatus = StatementStatus(statusTo->checkedId());
    // Method ids follow the captions: 0 (Paper) is stored as "P", and any other id, that is 1
    // (Electronic), as "E".
    const auto method = [](int id) { return id == 0 ? QStringLiteral("P") : QStringLiteral("E"); };
    if (methodFrom->checkedId() >= 0)
        c.fromMethod = method(methodFrom->checkedId());
    if (methodTo->checkedId() >= 0)
        c.toMethod = method(methodTo->checkedId());
    return c;
}

void TformChangeStatementStatus::btnOkClick()
{
    // On a refusal, the message is shown and the dialog stays open so the choices can be
    // corrected; otherwise it closes as accepted.
    if (const auto refusal = change().check()) {
        m_session.boxes().error(*refusal);
        return;
    }
    accept();
}
