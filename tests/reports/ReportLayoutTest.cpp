// Pagination of the report document: what every output (PDF, printer, preview) paints.

#include "Formats.h"
#include "ReportBuilder.h"
#include "ReportLayout.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace Report;

namespace {

using Part = PageItem::Part;

QList<LaidOutPage> layOut(const Document& d)
{
    const ApproximateMeasure measure;
    return ReportLayout(d, measure).pages();
}

ReportBuilder ledgerLike(const QString& title)
{
    ReportBuilder b(title);
    b.headerLine({QStringLiteral("Practice"), QStringLiteral("Title"), QStringLiteral("Printed")});
    b.footerLine({{}, {}, QStringLiteral("Page {page} of {pages}")});
    return b;
}

QList<const PageItem*> itemsOf(const LaidOutPage& page, Part part)
{
    QList<const PageItem*> found;
    for (const PageItem& item : page.items)
        if (item.part == part)
            found.append(&item);
    return found;
}

// Where the page's body ends: above the footer band.
double bodyBottom(const Document& d)
{
    return d.page.contentRect().bottom() - d.footer.height() - ReportLayout::BandGap;
}

} // namespace

TEST(ReportLayoutTest, LongTableBreaksIntoPagesRepeatingItsHeadersAndKeepsEveryRowOnce)
{
    ReportBuilder b = ledgerLike(QStringLiteral("Long"));
    b.title(QStringLiteral("A long table"));
    TableBuilder& t = b.table();
    t.column(QStringLiteral("Date"), ColumnType::Date)
        .column(QStringLiteral("Text"), ColumnType::Text, 3)
        .column(QStringLiteral("Amount"), ColumnType::Money, 1, true);
    const int rows = 500;
    Currency sum;
    for (int i = 0; i < rows; ++i) {
        const Currency amount = Currency::fromCents(1000 + i);
        sum += amount;
        t.row({QDate(2026, 1, 1).addDays(i), QStringLiteral("Line %1").arg(i), amount});
    }
    t.totals(QStringLiteral("Account Total"));
    const Document d = b.build();
    const QList<LaidOutPage> pages = layOut(d);

    // Rows per page follow from the heights: the body, less the title on page 1, less the column
    // headers on every page.
    const double rowH = lineHeight(FontRole::Body);
    ASSERT_GT(pages.size(), 5);
    int expectedRow = 0;
    for (const LaidOutPage& page : pages) {
        SCOPED_TRACE(page.number);
        EXPECT_EQ(page.number, &page - pages.data() + 1);
        // Every page starts its part of the table with the column titles.
        const auto headers = itemsOf(page, Part::TableHeader);
        QStringList titles;
        for (const PageItem* h : headers)
            if (h->kind == PageItem::Kind::Text)
                titles << h->text;
        EXPECT_EQ(titles, QStringList({QStringLiteral("Date"), QStringLiteral("Text"), QStringLiteral("Amount")}));
        double lastBottom = 0;
        for (const PageItem& item : page.items) {
            if (item.part == Part::Band)
                continue;
            EXPECT_LE(item.rect.bottom(), bodyBottom(d) + 1e-6) << item.text.toStdString();
            lastBottom = std::max(lastBottom, item.rect.bottom());
            if (item.part == Part::Row && item.kind == PageItem::Kind::Text && item.rect.x() < d.page.margins.left() + 2) {
                EXPECT_EQ(item.row, expectedRow);
                ++expectedRow;
            }
        }
        // A page is cut only when the next row would not fit.
        if (page.number < pages.size() - 1) {
            EXPECT_GT(lastBottom + rowH, bodyBottom(d));
        }
        // The footer's text waits for the page count.
        QString footer;
        for (const PageItem* band : itemsOf(page, Part::Band))
            if (band->kind == PageItem::Kind::Text)
                footer = band->text;
        EXPECT_EQ(pageText(footer, page.number, int(pages.size())), QStringLiteral("Page %1 of %2").arg(page.number).arg(pages.size()));
    }
    EXPECT_EQ(expectedRow, rows);
    const auto totals = itemsOf(pages.last(), Part::Total);
    QStringList totalTexts;
    for (const PageItem* item : totals)
        if (item->kind == PageItem::Kind::Text)
            totalTexts << item->text;
    EXPECT_EQ(totalTexts, QStringList({QStringLiteral("Account Total"), formatNumber(u"#,##0.00", sum)}));
    EXPECT_EQ(formatNumber(u"#,##0.00", sum), QStringLiteral("6,247.50"));
}

