/*
 * Shows a patient's estimated balances for one case: a chart box with lookup, a case list, and
 * groups of read-only figures that m_figures keys by caption. showChart() fills the case list and
 * calls refresh(); showCase() changes the case and calls refresh(). refresh() asks
 * Balances::caseEstimate for the lines and writes each one into the label with the matching
 * caption. m_shownChart holds the chart actually found, and refresh() uses it, never the raw box
 * text. A read failure shows an error box and leaves the reset estimate on screen.
 */
#include "TformEstimatedBalances.h"

#include "Clock.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PatientLedgerReport.h"
#include "RowQueries.h"
#include "Session.h"
#include "TformChartLookup.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The panel's groups: what the ledger holds, and how the open part of it is expected to be paid.
const QStringList LedgerCaptions = {QStringLiteral("Charges:"), QStringLiteral("Adjustments:"), QStringLiteral("Subtotal:"),
                                    QStringLiteral("Payment:"), QStringLiteral("Balance:")};
const QStringList EstimateCaptions = {QStringLiteral("Policy 1:"), QStringLiteral("Policy 2:"), QStringLiteral("Policy 3:"),
                                      QStringLiteral("Guarantor:"), QStringLiteral("Adjustment:")};
// "Account Total" has no colon here: the form label gets one, but the figure is keyed by the
// caption exactly as written.
const QStringList OtherCaptions = {QStringLiteral("YTD:"), QStringLiteral("Account Total")};

} // namespace

// Builds the widgets and wires the chart box, lookup, case list and Close, then shows the given
// chart and case.
TformEstimatedBalances::TformEstimatedBalances(Session& session, const QString& chart, std::int64_t caseNumber, QWidget* parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("TformEstimatedBalances"));
    setWindowTitle(Title);

    auto* chartLabel = new QLabel(QStringLiteral("C&hart:"), this);
    m_chart = new QLineEdit(this);
    m_chart->setObjectName(QStringLiteral("edChartNumber"));
    // At most 8 characters, in a box nine wide letters across.
    m_chart->setMaxLength(8);
    m_chart->setFixedWidth(m_chart->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWWW")));
    chartLabel->setBuddy(m_chart);
    auto* find = new QPushButton(QStringLiteral("&Lookup..."), this);
    find->setAutoDefault(false);
    m_name = new QLabel(this);
    auto* top = new QHBoxLayout;
    top->addWidget(chartLabel);
    top->addWidget(m_chart);
    top->addWidget(find);
    top->addWidget(m_name, 1);
    auto* caseLabel = new QLabel(QStringLiteral("C&ase:"), this);
    m_case = new QComboBox(this);
    m_case->setObjectName(QStringLiteral("lucCase"));
    caseLabel->setBuddy(m_case);
    auto* caseRow = new QHBoxLayout;
    caseRow->addWidget(caseLabel);
    caseRow->addWidget(m_case, 1);

    // Builds one group box of right-aligned, mouse-selectable figure labels, one per caption, and
    // records each label in m_figures under its caption.
    auto group = [this](const QString& title, const QStringList& captions) {
        auto* box = new QGroupBox(title, this);
        auto* form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignRight);
        for (const QString& caption : captions) {
            auto* value = new QLabel(this);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-$999,999.99")));
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            form->addRow(caption.endsWith(u':') ? caption : caption + u':', value);
            m_figures.insert(caption, value);
        }
        return box;
    };
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(group(QStringLiteral("Ledger"), LedgerCaptions));
    boxes->addWidget(group(QStringLiteral("Estimated Responsibility"), EstimateCaptions));

    m_collections = new QLabel(QStringLiteral("In Collections"), this);
    m_collections->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    m_collections->hide();
    auto* bottom = new QHBoxLayout;
    // The third group has no title.
    bottom->addWidget(group(QString(), OtherCaptions));
    bottom->addWidget(m_collections);
    bottom->addStretch(1);
    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setAutoDefault(false);
    bottom->addWidget(closeButton, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(caseRow);
    layout->addLayout(boxes);
    layout->addLayout(bottom);
    layout->addStretch(1);

    // Enter always reloads, even the chart already shown. Enter also fires editingFinished; after
    // a found chart the box then holds m_shownChart, so that check skips a second load.
    connect(m_chart, &QLineEdit::returnPressed, this, [this] { showChart(m_chart->text()); });
    connect(m_chart, &QLineEdit::editingFinished, this, [this] {
        if (m_chart->text().trimmed().toUpper() != m_shownChart)
            showChart(m_chart->text());
    });
    // The lookup opens already searched with the box's trimmed text; a cancel or an empty choice
    // keeps the current chart.
    connect(find, &QPushButton::clicked, this, [this] {
        TformChartLookup dialog(m_session, this);
        dialog.search(m_chart->text().trimmed());
        if (dialog.exec() == QDialog::Accepted && !dialog.chart().isEmpty())
            showChart(dialog.chart());
    });
    // activated fires only on a user's choice, never on the setCurrentIndex calls in showChart, so
    // each case loads once.
    connect(m_case, &QComboBox::activated, this, [this](int index) { showCase(m_case->itemData(index).toLongLong()); });
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (parentWidget())
            parentWidget()->close();
        else
            close();
    });
    showChart(chart, caseNumber);
}

