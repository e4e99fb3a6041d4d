/*
 * Shows the administrative dashboard: a hand-painted bar chart widget, and a window with four
 * chart-and-table panels plus a box for days in receivables. refresh() reads one
 * Dashboard::Figures snapshot into m_figures and pushes it into each panel, through setData() on
 * the chart and fill() on the table. Tables are found by panel name in m_tables, which addPanel()
 * fills, so the panels must exist before the first refresh(). A DataError leaves whatever was
 * shown before.
 */
#include "TformDashboard.h"

#include "DataError.h"
#include "Dates.h"
#include "Formats.h"
#include "MessageBoxes.h"
#include "Session.h"
#include "ShellSession.h"
#include "WorkspaceWindows.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QColor ChargeColour(0x3b, 0x6e, 0xa8);
const QColor PaymentColour(0x4e, 0x9a, 0x4e);
const QColor AdjustmentColour(0xc8, 0x8a, 0x2e);
const QColor InsuranceColour(0x7a, 0x5c, 0xa8);
const QColor ClaimColour(0x5c, 0x7c, 0x8a);

// Two decimals with thousands separators: 1234.5 shows as 1,234.50 in every table.
QString money(Currency amount) { return formatNumber(u"#,##0.00", amount); }

// A round step for the value axis: 1, 2 or 5 times a power of ten, about four steps to the top.
double niceStep(double top)
{
    // Zero data still gets a step of 1, so the caller never divides by a zero step.
    if (top <= 0)
        return 1;
    // Worked example: top 1800 gives raw 450 and power 100. The multipliers 1 and 2 (100, 200)
    // fall short, and 5 gives 500. The axis then reaches 2000 in four steps.
    const double raw = top / 4.0;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

// Shortens thousands and millions to three significant digits, so 1500 shows as 1.5K and 2500000
// as 2.5M. Smaller values keep up to four digits.
QString axisText(double value)
{
    if (value >= 1000000)
        return QString::number(value / 1000000, 'g', 3) + u'M';
    if (value >= 1000)
        return QString::number(value / 1000, 'g', 3) + u'K';
    return QString::number(value, 'g', 4);
}

} // namespace

