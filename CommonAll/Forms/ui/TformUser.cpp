/*
 * Edits one user record. The record is loaded through a user editor built on the session, or
 * started as a new user, then laid out in widgets. Save copies every widget back into m_entry
 * through toEntry() and passes it to the editor's save(), and the window is accepted only when
 * save() returns true. Most widgets are found again only by object name through field() and
 * check(), so each name set here must match the one read in toEntry(). Secret fields never display
 * stored text; they start empty, with a hint when something is stored.
 */
#include "TformUser.h"

#include "FormFields.h"

#include "Clock.h"
#include "SecuritySession.h"
#include "SecuritySetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TformUser::TformUser(SecuritySession& session, const QString& code, QWidget* parent)
    : QDialog(parent), m_session(session), m_editor(session)
{
    setObjectName(QStringLiteral("TformUser"));
    // An empty code, or a load() that returns nothing, leaves m_entry as it was constructed. The
    // isNew() check that follows then decides whether newUser() replaces it.
    if (!code.isEmpty())
        if (const std::optional<UserEntry> loaded = m_editor.load(code))
            m_entry = *loaded;
    if (m_entry.isNew())
        m_entry = m_editor.newUser();
    // Decides both the title and whether the secret fields show the stored hint.
    const bool stored = !m_entry.isNew();
    setWindowTitle(stored ? QStringLiteral("Edit User") : QStringLiteral("New User"));

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);

    auto* left = new QVBoxLayout;
    columns->addLayout(left, 3);
    auto* account = new QGroupBox(QStringLiteral("User"), this);
    auto* form = new QFormLayout(account);
    auto* code_ = new QLineEdit(m_entry.code, this);
    code_->setObjectName(QStringLiteral("edCode"));
    code_->setMaxLength(10);
    form->addRow(QStringLiteral("&Login Name:"), code_);
    auto* name = new QLineEdit(m_entry.name, this);
    name->setObjectName(QStringLiteral("edName"));
    name->setMaxLength(20);
    form->addRow(QStringLiteral("&Name:"), name);
    m_level = new QComboBox(this);
    m_level->setObjectName(QStringLiteral("cbAccessLevel"));
    // The item data holds the level number that toEntry() reads back; the text is for display
    // only.
    for (int level = 1; level <= 5; ++level)
        m_level->addItem(level == 1 ? QStringLiteral("1 (most trusted)") : QString::number(level), level);
    // Clamps the stored level to an index from 0 to 4. Level 3 gives index 2, while 0 or below
    // falls to level 1 and anything above 5 falls to level 5.
    m_level->setCurrentIndex(qBound(0, m_entry.accessLevel - 1, 4));
    form->addRow(QStringLiteral("&Access Level:"), m_level);
    form->addRow(QStringLiteral("&Password:"), secret(QStringLiteral("edPassword"), 75, stored));
    form->addRow(QStringLiteral("&Confirm Password:"), secret(QStringLiteral("edPasswordConfirmation"), 75, stored));
    auto* expiry = new QHBoxLayout;
    m_expires = new QCheckBox(QStringLiteral("E&xpires on"), this);
    m_expires->setObjectName(QStringLiteral("ckExpires"));
    m_expire = new QDateEdit(this);
    m_expire->setObjectName(QStringLiteral("edExpireDate"));
    m_expire->setCalendarPopup(true);
    m_expire->setDisplayFormat(QStringLiteral("M/d/yyyy"));
    // An invalid date means the user has no expiry. The date box then starts at the session
    // clock's today, and that date is used only if the box is ticked.
    m_expires->setChecked(m_entry.expireDate.isValid());
    m_expire->setDate(m_entry.expireDate.isValid() ? m_entry.expireDate : session.clock().today());
    m_expire->setEnabled(m_expires->isChecked());
    // Keeps the date box enabled only while Expires is ticked, both now and on every later toggle.
    connect(m_expires, &QCheckBox::toggled, m_expire, &QWidget::setEnabled);
    expiry->addWidget(m_expires);
    expiry->addWidget(m_expire, 1);
    form->addRow(QStringLiteral("Expiry:"), expiry);
    auto* inactive = new QCheckBox(QStringLiteral("&Inactive"), this);
    inactive->setObjectName(QStringLiteral("ckInactive"));
    inactive->setChecked(m_entry.inactive);
    form->addRow(QString(), inactive);
    left->addWidget(account);

    auto* question = new QGroupBox(QStringLiteral("Security Question"), this);
    auto* qform = new QFormLayout(question);
    auto* questionText = new QLineEdit(m_entry.question, this);
    questionText->setObjectName(QStringLiteral("edQuestion"));
    questionText->setMaxLength(75);
    qform->addRow(QStringLiteral("&Question:"), questionText);
    // The answer hint appears only for a stored user whose question has text. A question of only
    // spaces trims to empty and shows no hint.
    const bool answerStored = stored && !m_entry.question.trimmed().isEmpty();
    qform->addRow(QStringLiteral("Ans&wer:"), secret(QStringLiteral("edAnswer"), 25, answerStored));
    qform->addRow(QStringLiteral("Confir&m Answer:"), secret(QStringLiteral("edAnswerConfirmation"), 25, answerStored));
    left->addWidget(question);

    auto* right = new QVBoxLayout;
    columns->addLayout(right, 2);
    auto* groupsBox = new QGroupBox(QStringLiteral("Groups"), this);
    auto* gl = new QVBoxLayout(groupsBox);
    m_groups = new QListWidget(this);
    m_groups->setObjectName(QStringLiteral("lbGroups"));
    // A temporary SecuritySetup supplies the group list. Each item carries its group id, and an
    // item starts ticked when the user's groupIds contains that exact id.
    for (const GroupRecord& g : SecuritySetup(session).groups()) {
        auto* item = new QListWidgetItem(g.name, m_groups);
        item->setData(Qt::UserRole, g.id);
        // Items are checkable but not selectable, so a click only changes the tick.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_entry.groupIds.contains(g.id) ? Qt::Checked : Qt::Unchecked);
    }
    gl->addWidget(m_groups);
    right->addWidget(groupsBox);

    auto* services = new QGroupBox(QStringLiteral("e-Prescribing"), this);
    auto* sform = new QFormLayout(services);
    auto* erxUser = new QLineEdit(m_entry.ePrescribingUsername, this);
    erxUser->setObjectName(QStringLiteral("edEPrescribingUsername"));
    erxUser->setMaxLength(40);
    sform->addRow(QStringLiteral("Username:"), erxUser);
    // Whether a password is stored shows only as the hint; the text itself never comes back.
    sform->addRow(QStringLiteral("Password:"), secret(QStringLiteral("edEPrescribingPassword"), 12, stored));
    sform->addRow(QStringLiteral("Confirm:"), secret(QStringLiteral("edEPrescribingConfirmation"), 12, stored));
    right->addWidget(services);

    auto* claims = new QGroupBox(QStringLiteral("Claims Service"), this);
    auto* cform = new QFormLayout(claims);
    auto* cmUser = new QLineEdit(m_entry.cmUsername, this);
    cmUser->setObjectName(QStringLiteral("edCMUsername"));
    cmUser->setMaxLength(128);
    cform->addRow(QStringLiteral("Username:"), cmUser);
    // The claims password has no confirmation field, so toEntry() judges it by this one field
    // alone.
    cform->addRow(QStringLiteral("Password:"), secret(QStringLiteral("edCMPassword"), 128, stored));
    auto* cmEnable = new QCheckBox(QStringLiteral("Ena&bled"), this);
    cmEnable->setObjectName(QStringLiteral("ckCMEnable"));
    cmEnable->setChecked(m_entry.cmEnable);
    cform->addRow(QString(), cmEnable);
    right->addWidget(claims);
    // Each column of groups keeps one label column.
    FormFields::alignLabelColumns({form, qform});
    FormFields::alignLabelColumns({sform, cform});

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("btnSave"));
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TformUser::saveClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(720, 430);
}

