/*
 * Shows a ListModel in a table view and turns the user's gestures into calls on the model and its
 * ListCursor: a heading click sorts, a heading resize or drag is written into the cursor's layout,
 * and the pop-up menu and shortcuts run Locate, Add Field and Remove Field. The cursor holds the
 * layout, the multi-selection by key and the found row, and the grid reads them back after each
 * model reset through applyColumns and applySelection. m_syncing is raised while the grid itself
 * changes the header or the selection, so those changes are not written back to the cursor as if
 * the user made them. Reaching the top, by key or by scrolling, reads earlier rows through
 * fetchBefore.
 */
#include "ListGrid.h"

#include "ListCursor.h"
#include "ListModel.h"
#include "MessageBoxes.h"
#include "Settings.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <algorithm>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

ListGrid::ListGrid(ListModel* model, MessageBoxes& boxes, QWidget* parent)
    : QTableView(parent), m_model(model), m_boxes(boxes)
{
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->hide();
    // Rows are the font's height plus 8 pixels of padding, so the row height follows the font in
    // use.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setStretchLastSection(true);

    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) { sortByColumn(logical); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        // Widths reach the cursor only when the user drags them, because m_syncing is up while
        // applyColumns or a reset sizes the sections. The last column is left out since the
        // stretched last section changes size with the window, not by the user's choice.
        if (!m_syncing && logical < cursor().visibleFields().size() && logical != m_model->columnCount() - 1)
            cursor().setWidth(cursor().visibleFields()[logical], size);
    });
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, [this](int, int from, int to) {
        if (m_syncing)
            return;
        // The model reset is put off to the event loop so that it does not run while the header is
        // still handling its own move.
        cursor().moveField(from, to);
        // The model takes the new order; the header goes back to showing columns as they come.
        QTimer::singleShot(0, this, [this] { m_model->columnsChanged(); });
    });
    // Sections set up afresh by a reset are no widths the user chose.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_syncing = true; });
    // After any reset the widths, sort mark and selection are applied from the cursor again;
    // applyColumns also lowers the m_syncing raised just before the reset.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        applySelection();
    });
    // Rows read on by scrolling may already be selected in the cursor, so the view's selection is
    // rebuilt to show them.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { applySelection(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { onSelectionChanged(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // m_lastKey keeps the signal to real changes: a re-read that puts the same key on another
        // row index moves the current row without a new key, and sends nothing.
        const QString key = currentKey();
        if (key != m_lastKey) {
            m_lastKey = key;
            emit currentKeyChanged(key);
        }
    });

    // Each command is an action of the grid itself, so its shortcut works whenever focus is in the
    // grid, not only while the pop-up menu is open; WidgetWithChildrenShortcut keeps it from
    // firing elsewhere in the window.
    auto action = [this](const QString& text, const QKeySequence& keys, auto slot) {
        auto* a = new QAction(text, this);
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(a, &QAction::triggered, this, slot);
        addAction(a);
        return a;
    };
    // Select All starts with no shortcut; setMultiSelect gives it Ctrl+A only while several rows
    // may be selected.
    m_selectAll = action(QStringLiteral("Select &All"), QKeySequence(), [this] { selectAllRows(); });
    m_locate = action(QStringLiteral("&Locate..."), QKeySequence(Qt::CTRL | Qt::Key_L), [this] {
        QString field, value;
        bool partial = true;
        if (promptLocate(field, value, partial))
            locate(field, value, partial);
    });
    m_locateNext = action(QStringLiteral("Locate &next"), QKeySequence(Qt::CTRL | Qt::Key_N), [this] { locateNext(); });
    m_addField = action(QStringLiteral("A&dd Field..."), QKeySequence(), [this] {
        const QString field = promptAddField(cursor().hiddenFields());
        if (!field.isEmpty())
            addField(field);
    });
    m_removeField = action(QStringLiteral("&Remove Field"), QKeySequence(), [this] {
        // With no current cell, the last visible column is the one removed.
        const int column = currentIndex().isValid() ? currentIndex().column() : int(cursor().visibleFields().size()) - 1;
        if (column >= 0 && column < cursor().visibleFields().size())
            removeField(cursor().visibleFields()[column]);
    });
    // The columns present at construction get their widths and sort mark now, before any reset has
    // happened.
    applyColumns();
}

