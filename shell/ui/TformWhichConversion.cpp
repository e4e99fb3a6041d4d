/*
 * Lets the user pick the converter for older data, Windows or DOS. The captions and the decision
 * both come from the DataConversion object passed in. On OK the radio state becomes a Kind, and
 * the dialog closes only when that object's ok() accepts it. The dialog holds only a reference, so
 * the logic object must outlive it.
 */
#include "TformWhichConversion.h"

#include "DataConversion.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TformWhichConversion::TformWhichConversion(DataConversion& logic, bool windowsFirst, QWidget* parent)
    : QDialog(parent), m_logic(logic)
{
    setObjectName(QStringLiteral("TformWhichConversion"));
    setWindowTitle(DataConversion::caption());
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(DataConversion::groupCaption(), this);
    auto* choices = new QVBoxLayout(group);
    m_windows = new QRadioButton(DataConversion::windowsCaption(), group);
    m_dos = new QRadioButton(DataConversion::dosCaption(), group);
    choices->addWidget(m_windows);
    choices->addWidget(m_dos);
    // When windowsFirst is false neither button starts checked, so OK with no pick sends
    // Kind::None to ok().
    m_windows->setChecked(windowsFirst);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        const DataConversion::Kind kind = m_windows->isChecked() ? DataConversion::Kind::Windows
                                          : m_dos->isChecked()   ? DataConversion::Kind::Dos
                                                                 : DataConversion::Kind::None;
        // When ok() answers false the dialog stays open and shows nothing of its own.
        if (m_logic.ok(kind))
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(300);
}