TEST(ReportLayoutTest, GroupHeadersStayWithTheirRowsAndContinueOverPageBreaksWithSubtotals)
{
    ReportBuilder b = ledgerLike(QStringLiteral("Groups"));
    TableBuilder& t = b.table();
    t.column(QStringLiteral("Name")).column(QStringLiteral("Units"), ColumnType::Number, 1, true)
        .column(QStringLiteral("Amount"), ColumnType::Money, 1, true);
    t.groups(QStringLiteral("Provider"));
    QMap<QString, Currency> expected;
    // Groups of 1 to 17 rows, so that group starts fall on every line of a page sooner or later.
    for (int g = 0; g < 40; ++g) {
        const QString title = QStringLiteral("G%1").arg(g);
        t.group(title);
        for (int r = 0; r <= g % 17; ++r) {
            const Currency amount = Currency::fromCents(100 * (r + 1) + g);
            expected[title] += amount;
            t.row({QStringLiteral("row"), 1.0, amount});
        }
    }
    t.totals();
    const QList<LaidOutPage> pages = layOut(b.build());
    ASSERT_GT(pages.size(), 3);
    int continued = 0;
    QMap<QString, QString> subtotals;
    for (const LaidOutPage& page : pages) {
        SCOPED_TRACE(page.number);
        QList<const PageItem*> body;
        for (const PageItem& item : page.items)
            if (item.part != Part::Band && item.kind == PageItem::Kind::Text)
                body.append(&item);
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body[i]->part != Part::GroupHeader)
                continue;
            // A group's header is followed by a row of the group on the same page.
            ASSERT_LT(i + 1, body.size()) << "group header ends the page";
            EXPECT_TRUE(body[i + 1]->part == Part::Row || body[i + 1]->part == Part::Subtotal);
            if (body[i]->text.endsWith(QStringLiteral(" (continued)"))) {
                ++continued;
                // Only right under the column titles of a new page.
                ASSERT_GT(i, 0);
                EXPECT_EQ(body[i - 1]->part, Part::TableHeader);
            }
        }
        // A subtotal line: its label, then the units and the amount.
        for (qsizetype i = 0; i + 2 < body.size(); ++i)
            if (body[i]->part == Part::Subtotal && body[i]->text.startsWith(QStringLiteral("Subtotal ")))
                subtotals.insert(body[i]->text.mid(9), body[i + 2]->text);
    }
    EXPECT_GT(continued, 0);
    ASSERT_EQ(subtotals.size(), expected.size());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(subtotals.value(it.key()), formatNumber(u"#,##0.00", it.value())) << it.key().toStdString();
}