ListCursor& ListGrid::cursor() const
{
    return m_model->cursor();
}

void ListGrid::setMultiSelect(bool on)
{
    m_multi = on;
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    // In single-select mode Ctrl+A is taken off again, so the action no longer claims that key.
    m_selectAll->setShortcut(on ? QKeySequence(Qt::CTRL | Qt::Key_A) : QKeySequence());
    m_selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
}

void ListGrid::restoreLayout(const Settings& settings)
{
    // The cursor takes the saved layout first; the model reset then lets applyColumns size the
    // sections and place the sort mark from it.
    cursor().loadLayout(settings);
    m_model->columnsChanged();
}

void ListGrid::saveLayout(Settings& settings)
{
    cursor().saveLayout(settings);
}

void ListGrid::applyColumns()
{
    m_syncing = true;
    QHeaderView* header = horizontalHeader();
    const QStringList& fields = cursor().visibleFields();
    for (int i = 0; i < fields.size(); ++i) {
        // Example: a column whose default width is 80 and whose caption measures 70 pixels is
        // shown 96 wide (70 + 26), while one the user set to 120 stays 120. A user width that
        // happens to equal the default is treated as the default.
        int width = cursor().width(fields[i]);
        // A column at its default width is at least as wide as its heading (and the sort mark) in
        // this font; a width the user gave it stays as it is.
        if (const ListColumn* c = cursor().definition().column(fields[i]); c && width == c->width)
            width = std::max(width, header->fontMetrics().horizontalAdvance(c->caption) + 26);
        header->resizeSection(i, width);
    }
    // When the list is ordered by a field that is not shown, -1 takes the sort mark off every
    // heading.
    const int sorted = fields.indexOf(cursor().sortField());
    if (sorted >= 0)
        header->setSortIndicator(sorted, cursor().reversed() ? Qt::DescendingOrder : Qt::AscendingOrder);
    else
        header->setSortIndicator(-1, Qt::AscendingOrder);
    m_syncing = false;
}

void ListGrid::applySelection()
{
    // Single-select mode keeps no selection in the cursor; there the view's own selection is
    // simply the current row.
    if (!m_multi)
        return;
    m_syncing = true;
    QItemSelection selection;
    // Consecutive selected rows are gathered into one range, and the loop runs one step past the
    // last row so that a run reaching the end is closed too. Example: of 5 rows, rows 1, 2 and 4
    // selected give the ranges 1–2 and 4–4, each spanning all columns.
    int start = -1;
    const int rows = m_model->rowCount();
    const int last = m_model->columnCount() - 1;
    for (int r = 0; r <= rows; ++r) {
        const bool on = r < rows && cursor().isSelected(m_model->keyAt(r));
        if (on && start < 0)
            start = r;
        if (!on && start >= 0) {
            selection.select(m_model->index(start, 0), m_model->index(r - 1, last));
            start = -1;
        }
    }
    // ClearAndSelect drops whatever the view showed, so for the rows read the view matches the
    // cursor exactly; m_syncing keeps onSelectionChanged from writing this back.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

void ListGrid::onSelectionChanged()
{
    if (!m_multi || m_syncing)
        return;
    // What the view shows selected is what the cursor keeps, for the rows read.
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QString key = m_model->keyAt(r);
        const bool on = selectionModel()->isRowSelected(r, {});
        // Only keys whose state differs are written; rows not read yet are not touched, so the
        // cursor keeps whatever it holds for them.
        if (on != cursor().isSelected(key))
            cursor().setSelected(key, on);
    }
}

void ListGrid::selectAllRows()
{
    if (!m_multi)
        return;
    cursor().selectAll();
    applySelection();
}

QString ListGrid::currentKey() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? m_model->keyAt(i.row()) : QString();
}

void ListGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The column of the current cell is kept as the row changes; with no current cell (column -1)
    // it becomes column 0.
    const QModelIndex index = m_model->index(row, qMax(0, currentIndex().column()));
    // In multi-select mode only the current row moves (NoUpdate), leaving the key-kept selection
    // alone; in single-select mode the whole row becomes the selection.
    if (m_multi)
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    else
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ListGrid::showFound()
{
    // The found row is clamped to the last row read; an empty list gives -1, and then no row is
    // made current.
    const int row = qMin(m_model->foundRow(), m_model->rowCount() - 1);
    if (row < 0)
        return;
    setCurrentRow(row);
    scrollTo(m_model->index(row, 0), QAbstractItemView::PositionAtTop);
}

bool ListGrid::seek(const QString& typed)
{
    // A refused seek has already been reported to the user by the model.
    if (!m_model->seek(typed))
        return false;
    showFound();
    return true;
}

bool ListGrid::goToKey(const QString& key)
{
    // A key already among the rows read is found without reading again.
    int row = m_model->rowOfKey(key);
    if (row < 0) {
        // The rows are read again either way; without the key the list stays where it was.
        if (!m_model->seekKey(key)) {
            // The cursor's found row after the failed seek is shown, not the row that was current
            // before it.
            showFound();
            return false;
        }
        // The seek may still leave the key outside the rows the model reports, which is answered
        // as not found.
        row = m_model->rowOfKey(key);
    }
    if (row < 0)
        return false;
    setCurrentRow(row);
    scrollTo(m_model->index(row, 0));
    return true;
}

void ListGrid::reread()
{
    // Key and row are taken before the re-read, since the model reset clears the current index.
    const QString key = currentKey();
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    if (!m_model->reread(row))
        return;
    // The current row follows its key to wherever the re-read put it; if the key is no longer
    // among the rows read, the cursor's found row is shown instead.
    const int at = m_model->rowOfKey(key);
    if (at >= 0) {
        setCurrentRow(at);
        scrollTo(m_model->index(at, 0));
    } else {
        showFound();
    }
}

bool ListGrid::sortByColumn(int column)
{
    const int row = currentIndex().isValid() ? currentIndex().row() : -1;
    // The current row goes to the cursor's sortBy as the row to keep in the new order.
    if (!m_model->sortByColumn(column, row)) {
        applyColumns();   // the indicator stays on the column that does order the list
        return false;
    }
    const int found = m_model->foundRow();
    // The found row, when it is among the rows read, becomes current and is centred so the rows
    // around it in the new order show.
    if (found >= 0 && found < m_model->rowCount()) {
        setCurrentRow(found);
        scrollTo(m_model->index(found, 0), QAbstractItemView::PositionAtCenter);
    }
    emit sorted();
    return true;
}

bool ListGrid::locate(const QString& field, const QString& value, bool partial)
{
    // The search starts from the current row, or from row 0 when there is none; a find outside the
    // rows read makes the model reset around it, so foundRow is read only after the call.
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    if (!m_model->locate(field, value, partial, row))
        return false;
    setCurrentRow(m_model->foundRow());
    scrollTo(m_model->index(m_model->foundRow(), 0));
    return true;
}

bool ListGrid::locateNext()
{
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    // The model answers false when the cursor has no earlier Locate to repeat.
    if (!m_model->locateNext(row))
        return false;
    setCurrentRow(m_model->foundRow());
    scrollTo(m_model->index(m_model->foundRow(), 0));
    return true;
}

bool ListGrid::addField(const QString& field)
{
    // The new field goes right after the current column; -1 leaves the position to the cursor.
    const int at = currentIndex().isValid() ? currentIndex().column() + 1 : -1;
    if (!cursor().addField(field, at))
        return false;
    // The model reset makes the header take the new columns and applyColumns size them.
    m_model->columnsChanged();
    return true;
}

bool ListGrid::removeField(const QString& field)
{
    if (!cursor().removeField(field))
        return false;
    m_model->columnsChanged();
    return true;
}