// Clears the case list, the name and the shown chart first, so a blank or unknown chart leaves an
// empty form. It then looks the chart up, lists its cases newest first, selects caseNumber when
// listed, and refreshes.
void TformEstimatedBalances::showChart(const QString& typed, std::int64_t caseNumber)
{
    m_case->clear();
    m_name->clear();
    m_shownChart.clear();
    try {
        const auto patient = typed.trimmed().isEmpty()
                                 ? std::nullopt
                                 : PatientLedgerReport::findPatient(m_session.connection(), typed);
        if (patient) {
            m_shownChart = patient->chart;
            m_name->setText(patient->name);
            Connection& c = m_session.connection();
            // The chart column's name comes from keyColumn, and the chart is bound as a parameter.
            const QList<RowData> cases = RowQueries::selectRows(
                c,
                QStringLiteral("SELECT [Case Number], [Description] FROM KVCAS WHERE %1 = ? ORDER BY [Case Number] DESC")
                    .arg(RowQueries::keyColumn(c, QStringLiteral("KVCAS"), QStringLiteral("Chart Number"))),
                {patient->chart});
            for (const RowData& r : cases) {
                const qint64 number = r.integer(QStringLiteral("Case Number"));
                // The case number is stored as item data, which showCase() and refresh() read
                // back.
                m_case->addItem(QStringLiteral("%1  %2").arg(number).arg(r.text(QStringLiteral("Description"))), number);
            }
        } else if (!typed.trimmed().isEmpty()) {
            m_name->setText(PatientLedgerReport::notFoundMessage(typed));
        }
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    // The box shows the chart as found, or else the typed text trimmed and upper-cased, which is
    // the form the editingFinished check compares.
    m_chart->setText(m_shownChart.isEmpty() ? typed.trimmed().toUpper() : m_shownChart);
    const int at = m_case->findData(qint64(caseNumber));
    // Worked example: with cases 12, 9 and 4, caseNumber 9 selects index 1, and an unlisted 7
    // selects 12, the newest. With no cases nothing is selected and refresh() uses case 0.
    m_case->setCurrentIndex(at >= 0 ? at : (m_case->count() ? 0 : -1));
    refresh();
}

// A case number missing from the list is ignored, so the current case and its figures stay.
void TformEstimatedBalances::showCase(std::int64_t caseNumber)
{
    const int at = m_case->findData(qint64(caseNumber));
    if (at < 0)
        return;
    m_case->setCurrentIndex(at);
    refresh();
}

void TformEstimatedBalances::refresh()
{
    // With no selection the case number is 0, which the check below treats as no case.
    const std::int64_t caseNumber = m_case->currentIndex() >= 0 ? m_case->currentData().toLongLong() : 0;
    // Reset before reading, so a failure or a missing case never leaves the previous patient's
    // figures.
    m_estimate = {};
    try {
        // No chart or no case: every figure stays "$0.00".
        if (!m_shownChart.isEmpty() && caseNumber > 0)
            m_estimate = Balances::caseEstimate(m_session.connection(), m_shownChart, caseNumber, m_session.clock().now().date());
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    // Only lines whose caption has a label are written; a label for a line the estimate does not
    // yield keeps its old text.
    for (const auto& [caption, text] : m_estimate.lines())
        if (QLabel* l = m_figures.value(caption))
            l->setText(text);
    // The "In Collections" mark follows each estimate, so it hides again for an account that is
    // not in collections.
    m_collections->setVisible(m_estimate.inCollections);
}

// A figure's shown text by its caption as listed above, or empty for an unknown caption.
QString TformEstimatedBalances::figure(const QString& caption) const
{
    const QLabel* l = m_figures.value(caption);
    return l ? l->text() : QString();
}
