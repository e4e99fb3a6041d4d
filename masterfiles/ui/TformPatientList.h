#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <memory>

class Connection;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class Session;
class TcpTable;

// The patients of the list, a page at a time: positioned by a nearest seek on the chosen index and
// read onwards as the view scrolls, so a practice of any size costs one page per search.
class PatientPageModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit PatientPageModel(Connection& c, QObject* parent = nullptr);
    ~PatientPageModel() override;

    // The index to search by ("IDXNAME", "PRIMARY", ...), and whether inactive patients are left out.
    void setIndex(const QString& tag, bool hideInactive);
    // Positions at the first patient whose key is at or after the typed text and reads one page.
    void seek(const QString& typed);
    QString chart(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int PageSize = 100;
    static const QStringList& shownColumns();

private:
    int readPage();

    Connection& m_c;
    std::unique_ptr<TcpTable> m_table;
    QList<QStringList> m_rows;
    bool m_end = true;
};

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

    PatientPageModel* model() const { return m_model; }
    QTableWidget* cases() const { return m_cases; }

private:
    void loadCases();
    void updateButtons();
    QString searchIndex() const;

    Session& m_session;
    QLineEdit* m_search = nullptr;
    QComboBox* m_searchBy = nullptr;
    QTableView* m_patients = nullptr;
    PatientPageModel* m_model = nullptr;
    QTableWidget* m_cases = nullptr;
    QList<QPushButton*> m_caseButtons;
    QList<QPushButton*> m_patientButtons;
};
