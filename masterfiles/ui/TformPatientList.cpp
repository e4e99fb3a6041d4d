#include "PracticeOptions.h"
#include "TformPatientList.h"

#include "CaseEditor.h"
#include "DataError.h"
#include "Dates.h"
#include "EnterAsTab.h"
#include "MessageBoxes.h"
#include "PatientDeletion.h"
#include "ProgramOptions.h"
#include "PermissionItems.h"
#include "Session.h"
#include "Session.h"
#include "TcpQuery.h"
#include "TcpTable.h"
#include "TformCase.h"
#include "TformPatient.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString Patients = QStringLiteral("KVPAT");

struct SearchField {
    QString caption;
    QString index;
};
// The indexes of KVPAT a user searches by.
const QList<SearchField>& searchFields()
{
    static const QList<SearchField> fields{
        {QStringLiteral("Last Name, First Name"), QStringLiteral("IDXNAME")},
        {QStringLiteral("Chart Number"), QStringLiteral("PRIMARY")},
        {QStringLiteral("Social Security Number"), QStringLiteral("SSN")},
        {QStringLiteral("Patient ID #2"), QStringLiteral("IDXPATID")},
        {QStringLiteral("Assigned Provider"), QStringLiteral("ASSIGNED PROVIDER")},
    };
    return fields;
}

// Opens on Enter and double-click; Enter is the list's own, not a move to the next field.
class EnterFilter : public QObject
{
public:
    EnterFilter(QObject* parent, std::function<void()> action) : QObject(parent), m_action(std::move(action)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                m_action();
                return true;
            }
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

// ---- PatientPageModel

PatientPageModel::PatientPageModel(Connection& c, QObject* parent) : QAbstractTableModel(parent), m_c(c) {}

PatientPageModel::~PatientPageModel() = default;

const QStringList& PatientPageModel::shownColumns()
{
    static const QStringList columns{QStringLiteral("Chart Number"), QStringLiteral("Last Name"), QStringLiteral("First Name"),
                                     QStringLiteral("Middle Initial"), QStringLiteral("Date of Birth"), QStringLiteral("Phone 1"),
                                     QStringLiteral("Social Security Number"), QStringLiteral("Patient Type")};
    return columns;
}

void PatientPageModel::setIndex(const QString& tag, bool hideInactive)
{
    m_table = std::make_unique<TcpTable>(m_c);
    m_table->setTableName(Patients);
    m_table->setIndexName(tag);
    if (hideInactive) {
        m_table->setFilter(QStringLiteral("EMPTY(Inactive)"));
        m_table->setFiltered(true);
    }
    m_table->open();
}

void PatientPageModel::seek(const QString& typed)
{
    beginResetModel();
    m_rows.clear();
    m_end = true;
    if (m_table) {
        const QString text = typed.trimmed().toUpper();
        if (text.isEmpty()) {
            m_table->first();
        } else {
            // "Smith, Jo" searches the name index by both of its parts.
            QList<Value> key;
            const int parts = m_table->def().index(m_table->indexName())->parts().size();
            const QStringList pieces = parts > 1 ? text.split(u',') : QStringList{text};
            for (int i = 0; i < pieces.size() && i < parts; ++i)
                key << Value(pieces[i].trimmed());
            if (key.size() > 1 && key.last().toString().isEmpty())
                key.removeLast();
            m_table->findNearest(key);
        }
        m_end = !m_table->hasRecord() || m_table->eof();
        readPage();
    }
    endResetModel();
}

int PatientPageModel::readPage()
{
    int n = 0;
    while (!m_end && n < PageSize) {
        QStringList row;
        for (const QString& column : shownColumns()) {
            const Value v = m_table->value(column);
            row << (v.isDate() ? formatMdy(v.toDate()) : v.toString().trimmed());
        }
        m_rows << row;
        ++n;
        m_table->next();
        m_end = m_table->eof();
    }
    return n;
}

QString PatientPageModel::chart(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row].value(0) : QString(); }

int PatientPageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

int PatientPageModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(shownColumns().size()); }

QVariant PatientPageModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return m_rows.value(index.row()).value(index.column());
}

QVariant PatientPageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const QStringList captions{QStringLiteral("Chart"), QStringLiteral("Last Name"), QStringLiteral("First Name"),
                                      QStringLiteral("MI"), QStringLiteral("Birth Date"), QStringLiteral("Home Phone"),
                                      QStringLiteral("Social Security"), QStringLiteral("Type")};
    return captions.value(section);
}

bool PatientPageModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && !m_end; }

void PatientPageModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || m_end)
        return;
    // Read ahead into a scratch list first: the view must hear of the rows before they exist.
    const int first = int(m_rows.size());
    QList<QStringList> before = m_rows;
    const int n = readPage();
    if (n == 0)
        return;
    QList<QStringList> added = m_rows.mid(first);
    m_rows = before;
    beginInsertRows({}, first, first + n - 1);
    m_rows << added;
    endInsertRows();
}

