// Rows read a page at a time in key order, on both engines; the units of a run write between pages.
#include "BatchRun.h"
#include "EngineFixture.h"
#include "RowStream.h"
#include "TcpQuery.h"
#include "TestTables.h"

#include <QStringList>

class RowStreamTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db().createTable(peopleDef());
        // Chart numbers in mixed case: the key is UPPER(Chart Number), so they come in that order.
        Transaction tx(db());
        for (int i = 0; i < 23; ++i) {
            const QString chart = QStringLiteral("%1%2").arg(i % 2 ? u'a' : u'B').arg(i, 3, 10, QLatin1Char('0'));
            TcpQuery::exec(db(), QStringLiteral("INSERT INTO KVPAT ([Chart Number], [Last Name], [Flag]) VALUES (?, ?, ?)"),
                           {chart, QStringLiteral("Name %1").arg(i), i % 3});
        }
        tx.commit();
    }

    QStringList expected(int flagAbove)
    {
        QStringList charts;
        for (int i = 0; i < 23; ++i)
            if (i % 3 > flagAbove)
                charts << QStringLiteral("%1%2").arg(i % 2 ? u'a' : u'B').arg(i, 3, 10, QLatin1Char('0'));
        std::sort(charts.begin(), charts.end(), [](const QString& a, const QString& b) { return a.toUpper() < b.toUpper(); });
        return charts;
    }
};

TEST_P(RowStreamTest, ReadsEveryRowOnceInKeyOrderAcrossPages)
{
    const struct {
        int pageSize;
        QString where;
        QList<Value> params;
        int flagAbove;
    } cases[] = {
        {5, {}, {}, -1},                                  // 23 rows: four full pages and a part
        {1, {}, {}, -1},
        {23, {}, {}, -1},                                 // one full page, then an empty one
        {100, {}, {}, -1},
        {4, QStringLiteral("[Flag] > ?"), {0}, 0},        // a condition with a parameter
        {3, QStringLiteral("[Flag] > ?"), {5}, 5},        // nothing at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pageSize);
        RowStream rows(db(), QStringLiteral("KVPAT"), QStringLiteral("[Chart Number], [Last Name], [Flag]"),
                       QStringLiteral("Chart Number"), c.where, c.params, c.pageSize);
        QStringList seen;
        while (rows.next()) {
            seen << rows.row().text(QStringLiteral("Chart Number"));
            EXPECT_TRUE(rows.row().text(QStringLiteral("Last Name")).startsWith(QStringLiteral("Name ")));
        }
        EXPECT_EQ(seen, expected(c.flagAbove));
        EXPECT_FALSE(rows.next());
    }
}

// Each page's rows changed by a unit of their own while the stream goes on: every row is seen and
// changed once, the changes are committed unit by unit.
TEST_P(RowStreamTest, UnitsWriteBetweenPages)
{
    SilentProgress quiet;
    BatchRun run(db(), quiet);
    RowStream rows(db(), QStringLiteral("KVPAT"), QStringLiteral("[Chart Number], [Flag]"), QStringLiteral("Chart Number"),
                   {}, {}, 4);
    int pages = 0;
    while (rows.nextPage()) {
        ++pages;
        const QList<RowData> page = rows.page();
        ASSERT_TRUE(run.unit(QString(), [&] {
            for (const RowData& r : page)
                TcpQuery::exec(db(), QStringLiteral("UPDATE KVPAT SET [Flag] = ? WHERE [Chart Number] = ?"),
                               {r.integer(QStringLiteral("Flag")) + 10, r.value(QStringLiteral("Chart Number"))});
        }));
    }
    EXPECT_EQ(pages, 6);
    EXPECT_EQ(run.outcome().done, 6);
    EXPECT_EQ(TcpQuery::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM KVPAT WHERE [Flag] >= 10")).toInt(), 23);
}

TM_ENGINE_TEST_SUITE(RowStreamTest);
