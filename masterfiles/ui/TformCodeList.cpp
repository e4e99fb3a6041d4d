#include "PracticeOptions.h"
#include "TformCodeList.h"

#include "DataError.h"
#include "MessageBoxes.h"
#include "ProgramOptions.h"
#include "Settings.h"
#include "Session.h"
#include "TformCode.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

CodeListModel::CodeListModel(Connection& c, const CodeTable& table, QObject* parent)
    : QAbstractTableModel(parent), m_table(table), m_cursor(c, table)
{
}

void CodeListModel::setSearchIndex(const QString& index)
{
    m_cursor.setSearchIndex(index);
}

void CodeListModel::setHideInactive(bool hide)
{
    m_cursor.setHideInactive(hide);
}

void CodeListModel::seek(const QString& text)
{
    beginResetModel();
    m_failed = false;
    try {
        m_cursor.seek(text);
        m_rows = m_cursor.fetch(PageSize);
        const QList<RowData> before = m_cursor.fetchBefore(BackPageSize);
        m_found = int(before.size());
        m_rows = before + m_rows;
    } catch (const DataError&) {
        m_rows.clear();
        m_found = 0;
        m_failed = true;
        endResetModel();
        throw;
    }
    endResetModel();
}

int CodeListModel::fetchBefore()
{
    QList<RowData> before;
    try {
        before = m_cursor.fetchBefore(BackPageSize);
    } catch (const DataError& e) {
        m_failed = true;
        if (onError)
            onError(e.text());
        return 0;
    }
    if (before.isEmpty())
        return 0;
    beginInsertRows({}, 0, int(before.size() - 1));
    m_rows = before + m_rows;
    m_found += int(before.size());
    endInsertRows();
    return int(before.size());
}

QString CodeListModel::codeAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows[row].text(m_table.keyField).trimmed();
}

int CodeListModel::rowOf(const QString& code) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (codeAt(i).compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CodeListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CodeListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.columns.size());
}

QVariant CodeListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const RowData& r = m_rows[index.row()];
    const CodeListColumn& col = m_table.columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        if (col.money) {
            if (r.value(col.field).isEmpty())
                return QString();
            return QLocale::c().toString(r.money(col.field).toDouble(), 'f', 2);
        }
        return r.text(col.field).trimmed();
    case Qt::TextAlignmentRole:
        return col.money ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        if (r.flag(QStringLiteral("Inactive")))
            return QColor(Qt::gray);
        return {};
    case Qt::ToolTipRole:
        if (r.flag(QStringLiteral("Inactive")))
            return QStringLiteral("Inactive");
        return {};
    default:
        return {};
    }
}

QVariant CodeListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_table.columns.size())
        return m_table.columns[section].header;
    return {};
}

bool CodeListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_failed && !m_cursor.atEnd();
}

void CodeListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid())
        return;
    QList<RowData> more;
    try {
        more = m_cursor.fetch(PageSize);
    } catch (const DataError& e) {
        m_failed = true;
        if (onError)
            onError(e.text());
        return;
    }
    if (more.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + more.size() - 1));
    m_rows.append(more);
    endInsertRows();
}

// ---------------------------------------------------------------------------------------------

namespace {

const QString DefaultsKey = QStringLiteral("Defaults\\Code Lists");

QString objectPart(const QString& table)
{
    return table.left(1).toUpper() + table.mid(1).toLower();
}

} // namespace

// Keys of the search box and the grid.
class TformCodeList::GridKeys final : public QObject
{
public:
    explicit GridKeys(TformCodeList* list) : QObject(list), m_list(list) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Up || key == Qt::Key_PageUp) && m_list->m_grid->currentIndex().row() <= 0)
            m_list->fetchBefore();
        if (watched == m_list->m_search) {
            if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
                QApplication::sendEvent(m_list->m_grid, event);
                return true;
            }
            return false;
        }
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter: m_list->btnEditClick(); return true;
        case Qt::Key_Insert: m_list->btnNewClick(); return true;
        case Qt::Key_Delete: m_list->btnDeleteClick(); return true;
        default: return false;
        }
    }

private:
    TformCodeList* m_list;
};