// ---- TformPatientList

TformPatientList::TformPatientList(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("TformPatientList"));
    setWindowTitle(QStringLiteral("Patients/Guarantors and Cases"));

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("Search &for:"), this);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    auto* byLabel = new QLabel(QStringLiteral("Field:"), this);
    m_searchBy = new QComboBox(this);
    m_searchBy->setObjectName(QStringLiteral("cmbSearchBy"));
    for (const SearchField& f : searchFields())
        m_searchBy->addItem(f.caption, f.index);
    byLabel->setBuddy(m_searchBy);
    top->addWidget(searchLabel);
    top->addWidget(m_search, 1);
    top->addWidget(byLabel);
    top->addWidget(m_searchBy);
    outer->addLayout(top);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splPatientCases"));
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("Patients / Guarantors"), left));
    m_patients = new QTableView(left);
    m_patients->setObjectName(QStringLiteral("grdPatients"));
    m_model = new PatientPageModel(session.connection(), this);
    m_patients->setModel(m_model);
    m_patients->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_patients->setSelectionMode(QAbstractItemView::SingleSelection);
    m_patients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_patients->verticalHeader()->hide();
    m_patients->verticalHeader()->setDefaultSectionSize(22);
    m_patients->horizontalHeader()->setStretchLastSection(true);
    leftLayout->addWidget(m_patients);
    auto* patientButtons = new QHBoxLayout;
    for (const auto& [name, caption, slot] :
         std::initializer_list<std::tuple<const char*, const char*, void (TformPatientList::*)()>>{
             {"btnEditPatient", "&Edit Patient", &TformPatientList::editPatient},
             {"btnNewPatient", "&New Patient", &TformPatientList::newPatient},
             {"btnDeletePatient", "&Delete Patient", &TformPatientList::deletePatient}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), left);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        patientButtons->addWidget(b);
        if (QByteArray(name) != "btnNewPatient")
            m_patientButtons << b;
    }
    patientButtons->addStretch();
    leftLayout->addLayout(patientButtons);

    auto* right = new QWidget(splitter);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(new QLabel(QStringLiteral("Cases"), right));
    m_cases = new QTableWidget(0, 4, right);
    m_cases->setObjectName(QStringLiteral("grdCases"));
    m_cases->setHorizontalHeaderLabels({QStringLiteral("Case"), QStringLiteral("Description"), QStringLiteral("Guarantor"),
                                        QStringLiteral("Primary Carrier")});
    m_cases->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_cases->setSelectionMode(QAbstractItemView::SingleSelection);
    m_cases->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_cases->verticalHeader()->hide();
    m_cases->verticalHeader()->setDefaultSectionSize(22);
    m_cases->horizontalHeader()->setStretchLastSection(true);
    m_cases->setColumnWidth(0, 50);
    m_cases->setColumnWidth(1, 170);
    rightLayout->addWidget(m_cases);
    auto* caseButtons = new QHBoxLayout;
    for (const auto& [name, caption, slot] :
         std::initializer_list<std::tuple<const char*, const char*, void (TformPatientList::*)()>>{
             {"btnEditCase", "Edit &Case", &TformPatientList::editCase},
             {"btnNewCase", "Ne&w Case", &TformPatientList::newCase},
             {"btnCopyCase", "C&opy Case", &TformPatientList::copyCase},
             {"btnDeleteCase", "De&lete Case", &TformPatientList::deleteCase}}) {
        auto* b = new QPushButton(QString::fromUtf8(caption), right);
        b->setObjectName(QString::fromUtf8(name));
        connect(b, &QPushButton::clicked, this, slot);
        caseButtons->addWidget(b);
        m_caseButtons << b;
    }
    caseButtons->addStretch();
    rightLayout->addLayout(caseButtons);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({600, 400});
    outer->addWidget(splitter, 1);

    connect(m_search, &QLineEdit::textEdited, this, &TformPatientList::search);
    connect(m_searchBy, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_patients->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { loadCases(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->rowCount() > 0)
            m_patients->selectRow(0);
        loadCases();
    });
    connect(m_patients, &QTableView::doubleClicked, this, &TformPatientList::editPatient);
    connect(m_cases, &QTableWidget::cellDoubleClicked, this, &TformPatientList::editCase);
    m_patients->installEventFilter(new EnterFilter(this, [this] { editPatient(); }));
    m_cases->installEventFilter(new EnterFilter(this, [this] { editCase(); }));
    // Enter in the search field goes to the list rather than to the next field.
    m_search->installEventFilter(new EnterFilter(this, [this] { m_patients->setFocus(); }));

    resize(980, 520);
    refresh();
}

