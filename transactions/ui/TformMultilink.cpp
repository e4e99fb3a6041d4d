/*
 * Two windows for multilink codes. TformMultilink edits one code held by a MultiLink: fill()
 * copies the logic's row into the widgets, collect() writes the widgets back with setValue, and
 * save() runs collect, the logic's save and then fill again. TformMultiLinkList shows every code
 * from MultiLink::all and checks the session's permissions for New, Edit and Delete. It builds a
 * fresh MultiLink for each edit and reloads its table after an accepted edit or a confirmed
 * delete.
 */
#include "TformMultilink.h"

#include "PermissionItems.h"
#include "Session.h"
#include "Connection.h"
#include "EntryWindowEnv.h"
#include "MessageBoxes.h"
#include "MultiLink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// ---------------------------------------------------------------- edit window

TformMultilink::TformMultilink(MultiLink& logic, Connection& c, QWidget* parent) : QDialog(parent), m_logic(logic)
{
    setObjectName(QStringLiteral("TformMultilink"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* codeRow = new QHBoxLayout;
    m_code = new QLineEdit;
    m_code->setMaxLength(10);
    m_code->setMaximumWidth(110);
    m_codeLabel = new QLabel;
    m_codeLabel->setWordWrap(true);
    codeRow->addWidget(m_code);
    codeRow->addWidget(m_codeLabel, 1);
    form->addRow(QStringLiteral("Code:"), codeRow);
    m_description = new QLineEdit;
    m_description->setMaxLength(30);
    form->addRow(QStringLiteral("Description:"), m_description);
    m_inactive = new QCheckBox(QStringLiteral("Inactive"));
    form->addRow(QString(), m_inactive);
    top->addLayout(form);

    auto* links = new QGridLayout;
    // All eight combos get the same choices: a blank first entry with empty data, then one entry
    // per link code showing "code  description", with the bare code as its data.
    const QList<RowData> choices = MultiLink::linkCodeChoices(c);
    for (int i = 0; i < 8; ++i) {
        auto* combo = new QComboBox;
        combo->setEditable(true);
        // The combo is editable with NoInsert, so a typed code that is not listed stays as free
        // text and is never added to the choices.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItem(QString(), QString());
        for (const RowData& r : choices)
            combo->addItem(r.text(QStringLiteral("Code 1")) + QStringLiteral("  ") + r.text(QStringLiteral("Description")),
                           r.text(QStringLiteral("Code 1")));
        combo->completer()->setCaseSensitivity(Qt::CaseInsensitive);
        combo->setMinimumWidth(200);
        m_links[i] = combo;
        // Link codes 1 to 4 fill the left label/combo column pair and 5 to 8 fill the right one;
        // for example, i = 5 gives row 1, columns 2 and 3.
        links->addWidget(new QLabel(QStringLiteral("Link Code %1:").arg(i + 1)), i % 4, (i / 4) * 2);
        links->addWidget(combo, i % 4, (i / 4) * 2 + 1);
    }
    top->addLayout(links);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* saveButton = new QPushButton(QStringLiteral("&Save"));
    saveButton->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(saveButton);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // fill() also sets the window title, since the caption comes from the logic.
    fill();
}

void TformMultilink::fill()
{
    const RowData& r = m_logic.row();
    setWindowTitle(m_logic.caption());
    m_code->setText(r.text(QStringLiteral("Code")));
    m_codeLabel->setText(m_logic.codeLabel());
    m_description->setText(r.text(QStringLiteral("Description")));
    m_inactive->setChecked(r.flag(QStringLiteral("Inactive")));
    for (int i = 0; i < 8; ++i) {
        const QString code = r.text(QStringLiteral("Link Code %1").arg(i + 1));
        // A stored code is matched on item data. A code missing from the choices is shown as edit
        // text, so it is kept instead of being blanked.
        const int at = m_links[i]->findData(code);
        if (at >= 0)
            m_links[i]->setCurrentIndex(at);
        else
            m_links[i]->setEditText(code);
    }
}

void TformMultilink::collect()
{
    m_logic.setValue(QStringLiteral("Code"), m_code->text().trimmed().toUpper());
    m_logic.setValue(QStringLiteral("Description"), m_description->text().trimmed());
    m_logic.setValue(QStringLiteral("Inactive"), m_inactive->isChecked());
    for (int i = 0; i < 8; ++i) {
        QString code = m_links[i]->currentText();
        // The text is matched against the displayed "code  description" strings. A listed entry
        // yields its bare code; otherwise the typed text is trimmed and uppercased, so " ab1 "
        // becomes "AB1".
        const int at = m_links[i]->findText(code, Qt::MatchExactly);
        code = at >= 0 ? m_links[i]->itemData(at).toString() : code.trimmed().toUpper();
        m_logic.setValue(QStringLiteral("Link Code %1").arg(i + 1), code);
    }
}

bool TformMultilink::save()
{
    collect();
    if (!m_logic.save()) {
        // The logic decides whether the failure concerns the code. Only then is the code field
        // focused and selected for retyping.
        if (m_logic.focusOnCode()) {
            m_code->setFocus();
            m_code->selectAll();
        }
        return false;
    }
    // After a successful save the widgets are filled from the saved row, so the caption and code
    // label reflect it.
    fill();
    return true;
}

// ---------------------------------------------------------------- list window

struct TformMultiLinkList::Env {
    // Env holds a copy of the EntryWindowEnv, so the header needs only a forward declaration. The
    // destructor is defaulted below, where Env is complete, as std::unique_ptr requires.
    EntryWindowEnv env;
};

TformMultiLinkList::TformMultiLinkList(const EntryWindowEnv& env, QWidget* parent)
    : QWidget(parent), m_env(std::make_unique<Env>(Env{env}))
{
    setObjectName(QStringLiteral("TformMultiLinkList"));
    setWindowTitle(QStringLiteral("MultiLink Codes"));
    auto* top = new QVBoxLayout(this);
    m_list = new QTableWidget(0, 3);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Description"), QStringLiteral("Inactive")});
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setColumnWidth(0, 110);
    m_list->setColumnWidth(1, 260);
    m_list->horizontalHeader()->setStretchLastSection(true);
    top->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("&New"));
    auto* change = new QPushButton(QStringLiteral("&Edit"));
    auto* remove = new QPushButton(QStringLiteral("&Delete"));
    auto* close = new QPushButton(QStringLiteral("&Close"));
    for (auto* b : {add, change, remove})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(close);
    top->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TformMultiLinkList::newCode);
    connect(change, &QPushButton::clicked, this, &TformMultiLinkList::editCode);
    connect(remove, &QPushButton::clicked, this, &TformMultiLinkList::deleteCode);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &TformMultiLinkList::editCode);
    // runEditor defaults to a modal exec(). edit() reloads only when it returns true, that is,
    // when the editor was accepted.
    runEditor = [](TformMultilink& w) { return w.exec() == QDialog::Accepted; };
    reload();
    resize(520, 380);
}

