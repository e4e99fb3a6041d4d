#pragma once

#include "PatientList.h"

#include <QWidget>

class ListGrid;
class ListModel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class Session;

// "Patients/Guarantors and Cases": the patients found by name, chart number or another indexed
// field, with the cases of the one selected beside them, and the commands of both.
class TformPatientList : public QWidget
{
    Q_OBJECT
public:
    explicit TformPatientList(Session& session, QWidget* parent = nullptr);
    ~TformPatientList() override;

    // Searches as the user types.
    void search(const QString& text);
    QString currentChart() const;
    qint64 currentCase() const;
    bool selectChart(const QString& chart);
    void refresh();

    void newPatient();
    void editPatient();
    void deletePatient();
    void newCase();
    void editCase();
    void copyCase();
    void deleteCase();

    // Room for a page of patients and their cases when the workspace first shows the window.
    QSize sizeHint() const override { return QSize(1000, 540); }

    ListModel* model() const { return m_model; }
    ListGrid* grid() const { return m_patients; }
    PatientList& logic() { return m_list; }
    QTableWidget* cases() const { return m_cases; }

private:
    void loadCases(bool force = false);
    void updateButtons();
    QString searchIndex() const;

    Session& m_session;
    PatientList m_list;
    QString m_casesChart;
    QLineEdit* m_search = nullptr;
    QComboBox* m_searchBy = nullptr;
    ListGrid* m_patients = nullptr;
    ListModel* m_model = nullptr;
    QTableWidget* m_cases = nullptr;
    QList<QPushButton*> m_caseButtons;
    QList<QPushButton*> m_patientButtons;
};
