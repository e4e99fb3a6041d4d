#pragma once

#include <QDialog>

class Connection;
class QLineEdit;
class QPushButton;
class QTableWidget;

// Finding a chart by the patient's name: the patients whose last name starts with what is typed,
// read a page at a time so a practice of any size answers at once.
class TformChartLookup : public QDialog
{
    Q_OBJECT
public:
    static constexpr int PageSize = 50;

    TformChartLookup(Connection& c, QWidget* parent = nullptr);

    QLineEdit* searchEdit() const { return m_search; }
    QTableWidget* list() const { return m_list; }
    // The chart of the highlighted patient.
    QString chart() const;
    // Reads the first page for `text` (last name, or "last, first").
    void search(const QString& text);
    // Adds the next page.
    void more();

private:
    Connection& m_c;
    QLineEdit* m_search = nullptr;
    QTableWidget* m_list = nullptr;
    QPushButton* m_more = nullptr;
    QString m_last, m_first;
    int m_loaded = 0;
};