// Expanding both ways, so the chart takes whatever room the table beside it leaves.
DashboardBarChart::DashboardBarChart(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// Each Series is expected to hold one value per category. A missing value reads as 0 through
// value(g) in paintEvent. update() only schedules the repaint.
void DashboardBarChart::setData(QStringList categories, QList<Series> series)
{
    m_categories = std::move(categories);
    m_series = std::move(series);
    update();
}

void DashboardBarChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect(), palette().base());
    const QFontMetrics fm = fontMetrics();
    // A credit (unapplied money) goes below the zero line.
    double top = 0;
    double low = 0;
    // top ends as the highest value and low as the size of the most negative one; both are at
    // least 0.
    for (const Series& s : m_series)
        for (double v : s.values) {
            top = std::max(top, v);
            low = std::max(low, -v);
        }
    // One step size serves both sides of zero, and it is taken from the larger side.
    const double step = niceStep(std::max(top, low));
    // Worked example: values 1800 and -300 give step 500, axisTop 2000, axisLow 500 and range
    // 2500. With only credits the top stays at 0. With no data the axis shows four steps of 1, so
    // range is never zero.
    const double axisTop = top > 0 ? std::ceil(top / step) * step : (low > 0 ? 0 : step * 4);
    const double axisLow = low > 0 ? std::ceil(low / step) * step : 0;
    const double range = axisTop + axisLow;

    // The legend row takes space only when there is more than one series.
    const int legendHeight = m_series.size() > 1 ? fm.height() + 4 : 0;
    // The label column is sized to the sample label "000.0K" plus an 8-pixel gap.
    const int left = fm.horizontalAdvance(QStringLiteral("000.0K")) + 8;
    // The plot keeps at least 10 by 10 pixels and leaves two text lines below it for the wrapped
    // captions.
    const QRect plot(left, 6 + legendHeight, std::max(10, width() - left - 8), std::max(10, height() - 12 - legendHeight - fm.height() * 2));

    // The value axis with its grid lines.
    p.setPen(palette().color(QPalette::Mid));
    // Maps a value to a pixel row: axisTop lands on plot.top() and -axisLow on the bottom. With
    // range 2500 on a 250-pixel plot, the value 1000 sits 100 pixels below the top.
    const auto yOf = [&](double v) { return plot.top() + int(plot.height() * (axisTop - v) / range); };
    // lround keeps a quotient such as 4.9999 from floating point at 5 lines; int() alone would cut
    // it to 4.
    const int lines = int(std::lround(range / step));
    for (int i = 0; i <= lines; ++i) {
        // Lines start at -axisLow, a whole number of steps, so zero always falls on a grid line.
        const double v = i * step - axisLow;
        const int y = yOf(v);
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(palette().color(QPalette::Text));
        p.drawText(QRect(0, y - fm.height() / 2, left - 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter, axisText(v));
        p.setPen(palette().color(QPalette::Mid));
    }

    // The bars, each category's series side by side.
    const int groups = std::max<int>(1, int(m_categories.size()));
    const double groupWidth = double(plot.width()) / groups;
    // At least one group and one series, so an empty chart divides by nothing smaller than 1.
    const int seriesCount = std::max<int>(1, int(m_series.size()));
    // Bars share three quarters of a group, leaving an eighth on each side (see x0), and are never
    // thinner than 2 pixels. Example: a 100-pixel group with 3 series gives 25-pixel bars.
    const double barWidth = std::max(2.0, groupWidth * 0.75 / seriesCount);
    int widest = 0;
    for (const QString& caption : m_categories)
        widest = std::max(widest, fm.horizontalAdvance(caption));
    const int every = widest + 6 > groupWidth ? 2 : 1;
    for (int g = 0; g < m_categories.size(); ++g) {
        const double x0 = plot.left() + g * groupWidth + groupWidth * 0.125;
        for (int s = 0; s < m_series.size(); ++s) {
            // value(g) answers 0 past the end of a short series, which draws a zero-height bar.
            const double v = m_series[s].values.value(g);
            const int zero = yOf(0);
            const int end = yOf(v);
            // The rectangle starts at the higher of the two rows, so positive bars rise from zero
            // and negative ones hang below it. barWidth - 1 leaves a pixel between neighbouring
            // bars.
            p.fillRect(QRectF(x0 + s * barWidth, std::min(zero, end), barWidth - 1, std::abs(end - zero)), m_series[s].colour);
        }
        // Category captions; every other one when the widest would run into its neighbours.
        if (g % every == 0) {
            p.setPen(palette().color(QPalette::Text));
            // The caption box is two groups wide and centred on its own group, and two lines tall,
            // so a long caption wraps onto a second line.
            p.drawText(QRectF(plot.left() + g * groupWidth - groupWidth / 2, plot.bottom() + 2, groupWidth * 2, fm.height() * 2),
                       Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_categories[g]);
        }
    }
    p.setPen(palette().color(QPalette::Text));
    // Drawn after the bars, in the text colour, so the zero line shows over them.
    p.drawLine(plot.left(), yOf(0), plot.right(), yOf(0));

    // The legend above the plot.
    int x = plot.left();
    // Each legend entry is a swatch 4 pixels short of a text line, then the name, then a 12-pixel
    // gap.
    if (m_series.size() > 1)
        for (const Series& s : m_series) {
            p.fillRect(QRect(x, 4, fm.height() - 4, fm.height() - 4), s.colour);
            x += fm.height();
            p.drawText(QPoint(x, 2 + fm.ascent()), s.name);
            x += fm.horizontalAdvance(s.name) + 12;
        }
}

