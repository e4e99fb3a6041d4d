// The grid bound to a list cursor, offscreen: it reads on as it scrolls, keeps a multi-selection
// across re-reads, sorts from a column title (or says why not) and offers the grid conveniences.
#include "EngineFixture.h"
#include "GuiApplication.h"
#include "ListCursor.h"
#include "ListGrid.h"
#include "ListModel.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"
#include "TcpQuery.h"
#include "TestTables.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Loads 300 rows C000..C299 whose last names run the other way, C000 being Last299 and C299
// Last000, so name order is the reverse of chart order.
class ListGridTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        ensureGuiApplication();
        db().createTable(peopleDef());
        Transaction tx(db());
        for (int i = 0; i < 300; ++i)
            TcpQuery::exec(db(), QStringLiteral("INSERT INTO KVPAT ([Chart Number], [Last Name], [First Name]) VALUES (?, ?, ?)"),
                           {Value(QStringLiteral("C%1").arg(i, 3, 10, QChar(u'0'))),
                            Value(QStringLiteral("Last%1").arg(299 - i, 3, 10, QChar(u'0'))), Value(QStringLiteral("First"))});
        tx.commit();
    }

    static ListDefinition people()
    {
        ListDefinition d;
        d.table = QStringLiteral("KVPAT");
        d.window = QStringLiteral("GridTest");
        d.grid = QStringLiteral("grdPeople");
        d.keyField = QStringLiteral("Chart Number");
        d.columns = {
            listColumn(QStringLiteral("Chart Number"), QStringLiteral("Chart"), 70, QStringLiteral("PRIMARY")),
            listColumn(QStringLiteral("Last Name"), QStringLiteral("Last Name"), 120, QStringLiteral("IDXNAME")),
            listColumn(QStringLiteral("First Name"), QStringLiteral("First Name"), 100),
            listColumn(QStringLiteral("Patient Type"), QStringLiteral("Type"), 80, QString(), false),
        };
        return d;
    }

    // Finds a grid action by its exact text, ampersand included; a missing one is reported and a
    // static empty action returned so later calls on it still run.
    static QAction* action(ListGrid& grid, const char* text)
    {
        for (QAction* a : grid.actions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        ADD_FAILURE() << "no action " << text;
        static QAction none;
        return &none;
    }

    ScriptedMessageBoxes boxes;
};

