#pragma once

#include "PatientList.h"

#include <QDialog>

class Connection;
class ListGrid;
class ListModel;
class MessageBoxes;
class QLineEdit;
class Settings;

// Finding a chart by the patient's name: the patients whose last name starts with what is typed
// (and, after a comma, whose first name does), read a page at a time as the list scrolls, so a
// practice of any size answers at once.
class TformChartLookup : public QDialog
{
    Q_OBJECT
public:
    // With settings, the grid's columns are kept for the next time.
    TformChartLookup(Connection& c, MessageBoxes& boxes, Settings* settings = nullptr, QWidget* parent = nullptr);
    ~TformChartLookup() override;

    QLineEdit* searchEdit() const { return m_search; }
    ListGrid* list() const { return m_grid; }
    // The chart of the highlighted patient.
    QString chart() const;
    // Reads the first page for `text` (last name, or "last, first").
    void search(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ChartLookup m_lookup;
    MessageBoxes& m_boxes;
    Settings* m_settings;
    QLineEdit* m_search = nullptr;
    ListModel* m_model = nullptr;
    ListGrid* m_grid = nullptr;
};
