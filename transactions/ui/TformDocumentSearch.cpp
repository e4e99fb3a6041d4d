/*
 * Shows the document numbers that EntryFinders::documents returns for one chart in a read-only,
 * single-row-selection table, with each document's first date and charges, and lets the user pick
 * one. The rows are built once in the constructor. document() reads the highlighted row's first
 * column, and select() moves the highlight to a given number, so a caller can preset the choice
 * before running the dialog.
 */
#include "TformDocumentSearch.h"

#include "Dates.h"
#include "EntryFinders.h"
#include "Formats.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TformDocumentSearch::TformDocumentSearch(Connection& c, const QString& chart, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TformDocumentSearch"));
    setWindowTitle(QStringLiteral("Search Document Numbers"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("Document numbers of chart %1:").arg(chart)));
    m_list = new QTableWidget(0, 3);
    m_list->setHorizontalHeaderLabels({QStringLiteral("Document Number"), QStringLiteral("First Date"), QStringLiteral("Charges")});
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 130);
    m_list->setColumnWidth(1, 100);
    top->addWidget(m_list, 1);

    // Fetched once here, so the list does not refresh while the dialog is open. Column 0 of every
    // row gets an item, which document() and select() rely on.
    const auto docs = EntryFinders::documents(c, chart);
    m_list->setRowCount(int(docs.size()));
    for (int r = 0; r < docs.size(); ++r) {
        const auto& d = docs[r];
        m_list->setItem(r, 0, new QTableWidgetItem(d.document));
        m_list->setItem(r, 1, new QTableWidgetItem(formatMdy(d.firstDate)));
        auto* amount = new QTableWidgetItem(formatNumber(u"#,##0.00", d.charges));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_list->setItem(r, 2, amount);
    }
    // Highlighting the first row lets a plain Enter take it. With no rows nothing is current, and
    // document() gives an empty string.
    if (!docs.isEmpty())
        m_list->setCurrentCell(0, 0);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    // With no documents OK stays disabled, and its handler also refuses to accept when nothing is
    // selected.
    ok->setEnabled(!docs.isEmpty());
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (!document().isEmpty())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    resize(400, 320);
}

QString TformDocumentSearch::document() const
{
    const int r = m_list->currentRow();
    return r >= 0 && m_list->item(r, 0) ? m_list->item(r, 0)->text() : QString();
}

bool TformDocumentSearch::select(const QString& document)
{
    // The comparison is exact and case-sensitive, and the first matching row wins.
    for (int r = 0; r < m_list->rowCount(); ++r)
        if (m_list->item(r, 0)->text() == document) {
            m_list->setCurrentCell(r, 0);
            return true;
        }
    return false;
}