// Builds the panels, puts the days box in row 0 across all three columns, and refreshes once so
// the window opens with figures. Each panel takes two grid rows, so the months panel fills rows
// 1–2 and the others fill rows 3–4.
TformDashboard::TformDashboard(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("TformDashboard"));
    setWindowTitle(Title);

    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    // The months across the top; the two agings and the claims side by side under them, so the
    // whole board fits a laptop's workspace without scrolling.
    addPanel(grid, 1, 0, 3, QStringLiteral("Months"), QStringLiteral("Charges, Payments and Adjustments by Month"), m_monthsChart);
    addPanel(grid, 3, 0, 1, QStringLiteral("Patient"), QStringLiteral("Accounts Receivable by Age (Patient Aging)"), m_patientChart);
    addPanel(grid, 3, 1, 1, QStringLiteral("Insurance"), QStringLiteral("Accounts Receivable by Age (Insurance Aging)"),
             m_insuranceChart);
    addPanel(grid, 3, 2, 1, QStringLiteral("Claims"), QStringLiteral("Claims by Status"), m_claimsChart);

    auto* daysBox = new QFrame;
    daysBox->setFrameShape(QFrame::StyledPanel);
    auto* daysLayout = new QHBoxLayout(daysBox);
    auto* daysCaption = new QLabel(QStringLiteral("<b>Days in Accounts Receivable</b>"));
    m_days = new QLabel;
    m_days->setObjectName(QStringLiteral("lblDays"));
    QFont big = m_days->font();
    // The days figure is 1.8 times the label's font and bold.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    m_days->setFont(big);
    m_daysFormula = new QLabel;
    m_daysFormula->setWordWrap(true);
    daysLayout->addWidget(daysCaption);
    daysLayout->addWidget(m_days);
    daysLayout->addWidget(m_daysFormula, 1);
    grid->addWidget(daysBox, 0, 0, 1, 3);

    // The grid sits in a resizable scroll area, so a small window scrolls rather than squeezing
    // the panels below their minimum height.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);

    m_asOf = new QLabel;
    auto* refreshButton = new QPushButton(QStringLiteral("&Refresh"));
    auto* closeButton = new QPushButton(QStringLiteral("&Close"));
    // Neither button becomes a default button that Enter presses.
    for (auto* b : {refreshButton, closeButton})
        b->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_asOf);
    bottom->addStretch(1);
    bottom->addWidget(refreshButton);
    bottom->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(bottom);
    connect(refreshButton, &QPushButton::clicked, this, &TformDashboard::refresh);
    // With a parent widget, the parent is closed so any hosting frame goes too; otherwise the
    // widget closes itself.
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (parentWidget())
            parentWidget()->close();
        else
            close();
    });
    refresh();
}

// Adds a panel: a bold caption in the given row, and below it the chart beside its table, both
// spanning span columns. The title is HTML-escaped because the label renders rich text. The new
// chart is written through the reference into the caller's member. The table is stored under name,
// the key that refresh() and table() use.
QTableWidget* TformDashboard::addPanel(QGridLayout* grid, int row, int column, int span, const QString& name,
                                       const QString& title, DashboardBarChart*& chart)
{
    auto* caption = new QLabel(QStringLiteral("<b>%1</b>").arg(title.toHtmlEscaped()));
    chart = new DashboardBarChart;
    chart->setObjectName(QStringLiteral("chart") + name);
    auto* table = new QTableWidget;
    table->setObjectName(QStringLiteral("grd") + name);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // The Maximum horizontal policy, together with the minimum that fill() sets, keeps the table
    // at its contents' width, so the chart takes any width change.
    table->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    grid->addWidget(caption, row, column, 1, span);
    auto* holder = new QWidget;
    auto* pair = new QHBoxLayout(holder);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(chart, 1);
    pair->addWidget(table);
    // Below 200 pixels the scroll area takes over instead of shrinking the panel.
    holder->setMinimumHeight(200);
    grid->addWidget(holder, row + 1, column, 1, span);
    m_tables.insert(name, table);
    return table;
}

// nullptr for a panel name that addPanel() was not given.
QTableWidget* TformDashboard::table(const QString& panel) const { return m_tables.value(panel); }

namespace {

// Rebuilds a table on each refresh: clear() drops items and headers, then the size comes from the
// titles and rows. Column 0 holds captions; every later column holds a figure and is
// right-aligned. A row shorter than the titles leaves empty cells.
void fill(QTableWidget* table, const QStringList& titles, const QList<QStringList>& rows)
{
    table->clear();
    table->setColumnCount(int(titles.size()));
    table->setRowCount(int(rows.size()));
    table->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r][c]);
            if (c > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    table->resizeColumnsToContents();
    // The figures are never cut: the chart beside the table gives way instead.
    int width = 2 * table->frameWidth();
    // The minimum width is the sum of the column widths plus the frame on both sides.
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->columnWidth(c);
    table->setMinimumWidth(width);
}

} // namespace