TformCodeList::TformCodeList(Session& session, const CodeTable& table, QWidget* parent)
    : QWidget(parent), m_session(session), m_table(table)
{
    setObjectName(table.windowClass);
    setWindowTitle(table.title);
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edSearch"));
    m_search->setPlaceholderText(QStringLiteral("Type to search"));
    m_search->setClearButtonEnabled(true);
    m_searchField = new QComboBox(this);
    m_searchField->setObjectName(QStringLiteral("cbSearchField"));
    for (const CodeSearch& s : table.searches)
        m_searchField->addItem(s.label, s.index);
    m_hideInactive = new QCheckBox(QStringLiteral("&Hide inactive"), this);
    m_hideInactive->setObjectName(QStringLiteral("ckHideInactive"));

    auto* searchRow = new QHBoxLayout;
    auto* searchLabel = new QLabel(QStringLiteral("&Search for:"), this);
    searchLabel->setBuddy(m_search);
    searchRow->addWidget(searchLabel);
    searchRow->addWidget(m_search, 1);
    auto* fieldLabel = new QLabel(QStringLiteral("&Field:"), this);
    fieldLabel->setBuddy(m_searchField);
    searchRow->addWidget(fieldLabel);
    searchRow->addWidget(m_searchField);
    searchRow->addSpacing(12);
    searchRow->addWidget(m_hideInactive);

    m_model = new CodeListModel(session.connection(), table, this);
    m_model->onError = [this](const QString& text) { m_session.boxes().error(text); };
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grd") + objectPart(table.table));
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->horizontalHeader()->setHighlightSections(false);
    for (int i = 0; i < table.columns.size(); ++i)
        m_grid->setColumnWidth(i, table.columns[i].width);

    auto makeButton = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* btnNew = makeButton(QStringLiteral("btnNew"), QStringLiteral("&New"));
    m_edit = makeButton(QStringLiteral("btnEdit"), QStringLiteral("&Edit"));
    m_view = makeButton(QStringLiteral("btnView"), QStringLiteral("&View"));
    m_delete = makeButton(QStringLiteral("btnDelete"), QStringLiteral("&Delete"));
    QPushButton* btnClose = makeButton(QStringLiteral("btnClose"), QStringLiteral("&Close"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_view);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    int width = 40;
    for (const CodeListColumn& c : table.columns)
        width += c.width;
    resize(qMax(520, width), 420);

    // The last way of searching and the inactive choice are kept per list on this workstation;
    // the practice's option decides the first time.
    Settings& settings = session.settings();
    const bool hideDefault = session.options().flag(QStringLiteral("Hide_Inactive"));
    m_hideInactive->setChecked(settings.readBool(DefaultsKey + QStringLiteral("\\") + table.windowClass,
                                                 QStringLiteral("Hide Inactive"), hideDefault));
    const int searchIndex = settings.readInt(DefaultsKey + QStringLiteral("\\") + table.windowClass,
                                             QStringLiteral("Search Field"), 0);
    if (searchIndex >= 0 && searchIndex < m_searchField->count())
        m_searchField->setCurrentIndex(searchIndex);
    WindowPlacement::restoreGrid(m_grid->horizontalHeader(), settings, table.windowClass, m_grid->objectName());

    m_model->setHideInactive(m_hideInactive->isChecked());
    m_model->setSearchIndex(m_searchField->currentData().toString());

    connect(m_search, &QLineEdit::textChanged, this, [this] { search(); });
    connect(m_searchField, &QComboBox::currentIndexChanged, this, [this] {
        m_model->setSearchIndex(m_searchField->currentData().toString());
        search();
    });
    connect(m_hideInactive, &QCheckBox::toggled, this, [this](bool on) {
        const QString code = currentCode();
        m_model->setHideInactive(on);
        refreshAt(code);
    });
    connect(btnNew, &QPushButton::clicked, this, [this] { btnNewClick(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(m_view, &QPushButton::clicked, this, [this] { btnViewClick(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        // Inside the workspace the frame closes with the window.
        if (parentWidget())
            parentWidget()->close();
        else
            close();
    });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { btnEditClick(); });
    // From the search box the arrow keys and Enter go on in the grid; in the grid Enter edits,
    // Insert makes a new code and Delete deletes, each through its button's permission.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_grid->setFocus(); });
    auto* gridKeys = new GridKeys(this);
    m_grid->installEventFilter(gridKeys);
    m_search->installEventFilter(gridKeys);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateButtons(); });
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == m_grid->verticalScrollBar()->minimum())
            fetchBefore();
    });

    search();
    m_search->setFocus();
}