TEST_P(ListGridTest, ReadsOnAsItScrollsAndKeepsTheSelectionByKey)
{
    ListCursor cursor(db(), people(), boxes);
    // 50 rows forward and 10 back.
    cursor.setPageSizes(50, 10);
    ListModel model(cursor, boxes);
    ListGrid grid(&model, boxes);
    grid.setMultiSelect(true);
    grid.resize(500, 300);
    grid.show();
    ASSERT_TRUE(grid.seek(QString()));
    EXPECT_EQ(model.rowCount(), 50);
    // Scrolling to the bottom and processing events makes the grid read on, to at least 100 rows.
    grid.scrollToBottom();
    QApplication::processEvents();
    EXPECT_GE(model.rowCount(), 100);

    // Two rows picked in the view, then the list is read again elsewhere and back.
    grid.selectionModel()->select(model.index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.selectionModel()->select(model.index(7, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Rows picked in the view reach the cursor's selection as keys.
    EXPECT_EQ(cursor.selectedKeys(), (QStringList{"C003", "C007"}));
    ASSERT_TRUE(grid.seek(QStringLiteral("C200")));
    EXPECT_EQ(grid.currentKey(), QStringLiteral("C200"));
    // At C200 neither selected row is loaded, so the view shows no selection.
    EXPECT_TRUE(grid.selectionModel()->selectedRows().isEmpty());
    ASSERT_TRUE(grid.seek(QStringLiteral("C000")));
    QStringList shown;
    for (const QModelIndex& i : grid.selectionModel()->selectedRows())
        shown << model.keyAt(i.row());
    // Back at C000 the view picks the rows again from the cursor's keys; the sort is needed
    // because selectedRows has no fixed order.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"C003", "C007"}));

    // Rows before the first come when the grid is scrolled to its top.
    ASSERT_TRUE(grid.seek(QStringLiteral("C150")));
    // The seek put the 10 back rows C140..C149 in front of C150.
    EXPECT_EQ(model.keyAt(0), QStringLiteral("C140"));
    grid.setCurrentRow(0);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(&grid, &up);
    // Key Up on the first row makes the grid read earlier rows, C120 now first, and the current
    // row moves to C139, just above C140.
    EXPECT_EQ(model.keyAt(0), QStringLiteral("C120"));
    EXPECT_EQ(grid.currentKey(), QStringLiteral("C139"));
}

TEST_P(ListGridTest, ColumnTitlesSortOrRefuseAndTheLayoutIsKept)
{
    QTemporaryDir dir;
    Settings settings(dir.filePath(QStringLiteral("settings.ini")));
    {
        ListCursor cursor(db(), people(), boxes);
        ListModel model(cursor, boxes);
        ListGrid grid(&model, boxes);
        // With an empty settings file the defaults apply.
        grid.restoreLayout(settings);
        grid.resize(500, 300);
        grid.show();
        ASSERT_TRUE(grid.seek(QStringLiteral("C010")));

        boxes.expectWarning(QStringLiteral("You cannot sort the grid by this field."));
        // A title click is emitted on the header; section 2 is First Name, which has no index.
        emit grid.horizontalHeader()->sectionClicked(2);
        boxes.verify();
        EXPECT_EQ(cursor.index(), QStringLiteral("PRIMARY"));
        EXPECT_EQ(grid.currentKey(), QStringLiteral("C010"));

        // Section 1, Last Name, switches to IDXNAME and keeps C010 current.
        emit grid.horizontalHeader()->sectionClicked(1);
        EXPECT_EQ(cursor.index(), QStringLiteral("IDXNAME"));
        EXPECT_EQ(grid.currentKey(), QStringLiteral("C010"));
        EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), 1);
        // Last289 is C010; the row after it in name order is Last290, C009.
        EXPECT_EQ(model.keyAt(model.rowOfKey(QStringLiteral("C010")) + 1), QStringLiteral("C009"));

        // Add Field (the prompt answered), a width, Locate through Ctrl+L.
        grid.addFieldPrompt = [](const QStringList& fields) {
            EXPECT_EQ(fields, QStringList{"Patient Type"});
            return fields.value(0);
        };
        ASSERT_TRUE(grid.seek(QString()));
        grid.setCurrentIndex(model.index(0, 0));
        action(grid, "A&dd Field...")->trigger();
        EXPECT_EQ(cursor.visibleFields(), (QStringList{"Chart Number", "Patient Type", "Last Name", "First Name"}));
        EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Type"));
        grid.horizontalHeader()->resizeSection(0, 99);
        // The locate prompt answers a partial search for "c25" in Chart Number.
        grid.locatePrompt = [](QString& field, QString& value, bool& partial) {
            field = QStringLiteral("Chart Number");
            value = QStringLiteral("c25");
            partial = true;
            return true;
        };
        EXPECT_EQ(action(grid, "&Locate...")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
        EXPECT_EQ(action(grid, "Locate &next")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        action(grid, "&Locate...")->trigger();
        EXPECT_EQ(grid.currentKey(), QStringLiteral("C259"));   // name order: C259 is Last040, the first C25x
        action(grid, "Locate &next")->trigger();
        // Locate next goes on in name order to C258.
        EXPECT_EQ(grid.currentKey(), QStringLiteral("C258"));
        grid.saveLayout(settings);
    }
    ListCursor cursor(db(), people(), boxes);
    ListModel model(cursor, boxes);
    ListGrid grid(&model, boxes);
    grid.restoreLayout(settings);
    EXPECT_EQ(cursor.index(), QStringLiteral("IDXNAME"));
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(0), 99);
    // The sort indicator is on section 2 because Patient Type, inserted at 1, moved Last Name from
    // section 1 to 2.
    EXPECT_EQ(grid.horizontalHeader()->sortIndicatorSection(), 2);
}

} // namespace

TM_ENGINE_TEST_SUITE(ListGridTest);
