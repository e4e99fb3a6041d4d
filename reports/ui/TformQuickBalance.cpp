/*
 * Shows a guarantor's quick balance. showChart asks Balances for the balance of the chart typed
 * and replaces the field with the guarantor's chart. It then fills the three-column grid and the
 * total, or shows only the balance's message when it carries one. print first runs statement
 * creation for each patient line, then passes the guarantor's open statements to showDocument.
 * registerBalanceWindows adds this window and the Estimated Balances window to the workspace, each
 * seeded from the transaction entry window in front.
 */
#include "TformQuickBalance.h"

#include "ChartStatement.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PracticeOptions.h"
#include "Session.h"
#include "Settings.h"
#include "ShellSession.h"
#include "StatementPrint.h"
#include "TFormTransactionEntry.h"
#include "TMainForm.h"
#include "TformChartLookup.h"
#include "TformCreateStatements.h"
#include "TformEstimatedBalances.h"
#include "TformReportPreview.h"
#include "WorkspaceWindows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TformQuickBalance::TformQuickBalance(Session& session, const QString& chart, QWidget* parent)
    : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("TformQuickBalance"));
    setWindowTitle(Title);

    auto* chartLabel = new QLabel(QStringLiteral("&Chart Number:"), this);
    m_chart = new QLineEdit(this);
    m_chart->setObjectName(QStringLiteral("edChartNumber"));
    m_chart->setMaxLength(8);
    chartLabel->setBuddy(m_chart);
    auto* find = new QPushButton(QStringLiteral("&Lookup..."), this);
    find->setAutoDefault(false);
    auto* top = new QHBoxLayout;
    top->addWidget(chartLabel);
    top->addWidget(m_chart);
    top->addWidget(find);
    top->addStretch(1);

    m_grid = new QTableWidget(0, 3, this);
    m_grid->setObjectName(QStringLiteral("grdBalance"));
    // The titles arrive as one tab-separated string; splitting it gives the headers of the three
    // columns the grid was made with.
    m_grid->setHorizontalHeaderLabels(Balances::QuickBalance::ColumnTitles.split(u'\t'));
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // The chart column fits eight wide characters, the same as the chart field's length limit. The
    // amount column fits "-999,999.99". Each gets 16 pixels of margin.
    m_grid->setColumnWidth(0, m_grid->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWW")) + 16);
    m_grid->setColumnWidth(2, m_grid->fontMetrics().horizontalAdvance(QStringLiteral("-999,999.99")) + 16);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("lblMessage"));
    m_message->setStyleSheet(QStringLiteral("color: #a00000; font-weight: bold"));
    m_message->hide();

    auto* totalCaption = new QLabel(Balances::QuickBalance::TotalCaption.chopped(1), this);   // without the "$"
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("lblTotal"));
    m_total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    m_print = new QPushButton(QStringLiteral("&Print"), this);
    m_print->setObjectName(QStringLiteral("btnPrint"));
    m_print->setAutoDefault(false);
    auto* closeButton = new QPushButton(QStringLiteral("&Close"), this);
    closeButton->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_print);
    bottom->addStretch(1);
    bottom->addWidget(totalCaption);
    bottom->addWidget(m_total);
    bottom->addSpacing(16);
    bottom->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_message);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(520, 340);

    connect(m_chart, &QLineEdit::returnPressed, this, [this] { showChart(m_chart->text()); });
    // Enter always reloads. Leaving the field reloads only when the normalized text differs from
    // the guarantor shown. After a load the field holds the guarantor, so the editingFinished that
    // follows Enter does not query a second time.
    connect(m_chart, &QLineEdit::editingFinished, this, [this] {
        if (m_chart->text().trimmed().toUpper() != m_balance.guarantor)
            showChart(m_chart->text());
    });
    connect(find, &QPushButton::clicked, this, &TformQuickBalance::lookup);
    connect(m_print, &QPushButton::clicked, this, &TformQuickBalance::print);
    // When the widget has a parent, that parent is closed instead, so the frame around it goes
    // too.
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (parentWidget())
            parentWidget()->close();
        else
            close();
    });
    showChart(chart);
}