TformPatientList::~TformPatientList() = default;

QString TformPatientList::searchIndex() const { return m_searchBy->currentData().toString(); }

void TformPatientList::refresh()
{
    const QString keep = currentChart();
    try {
        m_model->setIndex(searchIndex(), m_session.options().flag(QStringLiteral("Hide_Inactive")));
        m_model->seek(m_search->text());
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    m_patients->resizeColumnsToContents();
    if (!keep.isEmpty() && m_search->text().isEmpty() && searchIndex() == u"PRIMARY")
        selectChart(keep);
}

void TformPatientList::search(const QString& text)
{
    try {
        m_model->seek(text);
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
}

QString TformPatientList::currentChart() const
{
    const QModelIndex i = m_patients->currentIndex();
    return i.isValid() ? m_model->chart(i.row()) : QString();
}

qint64 TformPatientList::currentCase() const
{
    const int row = m_cases->currentRow();
    if (row < 0 || !m_cases->item(row, 0))
        return 0;
    return m_cases->item(row, 0)->text().toLongLong();
}

bool TformPatientList::selectChart(const QString& chart)
{
    // By chart number the nearest seek lands on it; by another field it may lie pages away.
    if (searchIndex() != u"PRIMARY")
        m_searchBy->setCurrentIndex(1);
    m_search->setText(chart);
    search(chart);
    for (int r = 0; r < m_model->rowCount(); ++r)
        if (m_model->chart(r).compare(chart, Qt::CaseInsensitive) == 0) {
            m_patients->selectRow(r);
            loadCases();
            return true;
        }
    return false;
}

void TformPatientList::loadCases()
{
    m_cases->setRowCount(0);
    const QString chart = currentChart();
    if (!chart.isEmpty()) {
        try {
            TcpQuery q(m_session.connection());
            q.setSql(QStringLiteral("SELECT [Case Number], [Description], [Guarantor], [Insurance Carrier #1], [Case Closed] FROM KVCAS "
                                    "WHERE UPPER([Chart Number]) = ? ORDER BY [Case Number]"));
            q.setParams({Value(chart.toUpper())});
            const bool hideClosed = m_session.options().flag(QStringLiteral("Hide_Inactive"));
            for (q.open(); !q.eof(); q.next()) {
                if (hideClosed && q.value(4).toBool())
                    continue;
                const int row = m_cases->rowCount();
                m_cases->insertRow(row);
                for (int c = 0; c < 4; ++c)
                    m_cases->setItem(row, c, new QTableWidgetItem(q.value(c).toString().trimmed()));
            }
        } catch (const DataError& e) {
            m_session.boxes().error(e.text());
        }
    }
    if (m_cases->rowCount() > 0)
        m_cases->selectRow(0);
    updateButtons();
}

void TformPatientList::updateButtons()
{
    const bool patient = !currentChart().isEmpty();
    for (QPushButton* b : m_patientButtons)
        b->setEnabled(patient);
    for (QPushButton* b : m_caseButtons)
        b->setEnabled(patient && (b->objectName() == u"btnNewCase" || currentCase() > 0));
}

void TformPatientList::newPatient()
{
    TformPatient window(m_session, this);
    if (!window.openNew())
        return;
    window.exec();
    if (!window.savedChart().isEmpty()) {
        refresh();
        selectChart(window.savedChart());
    }
}

void TformPatientList::editPatient()
{
    const QString chart = currentChart();
    if (chart.isEmpty())
        return;
    TformPatient window(m_session, this);
    if (!window.openChart(chart))
        return;
    window.exec();
    if (!window.savedChart().isEmpty())
        search(m_search->text());
}

void TformPatientList::deletePatient()
{
    if (PatientDeletion::deletePatient(m_session, currentChart()))
        search(m_search->text());
}

void TformPatientList::newCase()
{
    const QString chart = currentChart();
    if (chart.isEmpty())
        return;
    TformCase window(m_session, this);
    if (!window.openNew(chart))
        return;
    window.exec();
    loadCases();
}

void TformPatientList::editCase()
{
    const qint64 caseNumber = currentCase();
    if (caseNumber <= 0)
        return;
    TformCase window(m_session, this);
    if (!window.openCase(caseNumber))
        return;
    window.exec();
    loadCases();
}

void TformPatientList::copyCase()
{
    const qint64 caseNumber = currentCase();
    if (caseNumber <= 0)
        return;
    TformCase window(m_session, this);
    if (!window.openCase(caseNumber) || !window.copyCase())
        return;
    window.exec();
    loadCases();
}

void TformPatientList::deleteCase()
{
    const qint64 caseNumber = currentCase();
    if (caseNumber <= 0)
        return;
    CaseEditor editor(m_session);
    if (editor.open(caseNumber) && editor.deleteCase())
        loadCases();
}