void TformDashboard::refresh()
{
    try {
        // The figures are replaced only when compute succeeds; after a DataError the panels keep
        // their previous contents.
        m_figures = Dashboard::compute(m_session);
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
        return;
    }
    const Dashboard::Figures& f = m_figures;
    m_asOf->setText(QStringLiteral("As of ") + formatMmDdYyyy(f.asOf));

    QStringList months;
    DashboardBarChart::Series charges{QStringLiteral("Charges"), ChargeColour, {}};
    DashboardBarChart::Series payments{QStringLiteral("Payments"), PaymentColour, {}};
    DashboardBarChart::Series adjustments{QStringLiteral("Adjustments"), AdjustmentColour, {}};
    QList<QStringList> monthRows;
    Currency totalCharges, totalPayments, totalAdjustments;
    for (const Dashboard::Month& m : f.months) {
        // The chart uses short month names, while the table rows use the month's own caption.
        months << m.first.toString(QStringLiteral("MMM"));
        charges.values << m.charges.toDouble();
        // Money received and taken off, as amounts: the bars stand beside the charges.
        payments.values << std::abs(m.payments.toDouble());
        adjustments.values << std::abs(m.adjustments.toDouble());
        // The table keeps payments and adjustments with their stored signs, unlike the chart bars.
        monthRows << QStringList{m.caption(), money(m.charges), money(m.payments), money(m.adjustments)};
        totalCharges += m.charges;
        totalPayments += m.payments;
        totalAdjustments += m.adjustments;
    }
    // Only the table gets a Total row; the chart shows the months alone.
    monthRows << QStringList{QStringLiteral("Total"), money(totalCharges), money(totalPayments), money(totalAdjustments)};
    m_monthsChart->setData(months, {charges, payments, adjustments});
    fill(m_tables.value(QStringLiteral("Months")),
         {QStringLiteral("Month"), QStringLiteral("Charges"), QStringLiteral("Payments"), QStringLiteral("Adjustments")}, monthRows);

    // Fills one aging panel. It uses one series with a bar per age bucket, and an Age/Amount table
    // ending in Total. A given unapplied amount becomes an extra "Unapplied" category and is
    // counted into the total; the insurance panel passes none. name is both the series name and
    // the table key.
    const auto agingPanel = [this](const QString& name, DashboardBarChart* chart, const Dashboard::Aging& aging, QColor colour,
                                   const std::optional<Currency>& unapplied) {
        DashboardBarChart::Series series{name, colour, {}};
        QList<QStringList> rows;
        QStringList categories = aging.captions;
        for (int i = 0; i < aging.amounts.size(); ++i) {
            series.values << aging.amounts[i].toDouble();
            rows << QStringList{aging.captions.value(i), money(aging.amounts[i])};
        }
        Currency total = aging.total();
        if (unapplied) {
            categories << QStringLiteral("Unapplied");
            // The unapplied amount keeps its sign here, unlike payments in the months chart, so a
            // credit draws below zero.
            series.values << unapplied->toDouble();
            rows << QStringList{QStringLiteral("Unapplied"), money(*unapplied)};
            total += *unapplied;
        }
        rows << QStringList{QStringLiteral("Total"), money(total)};
        chart->setData(categories, {series});
        fill(m_tables.value(name), {QStringLiteral("Age"), QStringLiteral("Amount")}, rows);
    };
    agingPanel(QStringLiteral("Patient"), m_patientChart, f.patientAging, ChargeColour, f.patientUnapplied);
    agingPanel(QStringLiteral("Insurance"), m_insuranceChart, f.insuranceAging, InsuranceColour, std::nullopt);

    DashboardBarChart::Series claims{QStringLiteral("Claims"), ClaimColour, {}};
    QStringList statuses;
    QList<QStringList> claimRows;
    // Claim counts are whole numbers, so they are shown with QString::number rather than money().
    int claimTotal = 0;
    for (const Dashboard::StatusCount& s : f.claims) {
        statuses << s.status;
        claims.values << s.count;
        claimRows << QStringList{s.status, QString::number(s.count)};
        claimTotal += s.count;
    }
    claimRows << QStringList{QStringLiteral("Total"), QString::number(claimTotal)};
    m_claimsChart->setData(statuses, {claims});
    fill(m_tables.value(QStringLiteral("Claims")), {QStringLiteral("Status"), QStringLiteral("Claims")}, claimRows);

    m_days->setText(Dashboard::daysText(f.daysInReceivables));
    // The daily average is worked out only for display. A charges90 of $9,000.00 reads "$9,000.00
    // / 90 = $100.00".
    m_daysFormula->setText(QStringLiteral("Accounts receivable %1 divided by the average daily charges of the last 90 days "
                                          "(%2 / 90 = %3).")
                               .arg(money(f.receivables), money(f.charges90),
                                    money(Currency::fromRaw(f.charges90.raw() / 90))));
}

// Without an open practice no window opens. Each command builds a new 900 by 700 dashboard, which
// reads its figures in its constructor.
void registerDashboardWindow()
{
    WorkspaceWindows::add(QStringLiteral("AdministrativeDashboard"), [](WorkspaceContext& context) -> QWidget* {
        if (!context.session.hasPractice())
            return nullptr;
        auto* window = new TformDashboard(context.session);
        window->resize(900, 700);
        return window;
    });
}