// Builds a masked field with a length limit, adding the stored hint only when told that a value is
// stored. The real text is never put into the field.
QLineEdit* TformUser::secret(const QString& name, int maxLength, bool stored)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(maxLength);
    if (stored)
        edit->setPlaceholderText(storedHint());
    return edit;
}

// findChild() returns nullptr for an unknown name, and toEntry() dereferences every result at
// once.
QLineEdit* TformUser::field(const QString& objectName) const { return findChild<QLineEdit*>(objectName); }
QCheckBox* TformUser::check(const QString& objectName) const { return findChild<QCheckBox*>(objectName); }

void TformUser::toEntry()
{
    const auto text = [this](const char* name) { return field(QLatin1String(name))->text(); };
    m_entry.code = text("edCode");
    m_entry.name = text("edName");
    // Reads the level number from the item data, giving a value from 1 to 5 rather than the combo
    // index.
    m_entry.accessLevel = m_level->currentData().toInt();
    // An unticked box writes an invalid QDate, which clears any stored expiry.
    m_entry.expireDate = m_expires->isChecked() ? m_expire->date() : QDate();
    m_entry.inactive = check(QStringLiteral("ckInactive"))->isChecked();
    m_entry.question = text("edQuestion");
    m_entry.ePrescribingUsername = text("edEPrescribingUsername");
    m_entry.cmUsername = text("edCMUsername");
    m_entry.cmEnable = check(QStringLiteral("ckCMEnable"))->isChecked();
    // A secret is changed by typing into it (or into its confirmation); empty fields keep what
    // is stored. A new user's password is always set.
    const auto typed = [&](const char* a, const char* b) { return !text(a).isEmpty() || !text(b).isEmpty(); };
    // For an existing user, both password fields empty gives false. Typing only into Confirm gives
    // true, so the editor receives the mismatch instead of ignoring it.
    m_entry.passwordChanged = m_entry.isNew() || typed("edPassword", "edPasswordConfirmation");
    m_entry.password = text("edPassword");
    m_entry.passwordConfirmation = text("edPasswordConfirmation");
    m_entry.answerChanged = typed("edAnswer", "edAnswerConfirmation");
    m_entry.answer = text("edAnswer");
    m_entry.answerConfirmation = text("edAnswerConfirmation");
    m_entry.ePrescribingPasswordChanged = typed("edEPrescribingPassword", "edEPrescribingConfirmation");
    m_entry.ePrescribingPassword = text("edEPrescribingPassword");
    m_entry.ePrescribingConfirmation = text("edEPrescribingConfirmation");
    m_entry.cmPasswordChanged = !text("edCMPassword").isEmpty();
    m_entry.cmPassword = text("edCMPassword");
    // groupIds is rebuilt from the ticks alone, so unticking a group drops it from the user.
    m_entry.groupIds.clear();
    for (int i = 0; i < m_groups->count(); ++i)
        if (m_groups->item(i)->checkState() == Qt::Checked)
            m_entry.groupIds << m_groups->item(i)->data(Qt::UserRole).toString();
}

void TformUser::saveClicked()
{
    // Every field is copied again on each press. When save() fails the window stays open with the
    // typed values, and the next Save sends them again.
    toEntry();
    if (!m_editor.save(m_entry))
        return;
    accept();
}