TEST(ReportLayoutTest, FormsPlaceTheirElementsAtFixedPositions)
{
    ReportBuilder b = ledgerLike(QStringLiteral("Form"));
    b.text(QStringLiteral("Before the form"));
    FormBuilder& form = b.formPage();
    form.background().box(10, 20, 90, 30).caption(11, 21, 40, QStringLiteral("1. NAME")).background(false);
    form.text(12, 26, 80, QStringLiteral("DOE, JANE")).offset(QPointF(1.5, -2.0)).drawBackground(false);
    b.formPage().box(0, 0, 50, 50, 0.25, true).text(5, 5, 40, QStringLiteral("Slip")).line(0, 60, 200, 60, 0.2, true).continueAt(120);
    b.text(QStringLiteral("Below the slip"));
    b.inlineForm(30).box(0, 0, 100, 30).text(2, 2, 90, QStringLiteral("Aging box"));
    const Document d = b.build();
    const QList<LaidOutPage> pages = layOut(d);
    ASSERT_EQ(pages.size(), 3);

    // The pre-printed form: only the data, moved by the offset; no header or footer.
    const LaidOutPage& data = pages[1];
    ASSERT_EQ(data.items.size(), 1);
    EXPECT_EQ(data.items[0].text, QStringLiteral("DOE, JANE"));
    EXPECT_DOUBLE_EQ(data.items[0].rect.x(), 13.5);
    EXPECT_DOUBLE_EQ(data.items[0].rect.y(), 24.0);

    // A form that lets the flow go on below it; the inline block follows in the flow.
    const LaidOutPage& slip = pages[2];
    EXPECT_TRUE(itemsOf(slip, Part::Band).isEmpty());
    const PageItem* below = nullptr;
    const PageItem* aging = nullptr;
    for (const PageItem& item : slip.items) {
        if (item.text == u"Below the slip")
            below = &item;
        if (item.text == u"Aging box")
            aging = &item;
    }
    ASSERT_TRUE(below && aging);
    // The slip's shaded box and its dashed cut line keep their looks.
    ASSERT_GE(slip.items.size(), 3);
    EXPECT_TRUE(slip.items[0].kind == PageItem::Kind::Box && slip.items[0].shaded && !slip.items[0].dashed);
    EXPECT_TRUE(slip.items[2].kind == PageItem::Kind::Line && slip.items[2].dashed && !slip.items[2].shaded);
    EXPECT_DOUBLE_EQ(below->rect.y(), 120.0);
    EXPECT_DOUBLE_EQ(aging->rect.x(), d.page.margins.left() + 2);
    EXPECT_GT(aging->rect.y(), below->rect.bottom());
}

