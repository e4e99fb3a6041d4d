/*
 * Shows one code table as a searchable list and opens codes for New, Edit and View in TformCode.
 * Typing in the search box seeks the grid, which reads a ListModel over the list object's cursor.
 * After a save or a delete, refreshAt seeks again and returns to a given code. The search field
 * and the hide-inactive choice are read from Settings under a key for the window class when the
 * window is built and written back in the destructor. The destructor also deletes the grid and
 * model before the list member they read.
 */
#include "TformCodeList.h"

#include "DataError.h"
#include "ListGrid.h"
#include "ListModel.h"
#include "MessageBoxes.h"
#include "PracticeOptions.h"
#include "ProgramOptions.h"
#include "Session.h"
#include "Settings.h"
#include "TformCode.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Each list keeps its own choices under this key plus "\" and its window class.
const QString DefaultsKey = QStringLiteral("Defaults\\Code Lists");

} // namespace

// Keys of the search box and the grid.
class TformCodeList::GridKeys final : public QObject
{
public:
    explicit GridKeys(TformCodeList* list) : QObject(list), m_list(list) {}

    // Only key presses are handled. From the search box, the four scrolling keys go to the grid
    // and are consumed, while other keys, Delete among them, stay as text editing. In the grid,
    // Enter, Insert and Delete run the buttons' handlers.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == m_list->m_search) {
            if (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
                // The grid's own filter sees this event as well, but it takes only Enter, Insert
                // and Delete, so the arrow keys reach the grid.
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
    : QWidget(parent), m_session(session), m_table(table), m_list(session.connection(), table, session.boxes())
{
    setObjectName(table.windowClass);
    setWindowTitle(table.title);
    // Closing this window hides it and does not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("edSearch"));
    m_search->setPlaceholderText(QStringLiteral("Type to search"));
    m_search->setClearButtonEnabled(true);
    m_searchField = new QComboBox(this);
    m_searchField->setObjectName(QStringLiteral("cbSearchField"));
    // The item data is the search's index, which is handed to the list as its search index.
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

    m_model = new ListModel(m_list.cursor(), session.boxes(), this);
    m_grid = new ListGrid(m_model, session.boxes(), this);
    m_grid->setObjectName(m_list.cursor().definition().grid);

    auto makeButton = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Buttons are not auto-default, so Enter does not press a focused button; it goes through
        // the search box and the key filter.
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


    // The last way of searching and the inactive choice are kept per list on this workstation;
    // the practice's option decides the first time.
    Settings& settings = session.settings();
    const bool hideDefault = session.options().flag(QStringLiteral("Hide_Inactive"));
    m_hideInactive->setChecked(settings.readBool(DefaultsKey + QStringLiteral("\\") + table.windowClass,
                                                 QStringLiteral("Hide Inactive"), hideDefault));
    const int searchIndex = settings.readInt(DefaultsKey + QStringLiteral("\\") + table.windowClass,
                                             QStringLiteral("Search Field"), 0);
    // A stored index outside the current choices is ignored, and the first choice stays.
    if (searchIndex >= 0 && searchIndex < m_searchField->count())
        m_searchField->setCurrentIndex(searchIndex);
    m_grid->restoreLayout(settings);

    // The first size shows every column whole and a screenful of rows; the workspace fits it in.
    int columns = 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (!m_grid->isColumnHidden(i))
            columns += m_grid->columnWidth(i);
    const QMargins margins = layout->contentsMargins();
    // Height: 20 default rows, the header, the frame on both sides and the horizontal scroll bar.
    const int rows = 20 * m_grid->verticalHeader()->defaultSectionSize() + m_grid->horizontalHeader()->sizeHint().height()
                     + 2 * m_grid->frameWidth() + m_grid->horizontalScrollBar()->sizeHint().height();
    // The height of everything in the layout except the grid, such as the search row and the
    // buttons.
    const int others = layout->sizeHint().height() - m_grid->sizeHint().height();
    // The width is at least what the layout itself asks for.
    resize(std::max(columns + margins.left() + margins.right(), layout->sizeHint().width()), rows + others);

    // The list gets both choices before the first search at the end of the constructor.
    m_list.setHideInactive(m_hideInactive->isChecked());
    m_list.setSearchIndex(m_searchField->currentData().toString());

    connect(m_search, &QLineEdit::textChanged, this, [this] { search(); });
    // A new search field reorders the list, so the search runs again.
    connect(m_searchField, &QComboBox::currentIndexChanged, this, [this] {
        m_list.setSearchIndex(m_searchField->currentData().toString());
        search();
    });
    // Ordered by a column's title, the search goes by that field when the list offers it.
    connect(m_grid, &ListGrid::sorted, this, [this] {
        // Sorting by a column may change the list's search index. The combo follows it with its
        // signals blocked, so the search does not run a second time.
        const int at = m_searchField->findData(m_list.searchIndex());
        if (at >= 0 && at != m_searchField->currentIndex()) {
            const QSignalBlocker block(m_searchField);
            m_searchField->setCurrentIndex(at);
        }
    });
    connect(m_hideInactive, &QCheckBox::toggled, this, [this](bool on) {
        // The current code is read before the filter changes, so refreshAt can return to it.
        const QString code = currentCode();
        m_list.setHideInactive(on);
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
    // A reset may leave the model empty, so the buttons follow every reset.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateButtons(); });

    // Fills the grid with the first search and sets the buttons.
    search();
    m_search->setFocus();
}

TformCodeList::~TformCodeList()
{
    Settings& settings = m_session.settings();
    const QString key = DefaultsKey + QStringLiteral("\\") + m_table.windowClass;
    settings.writeBool(key, QStringLiteral("Hide Inactive"), m_hideInactive->isChecked());
    settings.writeInt(key, QStringLiteral("Search Field"), m_searchField->currentIndex());
    m_grid->saveLayout(settings);
    // The grid and its model read the list's cursor, a member that goes before QWidget's own
    // destructor hides (and so repaints) the children: they go first.
    delete m_grid;
    delete m_model;
}

QString TformCodeList::currentCode() const
{
    // Empty when no row is current; the editors and Delete then do nothing.
    return m_grid->currentKey();
}

bool TformCodeList::selectCode(const QString& code)
{
    // False when the code is not among the rows the model holds.
    const int row = m_model->rowOfKey(code);
    if (row < 0)
        return false;
    m_grid->setCurrentRow(row);
    m_grid->scrollTo(m_model->index(row, 0));
    return true;
}

void TformCodeList::search()
{
    // Seeks the grid to the typed text, then enables or disables the row buttons to match the
    // model.
    m_grid->seek(m_search->text());
    updateButtons();
}

void TformCodeList::refreshAt(const QString& code)
{
    // The rows afresh as the search has them, then the code itself, read around it in the list's
    // order when it lies beyond them (and left alone when it is gone or hidden now).
    if (m_grid->seek(m_search->text()) && !code.isEmpty())
        m_grid->goToKey(code);
    updateButtons();
}

void TformCodeList::updateButtons()
{
    // New stays enabled; the other three need at least one row.
    const bool any = m_model->rowCount() > 0;
    m_edit->setEnabled(any);
    m_view->setEnabled(any);
    m_delete->setEnabled(any);
}

void TformCodeList::openEditor(CodeRecordEditor::Mode mode)
{
    // The editor is local, so it outlives the window that edits it and is still there for the
    // check after the window.
    CodeRecordEditor editor(m_session, m_table);
    if (mode == CodeRecordEditor::Mode::New) {
        // When a new record cannot be started, no window opens.
        if (!editor.newRecord())
            return;
    } else {
        const QString code = currentCode();
        if (code.isEmpty() || !editor.open(code, mode))
            return;
    }
    {
        TformCode window(editor, m_session.connection(), m_session.boxes(), this);
        // When set, runEditor runs the window in place of exec.
        if (runEditor)
            runEditor(window);
        else
            window.exec();
    }
    // Only a saved record rereads the list, and the list returns to the code that was saved.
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
    // The row is taken before the delete while the model still holds the old rows, so row + 1 is
    // the code just after the deleted one.
    const int row = m_grid->currentIndex().row();
    // When the deletion does not go ahead, the list is left as it is.
    if (!CodeDeletion::remove(m_session, m_table, code))
        return;
    // The list stays where it was: the code after the deleted one takes its place.
    const QString next = m_model->keyAt(row + 1);
    // If keyAt gives an empty code, as for the last row, refreshAt only seeks again.
    refreshAt(next);
}