bool ListGrid::promptLocate(QString& field, QString& value, bool& partial)
{
    // A set locatePrompt replaces the dialog entirely, and its answer is taken as it is.
    if (locatePrompt)
        return locatePrompt(field, value, partial);
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Locate"));
    auto* form = new QFormLayout(&dialog);
    auto* fields = new QComboBox(&dialog);
    // Each locatable field is listed by its caption, with the field name kept as the item's data,
    // which is what gets handed back.
    for (const QString& f : cursor().locateFields())
        fields->addItem(cursor().definition().column(f)->caption, f);
    // The column the user stands in is the likely one.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (column < cursor().visibleFields().size()) {
        const int at = fields->findData(cursor().visibleFields()[column]);
        if (at >= 0)
            fields->setCurrentIndex(at);
    }
    auto* text = new QLineEdit(&dialog);
    auto* part = new QCheckBox(QStringLiteral("&Partial match"), &dialog);
    // partial comes in as the starting state of the box, so the caller's value (true from the
    // Locate action) is what the user first sees.
    part->setChecked(partial);
    form->addRow(QStringLiteral("&Field:"), fields);
    form->addRow(QStringLiteral("&Value:"), text);
    form->addRow(QString(), part);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // Focus starts in the value box, so the user can type the value at once.
    text->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    field = fields->currentData().toString();
    value = text->text();
    partial = part->isChecked();
    return true;
}

QString ListGrid::promptAddField(const QStringList& fields)
{
    if (addFieldPrompt)
        return addFieldPrompt(fields);
    // With nothing hidden, no dialog opens and the empty answer adds nothing.
    if (fields.isEmpty())
        return {};
    QStringList captions;
    for (const QString& f : fields)
        captions << cursor().definition().column(f)->caption;
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("Add Field"), QStringLiteral("&Field:"), captions, 0, false, &ok);
    if (!ok)
        return {};
    // The chosen caption is mapped back to its field by its position in the list.
    const int at = captions.indexOf(chosen);
    return at >= 0 ? fields[at] : QString();
}

void ListGrid::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Enabled states are worked out afresh each time the menu opens: Select All only in
    // multi-select mode, Locate next only when cursor().hasLocate() is true, Add Field only while
    // a field is hidden, and Remove Field only while more than one column shows, so the grid never
    // loses its last column.
    m_selectAll->setEnabled(m_multi);
    m_locateNext->setEnabled(cursor().hasLocate());
    m_addField->setEnabled(!cursor().hiddenFields().isEmpty());
    m_removeField->setEnabled(cursor().visibleFields().size() > 1);
    // The window's own commands come first, set apart from the grid's by a separator.
    if (!m_windowActions.isEmpty()) {
        menu.addActions(m_windowActions);
        menu.addSeparator();
    }
    menu.addAction(m_selectAll);
    menu.addSeparator();
    menu.addAction(m_locate);
    menu.addAction(m_locateNext);
    menu.addSeparator();
    menu.addAction(m_addField);
    menu.addAction(m_removeField);
    menu.exec(event->globalPos());
}

void ListGrid::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // On the first row, or with no current row (row -1), Up and Page Up first read earlier rows,
    // so the base class then moves onto a row that exists instead of stopping at the top.
    if ((key == Qt::Key_Up || key == Qt::Key_PageUp) && currentIndex().row() <= 0)
        fetchBefore();
    QTableView::keyPressEvent(event);
}

void ListGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    QScrollBar* bar = verticalScrollBar();
    // A positive dy means the contents moved down, that is, the user scrolled up. Reaching the top
    // then reads earlier rows, put off to the event loop so the model does not insert rows while
    // the view is still scrolling.
    if (dy > 0 && bar->value() == bar->minimum() && m_model->canFetchBefore())
        QTimer::singleShot(0, this, [this] { fetchBefore(); });
}

void ListGrid::fetchBefore()
{
    QScrollBar* bar = verticalScrollBar();
    // Reading goes on while the view is still at the top and the cursor has rows before it.
    // Example: when 20 rows come, the old first row becomes row 20, and scrolling it to the top
    // keeps the same rows on screen.
    while (bar->value() == bar->minimum() && m_model->canFetchBefore()) {
        const int added = m_model->fetchBefore();
        if (added == 0)
            break;
        // The rows in view stay in view.
        scrollTo(m_model->index(added, 0), QAbstractItemView::PositionAtTop);
        // Once the rows overflow the view, the scroll bar has a range and the user can scroll up
        // again, so one batch is enough. While all rows still fit, more are read, since no further
        // scroll up could ask for them.
        if (bar->maximum() > bar->minimum())
            break;
    }
}