TEST(ReportLayoutTest, TextWrapsAndAnEmptyTableSaysSo)
{
    ReportBuilder b = ledgerLike(QStringLiteral("Text"));
    b.orientation(Orientation::Landscape);
    QString words;
    for (int i = 0; i < 200; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    b.text(words);
    b.table().column(QStringLiteral("Amount"), ColumnType::Money, 1, true).totals().emptyText(QStringLiteral("Nothing."));
    const Document d = b.build();
    EXPECT_GT(d.page.pageSize().width(), d.page.pageSize().height());
    const QList<LaidOutPage> pages = layOut(d);
    ASSERT_EQ(pages.size(), 1);
    const ApproximateMeasure measure;
    QStringList joined;
    for (const PageItem* line : itemsOf(pages[0], Part::Text)) {
        EXPECT_LE(measure.width(line->text, line->style), d.page.contentRect().width());
        joined << line->text;
    }
    EXPECT_GT(joined.size(), 3);
    EXPECT_EQ(joined.join(u' ') + u' ', words);
    ASSERT_EQ(itemsOf(pages[0], Part::Empty).size(), 1);
    EXPECT_EQ(itemsOf(pages[0], Part::Empty)[0]->text, QStringLiteral("Nothing."));
    const auto totals = itemsOf(pages[0], Part::Total);
    EXPECT_EQ(totals.last()->text, QStringLiteral("0.00"));

    // A document with nothing in it is one page with its bands.
    EXPECT_EQ(layOut(ReportBuilder(QStringLiteral("Empty")).build()).size(), 1);
}

// Two parts of a document, each under its own continuation: every page a part runs off ends with
// the foot note between its last row and the footer band, the next page of that part opens with
// the head note under the header band, and the page break between the parts carries neither.
TEST(ReportLayoutTest, ContinuationNotesMarkOnlyThePagesAPartRunsOff)
{
    ReportBuilder b = ledgerLike(QStringLiteral("Parts"));
    const QString foot = QStringLiteral("Continued on next page");
    for (const auto& [name, rows] : {std::pair{QStringLiteral("A"), 120}, std::pair{QStringLiteral("B"), 5}}) {
        if (name == u"B")
            b.pageBreak();
        b.continuation(foot, QStringLiteral("Part %1 (continued)").arg(name));
        TableBuilder& t = b.table();
        t.column(QStringLiteral("Text"), ColumnType::Text);
        for (int i = 0; i < rows; ++i)
            t.row({QStringLiteral("%1 %2").arg(name).arg(i)});
        b.continuation({}, {});
    }
    const Document d = b.build();
    const QList<LaidOutPage> pages = layOut(d);
    ASSERT_GE(pages.size(), 3);
    const double footTop = bodyBottom(d) - lineHeight(FontRole::Small);
    for (const LaidOutPage& page : pages) {
        SCOPED_TRACE(page.number);
        const bool last = page.number == pages.size();
        const bool partAOnNext = page.number + 1 < pages.size();   // the last page is part B alone
        double lowest = 0;
        const PageItem* footItem = nullptr;
        QString firstText;
        for (const PageItem& item : page.items) {
            if (item.part == Part::Band)
                continue;
            if (firstText.isEmpty() && item.kind == PageItem::Kind::Text)
                firstText = item.text;
            if (item.text == foot)
                footItem = &item;
            else
                lowest = std::max(lowest, item.rect.bottom());
        }
        EXPECT_EQ(footItem != nullptr, partAOnNext);
        if (footItem) {
            EXPECT_NEAR(footItem->rect.top(), footTop, 0.01);
            EXPECT_LE(lowest, footTop);
        }
        EXPECT_EQ(firstText == u"Part A (continued)", page.number > 1 && !last);
    }
}

TEST(ReportLayoutTest, HeadingsFitTheirColumnsAndTextColumnsTakeTheFreeWidth)
{
    // Weights as a report writer sets them, which alone would cut the headings and the description.
    ReportBuilder b = ledgerLike(QStringLiteral("Widths"));
    b.table()
        .column(QStringLiteral("Item"), ColumnType::Number, 1)
        .column(QStringLiteral("Follow Up"), ColumnType::Date, 2)
        .column(QStringLiteral("Responsible"), ColumnType::Text, 1)
        .column(QStringLiteral("Assigned To"), ColumnType::Text, 1)
        .column(QStringLiteral("Description"), ColumnType::Text, 3)
        .column(QStringLiteral("Balance"), ColumnType::Money, 2, true)
        .column(QStringLiteral("Ins. Estimate"), ColumnType::Money, 2, true)
        .row({1.0, QDate(2026, 12, 1), QStringLiteral("DOEJA000"), QStringLiteral("ANNE"),
              QStringLiteral("#EFT78847049 Medicare Part B payment"), Currency::fromCents(12550), Currency::fromCents(8000)});
    const Document d = b.build();
    const QList<LaidOutPage> pages = layOut(d);
    ASSERT_EQ(pages.size(), 1);
    const ApproximateMeasure measure;
    const auto headings = itemsOf(pages[0], Part::TableHeader);
    QMap<QString, double> width;
    for (const PageItem* h : headings)
        if (h->kind == PageItem::Kind::Text) {
            EXPECT_LE(measure.width(h->text, h->style), h->rect.width()) << h->text.toStdString();
            width.insert(h->text, h->rect.width());
        }
    ASSERT_EQ(width.size(), 7);
    // The description gets what the dates and amounts leave: more than its bare weight's share.
    EXPECT_GT(width[QStringLiteral("Description")], d.page.contentRect().width() * 3 / 12);
    const PageItem* rule = nullptr;
    for (const PageItem* h : headings)
        if (h->kind == PageItem::Kind::Line)
            rule = h;
    ASSERT_NE(rule, nullptr);
    EXPECT_NEAR(rule->rect.right(), d.page.contentRect().right(), 1e-6);
}