TformCodeList::~TformCodeList()
{
    Settings& settings = m_session.settings();
    const QString key = DefaultsKey + QStringLiteral("\\") + m_table.windowClass;
    settings.writeBool(key, QStringLiteral("Hide Inactive"), m_hideInactive->isChecked());
    settings.writeInt(key, QStringLiteral("Search Field"), m_searchField->currentIndex());
    WindowPlacement::saveGrid(m_grid->horizontalHeader(), settings, m_table.windowClass, m_grid->objectName());
}

QString TformCodeList::currentCode() const
{
    const QModelIndex i = m_grid->currentIndex();
    return i.isValid() ? m_model->codeAt(i.row()) : QString();
}

bool TformCodeList::selectCode(const QString& code)
{
    const int row = m_model->rowOf(code);
    if (row < 0)
        return false;
    m_grid->setCurrentIndex(m_model->index(row, 0));
    m_grid->scrollTo(m_model->index(row, 0));
    return true;
}

void TformCodeList::search()
{
    try {
        m_model->seek(m_search->text());
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
        return;
    }
    if (m_model->rowCount() > 0) {
        const QModelIndex found = m_model->index(qMin(m_model->foundRow(), m_model->rowCount() - 1), 0);
        m_grid->setCurrentIndex(found);
        m_grid->scrollTo(found, QAbstractItemView::PositionAtTop);
    }
    updateButtons();
}

void TformCodeList::fetchBefore()
{
    QScrollBar* bar = m_grid->verticalScrollBar();
    while (bar->value() == bar->minimum() && m_model->canFetchBefore()) {
        const int added = m_model->fetchBefore();
        if (added == 0)
            break;
        // The rows in view stay in view.
        m_grid->scrollTo(m_model->index(added, 0), QAbstractItemView::PositionAtTop);
        if (bar->maximum() > bar->minimum())
            break;
    }
}

void TformCodeList::refreshAt(const QString& code)
{
    try {
        m_model->seek(m_search->text());
        if (!code.isEmpty() && !selectCode(code)) {
            // A code beyond the rows read: searching by code, the list moves to it (or to where
            // it was, when it is gone or hidden now).
            if (m_searchField->currentData().toString() == m_table.keyIndex)
                m_model->seek(code);
            if (!selectCode(code) && m_model->rowCount() > 0)
                m_grid->setCurrentIndex(m_model->index(qMin(m_model->foundRow(), m_model->rowCount() - 1), 0));
        }
    } catch (const DataError& e) {
        m_session.boxes().error(e.text());
    }
    if (!m_grid->currentIndex().isValid() && m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(qMin(m_model->foundRow(), m_model->rowCount() - 1), 0));
    if (m_grid->currentIndex().isValid())
        m_grid->scrollTo(m_grid->currentIndex());
    updateButtons();
}

void TformCodeList::updateButtons()
{
    const bool any = m_model->rowCount() > 0;
    m_edit->setEnabled(any);
    m_view->setEnabled(any);
    m_delete->setEnabled(any);
}

void TformCodeList::openEditor(CodeRecordEditor::Mode mode)
{
    CodeRecordEditor editor(m_session, m_table);
    if (mode == CodeRecordEditor::Mode::New) {
        if (!editor.newRecord())
            return;
    } else {
        const QString code = currentCode();
        if (code.isEmpty() || !editor.open(code, mode))
            return;
    }
    {
        TformCode window(editor, m_session.connection(), m_session.boxes(), this);
        if (runEditor)
            runEditor(window);
        else
            window.exec();
    }
    if (editor.saved())
        refreshAt(editor.savedCode());
}

void TformCodeList::btnNewClick()
{
    openEditor(CodeRecordEditor::Mode::New);
}

void TformCodeList::btnEditClick()
{
    openEditor(CodeRecordEditor::Mode::Edit);
}

void TformCodeList::btnViewClick()
{
    openEditor(CodeRecordEditor::Mode::View);
}

void TformCodeList::btnDeleteClick()
{
    const QString code = currentCode();
    if (code.isEmpty())
        return;
    const int row = m_grid->currentIndex().row();
    if (!CodeDeletion::remove(m_session, m_table, code))
        return;
    // The list stays where it was: the code after the deleted one takes its place.
    const QString next = m_model->codeAt(row + 1);
    refreshAt(next);
}
