/*
 * Shows a practice's password and lockout rules in spin boxes and one check box, loads them from
 * the logic when the window is built, and hands edited rules back to it on Save or Restore
 * Defaults. The spin boxes are not kept as members: spin() finds each one again by its object
 * name, so the names given in the constructor, showRules() and rules() must match exactly. Save
 * copies the widgets into a PasswordRules, passes it to the logic, then shows that struct again
 * whether or not the save worked. The window closes only on a successful save.
 */
#include "TformLoginPasswordManagement.h"

#include "FormFields.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Builds one spin box whose object name is its only handle. Later lookups through spin() depend on
// this name, and an empty suffix is used for plain counts.
QSpinBox* makeSpin(QWidget* parent, const QString& name, const QString& suffix)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // Wider than the rules allow: the window's checks say what is too large.
    spin->setRange(0, 9999);
    spin->setSuffix(suffix);
    return spin;
}

} // namespace

TformLoginPasswordManagement::TformLoginPasswordManagement(LoginPasswordManagement& logic, QWidget* parent)
    : QDialog(parent), m_logic(logic)
{
    setObjectName(QStringLiteral("TformLoginPasswordManagement"));
    setWindowTitle(QStringLiteral("Login/Password Management"));
    auto* layout = new QVBoxLayout(this);

    auto* passwords = new QGroupBox(QStringLiteral("Passwords"), this);
    auto* pform = new QFormLayout(passwords);
    pform->addRow(QStringLiteral("&Renewal Interval:"), makeSpin(this, QStringLiteral("edRenewalInterval"), QStringLiteral(" days")));
    pform->addRow(QStringLiteral("Re&use Period:"), makeSpin(this, QStringLiteral("edReusePeriod"), QStringLiteral(" days")));
    pform->addRow(QStringLiteral("M&inimum Characters:"), makeSpin(this, QStringLiteral("edMinCharacters"), QString()));
    pform->addRow(QStringLiteral("Ma&ximum Characters:"), makeSpin(this, QStringLiteral("edMaxCharacters"), QString()));
    m_alphanumeric = new QCheckBox(QStringLiteral("&Alphanumeric (letters and digits)"), this);
    m_alphanumeric->setObjectName(QStringLiteral("ckAlphanumeric"));
    pform->addRow(QString(), m_alphanumeric);
    layout->addWidget(passwords);

    auto* lockout = new QGroupBox(QStringLiteral("Lockout"), this);
    auto* lform = new QFormLayout(lockout);
    lform->addRow(QStringLiteral("Max &Attempts:"), makeSpin(this, QStringLiteral("edMaxAttempts"), QString()));
    lform->addRow(QStringLiteral("&Disable Period:"), makeSpin(this, QStringLiteral("edDisablePeriod"), QStringLiteral(" minutes")));
    layout->addWidget(lockout);
    // Both forms go into a single call, so the Passwords and Lockout groups are lined up by one
    // alignment.
    FormFields::alignLabelColumns({pform, lform});

    auto* buttons = new QDialogButtonBox(this);
    // AcceptRole makes Save emit accepted(), which runs saveClicked() rather than closing at once.
    // A ResetRole button emits neither accepted() nor rejected(), which is why Restore Defaults
    // needs its own clicked connection below.
    QPushButton* save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("btnSave"));
    QPushButton* restore = buttons->addButton(QStringLiteral("Restore &Defaults"), QDialogButtonBox::ResetRole);
    restore->setObjectName(QStringLiteral("btnRestoreDefaults"));
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TformLoginPasswordManagement::saveClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(restore, &QPushButton::clicked, this, &TformLoginPasswordManagement::restoreClicked);

    // Reads the stored rules once, at construction. A stored value above 9999 would be clamped by
    // the spin box and show as 9999.
    showRules(m_logic.load());
    setMinimumWidth(400);
}

// findChild() searches recursively by default, which matters because addRow() reparents each spin
// box into its group box. It returns nullptr for an unknown name, and every caller dereferences
// the result at once.
QSpinBox* TformLoginPasswordManagement::spin(const QString& objectName) const { return findChild<QSpinBox*>(objectName); }

void TformLoginPasswordManagement::showRules(const PasswordRules& r)
{
    spin(QStringLiteral("edRenewalInterval"))->setValue(r.renewalInterval);
    spin(QStringLiteral("edReusePeriod"))->setValue(r.reusePeriod);
    spin(QStringLiteral("edMinCharacters"))->setValue(r.minCharacters);
    spin(QStringLiteral("edMaxCharacters"))->setValue(r.maxCharacters);
    m_alphanumeric->setChecked(r.alphanumeric);
    spin(QStringLiteral("edMaxAttempts"))->setValue(r.maxAttempts);
    spin(QStringLiteral("edDisablePeriod"))->setValue(r.disablePeriod);
}

PasswordRules TformLoginPasswordManagement::rules() const
{
    PasswordRules r;
    r.renewalInterval = spin(QStringLiteral("edRenewalInterval"))->value();
    r.reusePeriod = spin(QStringLiteral("edReusePeriod"))->value();
    r.minCharacters = spin(QStringLiteral("edMinCharacters"))->value();
    r.maxCharacters = spin(QStringLiteral("edMaxCharacters"))->value();
    r.alphanumeric = m_alphanumeric->isChecked();
    r.maxAttempts = spin(QStringLiteral("edMaxAttempts"))->value();
    r.disablePeriod = spin(QStringLiteral("edDisablePeriod"))->value();
    return r;
}

// When the save fails, the dialog stays open with the values as the logic left them, so the user
// can correct them and press Save again.
void TformLoginPasswordManagement::saveClicked()
{
    PasswordRules r = rules();
    const bool saved = m_logic.save(r);
    // A maximum of 0 came back as the default: the window shows what was saved.
    showRules(r);
    if (saved)
        accept();
}

void TformLoginPasswordManagement::restoreClicked()
{
    // The current values go in so the logic has a struct to work on. When restoreDefaults()
    // returns false, the widgets keep whatever the user had typed.
    PasswordRules r = rules();
    if (m_logic.restoreDefaults(r))
        showRules(r);
}