void TformQuickBalance::showChart(const QString& chart)
{
    // Everything is cleared first, so an empty entry, a failed query or a message leaves no stale
    // lines, and Print stays disabled.
    m_grid->setRowCount(0);
    m_total->clear();
    m_message->hide();
    m_balance = {};
    m_print->setEnabled(false);
    if (chart.trimmed().isEmpty()) {
        m_chart->clear();
        return;
    }
    try {
        m_balance = Balances::guarantorQuickBalance(m_session.connection(), chart,
                                                    m_session.options().flag(QStringLiteral("Enforce Accept Assignment")));
    } catch (const DataError& e) {
        // The view stays cleared and the field keeps what was typed.
        m_session.boxes().error(e.text());
        return;
    }
    // The window follows the switch from a patient to the guarantor.
    m_chart->setText(m_balance.guarantor);
    // A message replaces the grid: lines and total stay empty and Print stays disabled, matching
    // print()'s own check on the message.
    if (!m_balance.message.isEmpty()) {
        m_message->setText(m_balance.message);
        m_message->show();
        return;
    }
    m_grid->setRowCount(int(m_balance.lines.size()));
    for (int r = 0; r < m_balance.lines.size(); ++r) {
        const Balances::QuickBalanceLine& line = m_balance.lines[r];
        // Each line's text holds tab-separated cells; cells.value(c) yields an empty string when a
        // line has fewer than three.
        const QStringList cells = line.text().split(u'\t');
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(cells.value(c));
            if (c == 2)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->setItem(r, c, item);
        }
    }
    m_total->setText(m_balance.totalText());
    m_print->setEnabled(true);
}

void TformQuickBalance::lookup()
{
    TformChartLookup dialog(m_session, this);
    dialog.search(m_chart->text().trimmed());
    if (dialog.exec() == QDialog::Accepted && !dialog.chart().isEmpty())
        showChart(dialog.chart());
}

void TformQuickBalance::print()
{
    // Guards the case where print() is called directly, without the button, with nothing loaded or
    // only a message shown.
    if (m_balance.guarantor.isEmpty() || !m_balance.message.isEmpty())
        return;
    const QString key = Settings::dialogKey(Title);
    // The warning appears only while the setting reads true, which is the default. Any answer but
    // Ok stops the print.
    if (m_session.settings().readBool(key, WarningSetting, true)
        && m_session.boxes().confirm(PrintWarningId, Balances::QuickBalance::PrintWarning, Title,
                                     MessageBoxes::Buttons(MessageBoxes::Ok) | MessageBoxes::Cancel, MessageBoxes::Ok)
               != MessageBoxes::Ok)
        return;
    try {
        // What the guarantor's patients owe and no statement holds yet goes on statements first:
        // the run for one chart takes that chart's charges, so each patient of the list has one.
        bool refused = false;
        // Once a chart's creation returns 0, the lines after it are still walked but no longer
        // create anything.
        withCreationProgress(this, [&](BatchProgress& progress) {
            for (const Balances::QuickBalanceLine& line : m_balance.lines)
                if (!refused)
                    refused = ChartStatement::create(m_session, line.chart, progress) == 0;
        });
        if (refused)
            return;   // no right, the first-time question answered No, or a failure, with its message
        // Collects every open statement of the guarantor, those just made and any made earlier.
        const QList<std::int64_t> statements = StatementPrint::openStatementsOf(m_session.connection(), m_balance.guarantor);
        if (statements.isEmpty()) {
            m_session.boxes().inform(NoStatementsMessage, Title);
            return;
        }
        // Shown only: no billing date, batch or submission count changes.
        if (showDocument)
            showDocument(StatementPrint::document(m_session, statements, m_session.programDate()));
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
}

// Gives null when no sub-window is active, or when the active one holds something other than a
// transaction entry window.
TFormTransactionEntry* activeTransactionEntry(TMainForm& main)
{
    if (QMdiSubWindow* active = main.workspace()->activeSubWindow())
        return qobject_cast<TFormTransactionEntry*>(active->widget());
    return nullptr;
}

void registerBalanceWindows()
{
    WorkspaceWindows::add(QStringLiteral("QuickBalance"), [](WorkspaceContext& context) -> QWidget* {
        // Without a practice, no window opens.
        if (!context.session.hasPractice())
            return nullptr;
        // The chart of the active transaction entry window, when there is one.
        QString chart;
        if (auto* entry = activeTransactionEntry(context.main))
            chart = entry->chartEdit()->text().trimmed();
        auto* window = new TformQuickBalance(context.session, chart);
        TMainForm* main = &context.main;
        Session* session = &context.session;
        // Captures raw pointers to the main form and session, so both must outlive this window.
        window->showDocument = [main, session](Report::Document document) {
            auto* preview = new TformReportPreview(std::move(document), session->boxes(), session->settings());
            preview->setObjectName(QStringLiteral("TformQuickStatement"));
            main->addWindow(preview);
        };
        return window;
    });
    registerEstimatedBalancesWindow();
}

void registerEstimatedBalancesWindow()
{
    // Opened from transaction entry for its chart and case; several may be open side by side.
    WorkspaceWindows::add(QStringLiteral("EstimatedBalances"), [](WorkspaceContext& context) -> QWidget* {
        // Without a transaction entry window in front, the chart stays empty and the case 0.
        if (!context.session.hasPractice())
            return nullptr;
        QString chart;
        std::int64_t caseNumber = 0;
        if (auto* entry = activeTransactionEntry(context.main)) {
            chart = entry->logic().chart();
            caseNumber = entry->logic().caseNumber();
        }
        return new TformEstimatedBalances(context.session, chart, caseNumber);
    });
}
