/*
 * Shows a dialog that edits a ClaimFilter: load copies a filter into the widgets, filter() reads
 * them back into a new ClaimFilter, and clear loads a default-constructed one with excludeDone
 * off. The constructor calls load last, once every widget exists. Apply checks only the two date
 * fields; the caller reads filter() after exec returns Accepted, and Cancel leaves the caller's
 * filter untouched.
 */
#include "TformClaimFilter.h"

#include "ClaimStatus.h"
#include "Dates.h"
#include "FormFields.h"
#include "MessageBoxes.h"
#include "TformHelp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

QString dateText(const QDate& d) { return d.isValid() ? formatMdy(d) : QString(); }

// A ten-character field with an MM/DD/YYYY hint, used for both date conditions.
QLineEdit* dateEdit(QWidget* parent, const char* name)
{
    QLineEdit* e = FormFields::lineEdit(parent, name, 10);
    e->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    return e;
}

} // namespace

const QString TformClaimFilter::BadDate = QStringLiteral("A date entered is not correct.  Enter a valid date as MM/DD/YYYY.");

TformClaimFilter::TformClaimFilter(const ClaimFilter& filter, MessageBoxes& boxes, QWidget* parent) : QDialog(parent), m_boxes(boxes)
{
    setObjectName(QStringLiteral("TformClaimFilter"));
    setWindowTitle(QStringLiteral("List Only Claims That Match"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    lucChart = FormFields::lineEdit(this, "lucChart", 8, true);
    form->addRow(QStringLiteral("Chart Number:"), lucChart);
    edCreated = dateEdit(this, "edCreated");
    form->addRow(QStringLiteral("Date Created:"), edCreated);
    outer->addLayout(form);

    auto* groups = new QHBoxLayout;
    auto* positionBox = new QGroupBox(QStringLiteral(" Payer "), this);
    // The radio ids follow caption order from 0, so position 0 is All and 1..3 are Primary to
    // Tertiary; load and filter use these same numbers.
    rgPosition = FormFields::radioColumn(this, positionBox,
                                         {QStringLiteral("All"), QStringLiteral("Primary"), QStringLiteral("Secondary"), QStringLiteral("Tertiary")});
    groups->addWidget(positionBox);
    auto* methodBox = new QGroupBox(QStringLiteral(" Billing Method "), this);
    rgMethod = FormFields::radioColumn(this, methodBox, {QStringLiteral("All"), QStringLiteral("Paper"), QStringLiteral("Electronic")});
    groups->addWidget(methodBox);
    outer->addLayout(groups);

    auto* more = new QFormLayout;
    lucCarrier = FormFields::lineEdit(this, "lucCarrier", 5, true);
    more->addRow(QStringLiteral("Insurance Carrier:"), lucCarrier);
    lucReceiver = FormFields::lineEdit(this, "lucReceiver", 5, true);
    more->addRow(QStringLiteral("EDI Receiver:"), lucReceiver);
    cbStatus = new QComboBox(this);
    cbStatus->setObjectName(QStringLiteral("cbStatus"));
    cbStatus->addItem(QStringLiteral("All"));
    // Index 0 is All and index s + 1 is status s, so ClaimFilter::status 0 means any status and 3
    // means ClaimStatus(2); the loop assumes the statuses run from 0 to Pending with no gaps.
    for (int s = 0; s <= int(ClaimStatus::Pending); ++s)
        cbStatus->addItem(ClaimStatuses::name(ClaimStatus(s)));
    more->addRow(QStringLiteral("Claim Status:"), cbStatus);
    edBatch = FormFields::lineEdit(this, "edBatch", 9);
    // Only up to nine digits, or nothing, can be typed, so filter() can parse the text without
    // overflow and empty means no batch condition.
    edBatch->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edBatch));
    more->addRow(QStringLiteral("Batch Number:"), edBatch);
    edBillingDate = dateEdit(this, "edBillingDate");
    more->addRow(QStringLiteral("Billing Date:"), edBillingDate);
    outer->addLayout(more);
    // Gives the two forms one label width although the group boxes sit between them.
    FormFields::alignLabelColumns({form, more});
    ckExcludeDone = new QCheckBox(QStringLiteral("Exclude Done"), this);
    ckExcludeDone->setObjectName(QStringLiteral("ckExcludeDone"));
    outer->addWidget(ckExcludeDone);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
    apply->setObjectName(QStringLiteral("btnApply"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    QPushButton* defaults = buttons->addButton(QStringLiteral("&Defaults"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("btnDefaults"));
    connect(apply, &QPushButton::clicked, this, &TformClaimFilter::btnApplyClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The guide is not modal and is deleted when it is closed; its page is picked by this dialog's
    // object name.
    connect(help, &QPushButton::clicked, this, [this] {
        auto* guide = new TformHelp(this);
        guide->setAttribute(Qt::WA_DeleteOnClose);
        guide->showPage(TformHelp::pageFor(objectName()));
        guide->show();
    });
    // Defaults only resets the widgets; nothing reaches the caller until Apply.
    connect(defaults, &QPushButton::clicked, this, &TformClaimFilter::clear);
    outer->addWidget(buttons);
    load(filter);
}

void TformClaimFilter::load(const ClaimFilter& f)
{
    lucChart->setText(f.chart);
    edCreated->setText(dateText(f.created));
    // button() returns null for an unknown id, so load needs position in 0..3, method in 0..2 and
    // status within the combo's items.
    rgPosition->button(f.position)->setChecked(true);
    lucCarrier->setText(f.carrier);
    lucReceiver->setText(f.receiver);
    rgMethod->button(int(f.method))->setChecked(true);
    cbStatus->setCurrentIndex(f.status);
    // An unset batch shows as an empty field.
    edBatch->setText(f.batch ? QString::number(*f.batch) : QString());
    edBillingDate->setText(dateText(f.billingDate));
    ckExcludeDone->setChecked(f.excludeDone);
}

void TformClaimFilter::clear()
{
    ClaimFilter none;
    // Defaults also unchecks Exclude Done, whatever a new ClaimFilter starts with.
    none.excludeDone = false;
    load(none);
}

void TformClaimFilter::btnApplyClick()
{
    // A blank field sets no condition and passes; a non-empty one typedDate cannot read, such as
    // "13/40/2020", stops Apply with BadDate and puts the focus on that field.
    for (QLineEdit* date : {edCreated, edBillingDate})
        if (!date->text().trimmed().isEmpty() && !FormFields::typedDate(date).isValid()) {
            m_boxes.error(BadDate);
            date->setFocus();
            return;
        }
    accept();
}

ClaimFilter TformClaimFilter::filter() const
{
    ClaimFilter f;
    f.chart = lucChart->text().trimmed();
    f.created = FormFields::typedDate(edCreated);
    // checkedId is -1 when no radio is checked; that becomes 0, All, as for the method below.
    f.position = std::max(0, rgPosition->checkedId());
    f.carrier = lucCarrier->text().trimmed();
    f.receiver = lucReceiver->text().trimmed();
    f.method = ClaimFilter::Method(std::max(0, rgMethod->checkedId()));
    f.status = cbStatus->currentIndex();
    // The batch is set only for non-empty text; the validator has already limited it to digits.
    if (!edBatch->text().isEmpty())
        f.batch = edBatch->text().toLongLong();
    f.billingDate = FormFields::typedDate(edBillingDate);
    f.excludeDone = ckExcludeDone->isChecked();
    return f;
}
