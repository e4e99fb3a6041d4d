/*
 * A patient finder dialog. Typing "last, first" into the search field refills the table with
 * patients whose names start with those prefixes, one page at a time. search() resets the paging
 * state and calls more(). more() appends the next page at offset m_loaded and turns More on or
 * off. The chart number of the current row is the dialog's result.
 */
#include "TformChartLookup.h"
#include "RowQueries.h"


#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TformChartLookup::TformChartLookup(Connection& c, QWidget* parent) : QDialog(parent), m_c(c)
{
    setObjectName(QStringLiteral("TformChartLookup"));
    setWindowTitle(QStringLiteral("Find Patient"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Last name, first name:")));
    m_search = new QLineEdit;
    row->addWidget(m_search, 1);
    top->addLayout(row);
    m_list = new QTableWidget(0, 4);
    m_list->setHorizontalHeaderLabels(
        {QStringLiteral("Chart Number"), QStringLiteral("Last Name"), QStringLiteral("First Name"), QStringLiteral("Birth Date")});
    m_list->verticalHeader()->hide();
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 100);
    m_list->setColumnWidth(1, 140);
    m_list->setColumnWidth(2, 120);
    top->addWidget(m_list, 1);
    auto* buttons = new QHBoxLayout;
    m_more = new QPushButton(QStringLiteral("&More"));
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(m_more);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(m_search, &QLineEdit::textChanged, this, &TformChartLookup::search);
    connect(m_more, &QPushButton::clicked, this, &TformChartLookup::more);
    // OK does nothing while no row is current, so this path never accepts with an empty chart.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (!chart().isEmpty())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    resize(520, 400);
    // Empty prefixes become the pattern '%', so the dialog opens on the first page of all
    // patients.
    search(QString());
}

QString TformChartLookup::chart() const
{
    const int r = m_list->currentRow();
    // Column 0 holds the chart number. An empty table gives row -1 and so an empty string.
    return r >= 0 ? m_list->item(r, 0)->text() : QString();
}

void TformChartLookup::search(const QString& text)
{
    // Example: "smith, jo" gives last "SMITH" and first "JO". Without a comma, value(1) is empty,
    // so any first name matches. Upper-casing pairs with UPPER() in the query.
    const QStringList parts = text.split(u',');
    m_last = parts.value(0).trimmed().toUpper();
    m_first = parts.value(1).trimmed().toUpper();
    // Clearing the count and the rows makes more() fetch from offset 0.
    m_loaded = 0;
    m_list->setRowCount(0);
    more();
    if (m_list->rowCount() > 0)
        m_list->setCurrentCell(0, 0);
}

void TformChartLookup::more()
{
    // Page size and offset are formatted into the SQL. The name prefixes are bound parameters with
    // a trailing '%' for prefix matching.
    const auto rows = RowQueries::selectRows(
        m_c,
        QStringLiteral("SELECT [Chart Number], [Last Name], [First Name], [Date of Birth] FROM KVPAT "
                       "WHERE UPPER([Last Name]) LIKE ? AND UPPER([First Name]) LIKE ? "
                       "ORDER BY [Last Name], [First Name], [Chart Number] LIMIT %1 OFFSET %2")
            .arg(PageSize)
            .arg(m_loaded),
        {m_last + u'%', m_first + u'%'});
    m_list->setRowCount(m_loaded + int(rows.size()));
    for (const RowData& r : rows) {
        m_list->setItem(m_loaded, 0, new QTableWidgetItem(r.text(QStringLiteral("Chart Number"))));
        m_list->setItem(m_loaded, 1, new QTableWidgetItem(r.text(QStringLiteral("Last Name"))));
        m_list->setItem(m_loaded, 2, new QTableWidgetItem(r.text(QStringLiteral("First Name"))));
        const QDate born = r.date(QStringLiteral("Date of Birth"));
        m_list->setItem(m_loaded, 3, new QTableWidgetItem(born.isValid() ? born.toString(QStringLiteral("MM/dd/yyyy")) : QString()));
        ++m_loaded;
    }
    // A short page ends paging. A page of exactly PageSize leaves More on even when nothing
    // follows, and the next click then adds no rows.
    m_more->setEnabled(rows.size() == PageSize);
}
