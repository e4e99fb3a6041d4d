/*
 * Edits a StatementFilter for the statement list. The constructor builds the text fields, the two
 * radio groups, the exclude check box and the submission-count row, then load() copies the given
 * filter into them. filter() reads the controls back into a new StatementFilter. In both
 * directions the radio button ids and the combo index stand for the filter's method, status and
 * count operator. "&Defaults" reloads a default-built filter with excludeDone off. OK accepts
 * without any check, and the caller reads filter() afterward.
 */
#include "TformStatementFilter.h"

#include "Dates.h"
#include "FormFields.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The group box is added to the given layout before radioColumn fills it with one button per
// caption. load and filter treat the returned group's button ids as filter values.
QButtonGroup* radios(QWidget* owner, const QString& title, const QStringList& captions, QLayout* into)
{
    auto* box = new QGroupBox(title, owner);
    into->addWidget(box);
    return FormFields::radioColumn(owner, box, captions);
}

const auto dateOf = FormFields::typedDate;

QLineEdit* numberEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // At most 9 digits, so the toLongLong and toInt conversions in filter() cannot overflow:
    // 999999999 fits an int.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), e));
    return e;
}

} // namespace

TformStatementFilter::TformStatementFilter(const StatementFilter& filter, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TformStatementFilter"));
    setWindowTitle(QStringLiteral("List Only Statements That Match"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    lucChart = new QLineEdit(this);
    lucChart->setObjectName(QStringLiteral("lucChart"));
    // Eight characters, the same chart length the create dialog allows.
    lucChart->setMaxLength(8);
    form->addRow(QStringLiteral("Chart Number:"), lucChart);
    edCreated = new QLineEdit(this);
    edCreated->setObjectName(QStringLiteral("edCreated"));
    edCreated->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    form->addRow(QStringLiteral("Statement Created:"), edCreated);
    outer->addLayout(form);

    auto* groups = new QHBoxLayout;
    rgMethod = radios(this, QStringLiteral(" Billing Method "),
                      {QStringLiteral("All"), QStringLiteral("Paper"), QStringLiteral("Electronic")}, groups);
    rgStatus = radios(this, QStringLiteral(" Status "),
                      {QStringLiteral("All"), QStringLiteral("Hold"), QStringLiteral("Ready to Send"), QStringLiteral("Sent"),
                       QStringLiteral("Failed"), QStringLiteral("Done"), QStringLiteral("Challenge")},
                      groups);
    outer->addLayout(groups);
    ckExcludeDone = new QCheckBox(QStringLiteral("Exclude Done"), this);
    ckExcludeDone->setObjectName(QStringLiteral("ckExcludeDone"));
    outer->addWidget(ckExcludeDone);

    auto* more = new QFormLayout;
    edBatch = numberEdit(this, "edBatch");
    more->addRow(QStringLiteral("Batch Number:"), edBatch);
    edBillingDate = new QLineEdit(this);
    edBillingDate->setObjectName(QStringLiteral("edBillingDate"));
    edBillingDate->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    more->addRow(QStringLiteral("Billing Date:"), edBillingDate);
    auto* countRow = new QHBoxLayout;
    cbCountOperator = new QComboBox(this);
    cbCountOperator->setObjectName(QStringLiteral("cbCountOperator"));
    // The combo's items come from StatementFilter::countOperators(), so item index and
    // CountOperator value line up for load and filter.
    cbCountOperator->addItems(StatementFilter::countOperators());
    edSubmissionCount = numberEdit(this, "edSubmissionCount");
    countRow->addWidget(cbCountOperator);
    countRow->addWidget(edSubmissionCount, 1);
    more->addRow(QStringLiteral("Submission Count: "), countRow);
    outer->addLayout(more);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOk"));
    QPushButton* defaults = buttons->addButton(QStringLiteral("&Defaults"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("btnDefaults"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(defaults, &QPushButton::clicked, this, &TformStatementFilter::clear);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    outer->addWidget(buttons);
    // load runs last, once every control it writes exists.
    load(filter);
}

void TformStatementFilter::load(const StatementFilter& f)
{
    lucChart->setText(f.chart);
    // An invalid date shows as an empty field, and an empty field reads back through typedDate.
    edCreated->setText(f.created.isValid() ? formatMdy(f.created) : QString());
    rgMethod->button(int(f.method))->setChecked(true);
    rgStatus->button(f.status)->setChecked(true);
    ckExcludeDone->setChecked(f.excludeDone);
    // An unset batch shows as an empty field, so "no batch condition" stays distinct from batch 0.
    edBatch->setText(f.batch ? QString::number(*f.batch) : QString());
    edBillingDate->setText(f.billingDate.isValid() ? formatMdy(f.billingDate) : QString());
    cbCountOperator->setCurrentIndex(int(f.countOperator));
    edSubmissionCount->setText(f.submissionCount ? QString::number(*f.submissionCount) : QString());
}

void TformStatementFilter::clear()
{
    // Every field keeps its default-constructed value except excludeDone, which is forced off.
    StatementFilter none;
    none.excludeDone = false;
    load(none);
}

StatementFilter TformStatementFilter::filter() const
{
    StatementFilter f;
    f.chart = lucChart->text().trimmed();
    f.created = dateOf(edCreated);
    // checkedId answers -1 when no button is checked, and the clamp turns that into 0.
    f.method = StatementFilter::Method(std::max(0, rgMethod->checkedId()));
    f.status = std::max(0, rgStatus->checkedId());
    f.excludeDone = ckExcludeDone->isChecked();
    // The optional stays unset for an empty field, so an empty field and "0" give different
    // filters.
    if (!edBatch->text().isEmpty())
        f.batch = edBatch->text().toLongLong();
    f.billingDate = dateOf(edBillingDate);
    // The combo index is converted directly to the operator enum.
    f.countOperator = StatementFilter::CountOperator(cbCountOperator->currentIndex());
    if (!edSubmissionCount->text().isEmpty())
        f.submissionCount = edSubmissionCount->text().toInt();
    return f;
}
