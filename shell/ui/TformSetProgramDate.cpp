/*
 * Lets the user choose the program date. A date edit with a calendar popup starts at the current
 * program date, and a Today button resets it to the date the caller passed in. The dialog writes
 * nothing itself: the caller reads date() after an Accepted exec().
 */
#include "TformSetProgramDate.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TformSetProgramDate::TformSetProgramDate(const QDate& programDate, const QDate& today, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TformSetProgramDate"));
    setWindowTitle(QStringLiteral("Set Program Date"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("The program date is the date new transactions are entered with."), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout;
    m_date = new QDateEdit(programDate, this);
    m_date->setObjectName(QStringLiteral("edDate"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("M/d/yyyy"));
    form->addRow(QStringLiteral("Program &Date:"), m_date);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // ResetRole keeps this button out of accepted and rejected, so Today only changes the field
    // and leaves the dialog open.
    QPushButton* todayButton = buttons->addButton(QStringLiteral("&Today"), QDialogButtonBox::ResetRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // today is captured by value when the dialog is built, not read from the clock on each click.
    connect(todayButton, &QPushButton::clicked, this, [this, today] { m_date->setDate(today); });
    setMinimumWidth(320);
}

QDate TformSetProgramDate::date() const { return m_date->date(); }
