/*
 * Edits one group's name and description in a dialog and saves through SecuritySetup::saveGroup.
 * The dialog works on a copy: the stored GroupRecord is replaced and the dialog accepted only when
 * the save succeeds. After a cancel or a failed save, group() still returns the record passed in.
 */
#include "TformGroup.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TformGroup::TformGroup(SecuritySetup& logic, GroupRecord group, QWidget* parent)
    : QDialog(parent), m_logic(logic), m_group(std::move(group))
{
    setObjectName(QStringLiteral("TformGroup"));
    // An empty id marks a new group, both for the title and for the ID label below.
    setWindowTitle(m_group.id.isEmpty() ? QStringLiteral("New Group") : QStringLiteral("Edit Group"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ID:"), new QLabel(m_group.id.isEmpty() ? QStringLiteral("(new)") : m_group.id, this));
    m_name = new QLineEdit(m_group.name, this);
    m_name->setMaxLength(45);
    form->addRow(QStringLiteral("Group &Name:"), m_name);
    m_description = new QLineEdit(m_group.description, this);
    m_description->setMaxLength(100);
    form->addRow(QStringLiteral("&Description:"), m_description);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TformGroup::saveClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(420);
}

void TformGroup::saveClicked()
{
    // The copy keeps the id and every other field; only the name and description come from the
    // edits.
    GroupRecord g = m_group;
    g.name = m_name->text();
    g.description = m_description->text();
    if (!m_logic.saveGroup(g))
        return;
    // m_group takes the record as saveGroup left it, and the caller reads it through group().
    m_group = g;
    accept();
}
