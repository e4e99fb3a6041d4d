/*
 * Lists the multilink codes that a MultiLinkSelect offers, shows the chosen code's description and
 * edits the transaction date. The MultiLinkSelect keeps the choice and decides whether charges can
 * be created. Selecting a row goes through chosen(), which asks the logic to choose the code and
 * enables Create Transactions only when both the choice and canCreate() succeed. Date changes are
 * pushed to the logic as they happen.
 */
#include "TformMultiLinkSelect.h"

#include "MultiLink.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TformMultiLinkSelect::TformMultiLinkSelect(MultiLinkSelect& logic, QWidget* parent) : QDialog(parent), m_logic(logic)
{
    setObjectName(QStringLiteral("TformMultiLinkSelect"));
    setWindowTitle(logic.caption());
    auto* top = new QVBoxLayout(this);

    const QList<RowData> codes = logic.codes();
    m_codes = new QTableWidget(int(codes.size()), 2);
    m_codes->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Description")});
    m_codes->verticalHeader()->hide();
    m_codes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_codes->setSelectionMode(QAbstractItemView::SingleSelection);
    m_codes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_codes->horizontalHeader()->setStretchLastSection(true);
    m_codes->setColumnWidth(0, 100);
    for (int i = 0; i < codes.size(); ++i) {
        m_codes->setItem(i, 0, new QTableWidgetItem(codes[i].text(QStringLiteral("Code"))));
        m_codes->setItem(i, 1, new QTableWidgetItem(codes[i].text(QStringLiteral("Description"))));
    }
    top->addWidget(m_codes, 1);

    auto* form = new QFormLayout;
    m_description = new QLabel;
    m_description->setMinimumWidth(220);
    form->addRow(QStringLiteral("Description:"), m_description);
    m_date = new QDateEdit(logic.date());
    m_date->setDisplayFormat(QStringLiteral("M/d/yyyy"));
    m_date->setCalendarPopup(true);
    form->addRow(QStringLiteral("Transaction Date:"), m_date);
    top->addLayout(form);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_create = new QPushButton(QStringLiteral("&Create Transactions"));
    // Starts disabled, and only chosen() turns it on.
    m_create->setEnabled(false);
    m_create->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(m_create);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    connect(m_codes, &QTableWidget::itemSelectionChanged, this, &TformMultiLinkSelect::chosen);
    // A double click creates only when the logic allows it. Even then, click() does nothing while
    // the button is disabled because the code could not be chosen.
    connect(m_codes, &QTableWidget::cellDoubleClicked, this, [this] {
        if (m_logic.canCreate())
            m_create->click();
    });
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& d) { m_logic.setDate(d); });
    connect(m_create, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, 360);
}

void TformMultiLinkSelect::chosen()
{
    const int row = m_codes->currentRow();
    // row is -1 when nothing is current, which short-circuits before choose(), so item() is never
    // asked for a missing row.
    const bool ok = row >= 0 && m_logic.choose(m_codes->item(row, 0)->text());
    m_description->setText(ok ? m_logic.description() : QString());
    m_create->setEnabled(m_logic.canCreate() && ok);
}

bool TformMultiLinkSelect::pick(const QString& code)
{
    for (int i = 0; i < m_codes->rowCount(); ++i)
        if (m_codes->item(i, 0)->text().compare(code, Qt::CaseInsensitive) == 0) {
            m_codes->selectRow(i);
            m_codes->setCurrentCell(i, 0);
            // Called directly because selecting a row that is already selected emits no
            // itemSelectionChanged, and the description and button must still update.
            chosen();
            return true;
        }
    return false;
}
