/*
 * Asks which chart's ledger to open. The chart number is typed into a line edit, or found with the
 * Lookup button, which runs the chart lookup dialog seeded with the typed text and copies back the
 * chart it returns. chart() is read once the dialog closes and gives that text normalized.
 */
#include "TformLedgerChart.h"

#include "TformChartLookup.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TformLedgerChart::TformLedgerChart(Connection& connection, const QString& chart, QWidget* parent)
    : QDialog(parent), m_c(connection)
{
    setObjectName(QStringLiteral("TformLedgerChart"));
    setWindowTitle(QStringLiteral("Patient Ledger"));
    m_chart = new QLineEdit(chart, this);
    m_chart->setObjectName(QStringLiteral("edChartNumber"));
    m_chart->setMaxLength(8);
    m_chart->selectAll();
    auto* find = new QPushButton(QStringLiteral("&Lookup..."), this);
    find->setObjectName(QStringLiteral("btnLookup"));
    // Not auto-default, so Enter in the chart field goes to the dialog's default button and not to
    // the lookup.
    find->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(m_chart, 1);
    row->addWidget(find);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Chart &Number:"), row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(find, &QPushButton::clicked, this, &TformLedgerChart::lookup);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TformLedgerChart::chart() const
{
    // " ab123 " comes back as "AB123"; an empty field gives an empty string.
    return m_chart->text().trimmed().toUpper();
}

void TformLedgerChart::lookup()
{
    TformChartLookup dialog(m_c, this);
    dialog.search(m_chart->text().trimmed());
    // A cancelled lookup, or one accepted with no chart chosen, leaves the typed text as it was.
    if (dialog.exec() == QDialog::Accepted && !dialog.chart().isEmpty())
        m_chart->setText(dialog.chart());
}