TformMultiLinkList::~TformMultiLinkList() = default;

void TformMultiLinkList::reload()
{
    // The highlighted code is remembered so that it stays highlighted after the reload. If that
    // code is gone, the first row is taken instead.
    const QString current = m_list->currentRow() >= 0 ? m_list->item(m_list->currentRow(), 0)->text() : QString();
    const QList<RowData> rows = MultiLink::all(m_env->env.session.connection());
    m_list->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        m_list->setItem(i, 0, new QTableWidgetItem(rows[i].text(QStringLiteral("Code"))));
        m_list->setItem(i, 1, new QTableWidgetItem(rows[i].text(QStringLiteral("Description"))));
        m_list->setItem(i, 2, new QTableWidgetItem(rows[i].flag(QStringLiteral("Inactive")) ? QStringLiteral("Yes") : QString()));
        if (rows[i].text(QStringLiteral("Code")) == current)
            m_list->setCurrentCell(i, 0);
    }
    if (m_list->currentRow() < 0 && !rows.isEmpty())
        m_list->setCurrentCell(0, 0);
}

void TformMultiLinkList::edit(const QString& code)
{
    const EntryWindowEnv& e = m_env->env;
    // A fresh MultiLink is built for each edit and lives only for this call, so nothing from a
    // previous edit carries over.
    MultiLink logic(e.session.connection(), e.session.boxes(), e.session.clock(), e.session.userCode());
    if (code.isEmpty())
        logic.newCode();
    else if (!logic.open(code))
        return;
    TformMultilink window(logic, e.session.connection(), this);
    if (runEditor && runEditor(window))
        reload();
}

void TformMultiLinkList::newCode()
{
    if (m_env->env.session.allowed(PermissionItems::NewMultiLink))
        edit(QString());
}

void TformMultiLinkList::editCode()
{
    if (m_list->currentRow() < 0 || !m_env->env.session.allowed(PermissionItems::EditMultiLink))
        return;
    edit(m_list->item(m_list->currentRow(), 0)->text());
}

void TformMultiLinkList::deleteCode()
{
    if (m_list->currentRow() < 0 || !m_env->env.session.allowed(PermissionItems::DeleteMultiLink))
        return;
    const QString code = m_list->item(m_list->currentRow(), 0)->text();
    // The default answer is No, and any answer other than Yes leaves the code in place.
    if (m_env->env.session.boxes().askYesNo(DeleteQuestion.arg(code), QStringLiteral("Delete"), MessageBoxes::No) != MessageBoxes::Yes)
        return;
    MultiLink::remove(m_env->env.session.connection(), code);
    reload();
}
