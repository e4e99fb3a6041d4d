#pragma once

#include "PatientList.h"

#include <QDialog>

class ListGrid;
class ListModel;
class QLineEdit;
class Session;

// Finding a chart by the patient's name: the patients whose last name starts with what is typed
// (and, after a comma, whose first name does), read a page at a time as the list scrolls, so a
// practice of any size answers at once.
class TformChartLookup : public QDialog
{
    Q_OBJECT
public:
    explicit TformChartLookup(Session& session, QWidget* parent = nullptr);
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
    Session& m_session;
    ChartLookup m_lookup;
    QLineEdit* m_search = nullptr;
    ListModel* m_model = nullptr;
    ListGrid* m_grid = nullptr;
};
