#pragma once

#include "Dashboard.h"

#include <QColor>
#include <QWidget>

class QGridLayout;
class QLabel;
class QTableWidget;
class Session;

// A bar chart drawn with QPainter: one group of bars per category, one bar per series. Values
// below zero are drawn by their size (payments and adjustments are negative amounts); the
// figures themselves stand in the table beside the chart.
class DashboardBarChart : public QWidget
{
    Q_OBJECT
public:
    struct Series {
        QString name;
        QColor colour;
        QList<double> values;   // one per category
    };

    explicit DashboardBarChart(QWidget* parent = nullptr);
    void setData(QStringList categories, QList<Series> series);
    QSize sizeHint() const override { return {420, 220}; }
    QSize minimumSizeHint() const override { return {160, 160}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_categories;
    QList<Series> m_series;
};

// "Administrative Dashboard": the practice's last twelve months of charges, payments and
// adjustments, its receivables by age (patient and insurance), its claims by status and its days
// in receivables, each chart with its figures beside it.
class TformDashboard : public QWidget
{
    Q_OBJECT
public:
    inline static const QString Title = QStringLiteral("Administrative Dashboard");

    explicit TformDashboard(Session& session, QWidget* parent = nullptr);

    // Reads the figures again, dated by the program date.
    void refresh();
    const Dashboard::Figures& figures() const { return m_figures; }
    // The figures table of a panel: "Months", "Patient", "Insurance", "Claims".
    QTableWidget* table(const QString& panel) const;
    QLabel* daysLabel() const { return m_days; }

private:
    QTableWidget* addPanel(QGridLayout* grid, int row, int column, int span, const QString& name, const QString& title,
                           DashboardBarChart*& chart);

    Session& m_session;
    Dashboard::Figures m_figures;
    DashboardBarChart* m_monthsChart = nullptr;
    DashboardBarChart* m_patientChart = nullptr;
    DashboardBarChart* m_insuranceChart = nullptr;
    DashboardBarChart* m_claimsChart = nullptr;
    QHash<QString, QTableWidget*> m_tables;
    QLabel* m_asOf = nullptr;
    QLabel* m_days = nullptr;
    QLabel* m_daysFormula = nullptr;
};

void registerDashboardWindow();
