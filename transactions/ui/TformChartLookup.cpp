#include "TformChartLookup.h"

#include "ListGrid.h"
#include "ListModel.h"
#include "MessageBoxes.h"
#include "Session.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TformChartLookup::TformChartLookup(Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_lookup(session.connection(), session.boxes())
{
    setObjectName(QStringLiteral("TformChartLookup"));
    setWindowTitle(QStringLiteral("Find Patient"));
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Last name, first name:"));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("edSearch"));
    label->setBuddy(m_search);
    row->addWidget(label);
    row->addWidget(m_search, 1);
    top->addLayout(row);
    m_model = new ListModel(m_lookup.cursor(), session.boxes(), this);
    m_grid = new ListGrid(m_model, session.boxes(), this);
    m_grid->setObjectName(QStringLiteral("grdPatients"));
    top->addWidget(m_grid, 1);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    top->addLayout(buttons);
    connect(m_search, &QLineEdit::textChanged, this, &TformChartLookup::search);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (!chart().isEmpty())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (!chart().isEmpty())
            accept();
    });
    // The arrow keys of the search field move in the list.
    m_search->installEventFilter(this);
    // The grid's columns as this workstation left them.
    m_grid->restoreLayout(session.settings());
    resize(560, 420);
    search(QString());
}

TformChartLookup::~TformChartLookup()
{
    m_grid->saveLayout(m_session.settings());
}

bool TformChartLookup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            QApplication::sendEvent(m_grid, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TformChartLookup::chart() const
{
    return m_grid->currentKey();
}

void TformChartLookup::search(const QString& text)
{
    // Searching from outside shows the text in the field, whose change searches.
    if (m_search->text() != text) {
        m_search->setText(text);
        return;
    }
    m_model->read([&] { m_lookup.search(text); });
    if (m_model->rowCount() > 0)
        m_grid->setCurrentRow(0);
}
