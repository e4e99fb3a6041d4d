/*
 * Finds the cases of one chart's visits from what the user types about a transaction: a date, a
 * procedure code and an amount. find() reads and checks the three fields, passes them to
 * EntryFinders::findCases as a CaseCriteria and rebuilds the result table. caseNumber() reads the
 * case number kept in the first cell of the current row. The constructor runs find() once, so
 * either results or a hint are already shown when the dialog opens.
 */
#include "TformFindCase.h"

#include "Dates.h"
#include "EntryFinders.h"
#include "Formats.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TformFindCase::TformFindCase(Connection& c, const QString& chart, QWidget* parent) : QDialog(parent), m_c(c), m_chart(chart)
{
    setObjectName(QStringLiteral("TformFindCase"));
    setWindowTitle(QStringLiteral("Select Case"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("Transactions of chart %1 matching what is filled in:").arg(chart)));

    auto* criteria = new QHBoxLayout;
    auto* form = new QFormLayout;
    m_date = new QLineEdit;
    m_date->setPlaceholderText(QStringLiteral("MM/DD/YYYY"));
    m_date->setMaximumWidth(110);
    m_code = new QLineEdit;
    m_code->setMaxLength(15);
    m_code->setMaximumWidth(110);
    m_amount = new QLineEdit;
    m_amount->setMaximumWidth(110);
    form->addRow(QStringLiteral("Transaction &date:"), m_date);
    form->addRow(QStringLiteral("&Procedure code:"), m_code);
    form->addRow(QStringLiteral("&Amount:"), m_amount);
    criteria->addLayout(form);
    auto* findButton = new QPushButton(QStringLiteral("&Find"));
    auto* findColumn = new QVBoxLayout;
    findColumn->addStretch();
    findColumn->addWidget(findButton);
    criteria->addLayout(findColumn);
    criteria->addStretch();
    top->addLayout(criteria);
    m_hint = new QLabel;
    m_hint->setStyleSheet(QStringLiteral("color: #b00000"));
    m_hint->hide();
    top->addWidget(m_hint);

    m_list = new QTableWidget(0, 5);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Case"), QStringLiteral("Case Description"), QStringLiteral("Date"),
                                       QStringLiteral("Code"), QStringLiteral("Amount")});
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 60);
    m_list->setColumnWidth(1, 180);
    m_list->setColumnWidth(2, 90);
    m_list->setColumnWidth(3, 80);
    top->addWidget(m_list, 1);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);

    // Enter searches; OK or a double click takes the highlighted line.
    findButton->setDefault(true);
    connect(findButton, &QPushButton::clicked, this, &TformFindCase::find);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (caseNumber() != 0)
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    resize(560, 380);
    // Runs the search once on the fields as they start out, so any hint this raises is visible
    // when the dialog opens.
    find();
}

bool TformFindCase::find()
{
    EntryFinders::CaseCriteria criteria;
    // The code below needs a date: if parseMdy cannot read the text, find stops with a hint before
    // any query is made.
    const auto date = parseMdy(m_date->text());
    // Spaces at the ends, thousands separators and dollar signs are dropped before parsing, so
    // "$1,250.00" becomes "1250.00". An empty field means no amount criterion, while text that
    // still fails to parse raises the hint.
    const QString amountText = m_amount->text().trimmed().remove(u',').remove(u'$');
    const auto amount = amountText.isEmpty() ? std::optional<Currency>() : Currency::parse(amountText);
    QString hint;
    // Only one hint shows at a time: a bad date hides a bad amount until the date is fixed.
    if (!date)
        hint = QStringLiteral("Type the date as mm/dd/yyyy.");
    else if (!amountText.isEmpty() && !amount)
        hint = QStringLiteral("Type the amount as a number, such as 125.00.");
    m_hint->setText(hint);
    m_hint->setVisible(!hint.isEmpty());
    // When a hint is shown, the previous results stay in the table untouched.
    if (!hint.isEmpty())
        return false;

    criteria.date = *date;
    criteria.code = m_code->text();
    criteria.amount = amount;
    const auto lines = EntryFinders::findCases(m_c, m_chart, criteria);
    // setRowCount keeps or drops existing rows, and setItem replaces each cell, so old results
    // never mix with new ones.
    m_list->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const auto& l = lines[r];
        auto* number = new QTableWidgetItem(QString::number(l.caseNumber));
        // The number is also stored as UserRole data, so caseNumber() reads it as an integer
        // instead of parsing the shown text.
        number->setData(Qt::UserRole, qlonglong(l.caseNumber));
        m_list->setItem(r, 0, number);
        m_list->setItem(r, 1, new QTableWidgetItem(l.caseDescription));
        m_list->setItem(r, 2, new QTableWidgetItem(formatMdy(l.date)));
        m_list->setItem(r, 3, new QTableWidgetItem(l.code));
        auto* money = new QTableWidgetItem(formatNumber(u"#,##0.00", l.amount));
        money->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_list->setItem(r, 4, money);
    }
    if (!lines.isEmpty())
        m_list->setCurrentCell(0, 0);
    return true;
}

qint64 TformFindCase::caseNumber() const
{
    const int r = m_list->currentRow();
    // Returns 0 when no row is current or the first cell is missing. The OK handler treats 0 as
    // nothing chosen.
    return r >= 0 && m_list->item(r, 0) ? m_list->item(r, 0)->data(Qt::UserRole).toLongLong() : 0;
}
