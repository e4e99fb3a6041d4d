/*
 * Builds the modal "Create Data" dialog, which offers three exclusive choices and a tutorial-data
 * check box, and turns what was picked into a CreateDataAnswer. The OK button sets a flag before
 * accepting. answer() reads that flag and the radio buttons after the dialog has closed, so any
 * close other than OK comes back as Cancel.
 */
#include "TformAskConvert.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TformAskConvert::TformAskConvert(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TformAskConvert"));
    setWindowTitle(QStringLiteral("Create Data"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" Do you want to "), this);
    auto* choices = new QVBoxLayout(group);
    m_new = new QRadioButton(QStringLiteral("Create a &new set of data"), group);
    m_windows = new QRadioButton(QStringLiteral("Convert &Windows Tollmark 5.x to 5.5"), group);
    m_convert = new QRadioButton(QStringLiteral("&Convert existing Tollmark Data"), group);
    // New data is preselected, so pressing OK without another click gives NewData.
    m_new->setChecked(true);
    for (QRadioButton* r : {m_new, m_windows, m_convert})
        choices->addWidget(r);
    layout->addWidget(group);
    m_tutorial = new QCheckBox(QStringLiteral("&Add tutorial data to list"), this);
    m_tutorial->setObjectName(QStringLiteral("ckAddTutorial"));
    layout->addWidget(m_tutorial);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // m_ok is set only here. Cancel, Esc or the frame's close button leave it false, and
        // answer() then reports Cancel.
        m_ok = true;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(360);
}

ShellUi::CreateDataAnswer TformAskConvert::answer() const
{
    ShellUi::CreateDataAnswer a;
    // The tutorial flag is filled whatever the choice, even for Cancel.
    a.addTutorial = m_tutorial->isChecked();
    if (!m_ok)
        a.choice = ShellUi::CreateChoice::Cancel;
    else if (m_new->isChecked())
        a.choice = ShellUi::CreateChoice::NewData;
    else if (m_windows->isChecked())
        a.choice = ShellUi::CreateChoice::ConvertWindows;
    else
        a.choice = ShellUi::CreateChoice::ConvertExisting;
    return a;
}
