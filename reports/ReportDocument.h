#pragma once

#include "Currency.h"

#include <QDate>
#include <QList>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

// A printed report as data: page setup, header and footer, and a flow of blocks (text, tables,
// fixed-position forms). Report logic builds it (ReportBuilder); the renderers turn it into PDF,
// printer pages, CSV or a preview. Every length is in millimetres from the page's top-left corner.
namespace Report {

enum class FontRole { Title, Heading, Body, Small, Mono };
enum class Align { Left, Center, Right };
enum class Orientation { Portrait, Landscape };

struct TextStyle {
    FontRole role = FontRole::Body;
    bool bold = false;
    Align align = Align::Left;
};

// The point size of a role, and the height of one line of it. Heights are fixed per role (not
// measured), so pagination is the same on every output.
double pointSize(FontRole role);
double lineHeight(FontRole role);
inline constexpr double MmPerPoint = 25.4 / 72.0;

struct PageSetup {
    QSizeF paper{215.9, 279.4};  // US Letter, portrait measures
    Orientation orientation = Orientation::Portrait;
    QMarginsF margins{12.7, 12.7, 12.7, 12.7};

    // The paper as it lies for this orientation.
    QSizeF pageSize() const;
    // What lies inside the margins.
    QRectF contentRect() const;
};

// One line of the page header or footer: three texts at the left edge, centre and right edge.
// "{page}" and "{pages}" in a text become the page's number and the page count.
struct BandLine {
    QString left, center, right;
    FontRole role = FontRole::Body;
    bool bold = false;
};

struct Band {
    QList<BandLine> lines;
    bool rule = true;  // a thin line between the band and the page's content
    double height() const;
};

enum class ColumnType { Text, Date, Money, Number };

struct Column {
    QString title;
    ColumnType type = ColumnType::Text;
    double weight = 1.0;           // share of the table's width
    std::optional<Align> align;    // default: numbers and money right, the rest left
    bool total = false;            // summed into the subtotal and total rows (money, number)
    QString picture = QStringLiteral("#,##0.00");  // money, as formatNumber() takes it
    int decimals = 0;              // numbers
    QString sample;                // a usual widest value: the column is this wide (or its heading)

    Align alignment() const;
};

// A cell value keeps its type, so each output formats it its own way (the page with the column's
// picture, CSV as plain values).
using Cell = std::variant<std::monostate, QString, QDate, Currency, double>;

// What a table's rows yield: a row, or the start of a group (its header text).
struct TableItem {
    enum class Kind { Row, Group };
    Kind kind = Kind::Row;
    QString groupTitle;
    QList<Cell> cells;
};

// Rows are pulled one at a time, so a report of any length never sits in memory whole. Every
// output opens a cursor of its own.
class RowCursor
{
public:
    virtual ~RowCursor() = default;
    // False at the end.
    virtual bool next(TableItem& item) = 0;
};
using RowSource = std::function<std::unique_ptr<RowCursor>()>;

struct Table {
    QList<Column> columns;
    RowSource rows;
    // Groups: a header line before each group's rows, and its subtotal line after them.
    bool grouped = false;
    bool subtotals = false;
    QString groupCaption = QStringLiteral("Group");  // the CSV column that carries the group titles
    QString subtotalLabel = QStringLiteral("Subtotal");
    // A total line at the end, summing the columns marked `total`.
    bool totals = false;
    QString totalLabel = QStringLiteral("Total");
    FontRole role = FontRole::Body;
    QString emptyText = QStringLiteral("Nothing to report.");
};

struct TextBlock {
    QString text;  // wraps at the content width; "\n" starts a new line
    TextStyle style;
    double spaceAfter = 1.5;
};

struct Spacer {
    double height = 4.0;
};

struct PageBreak {};

// An element of a printed form: a text in a box, a line from the rect's top-left to its
// bottom-right corner, or a box. Elements marked `background` belong to the blank form and are
// left out when the data is printed on pre-printed paper.
struct FormElement {
    enum class Kind { Text, Line, Box };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    TextStyle style;
    double pen = 0.25;
    bool background = false;
    bool dashed = false;   // a line to cut along (a tear-off slip)
    bool shaded = false;   // a box filled light grey (captions of a printed form, a total's row)
};

// Fixed-position elements. A form of its own page places them from the paper's corner (plus the
// offset that aligns data to a pre-printed form) on a page without header and footer; the flow
// goes on below `continueAt` on that page, or on the next page when `continueAt` is not set.
// An inline form (ownPage false) takes `height` of the flow, its elements placed from the left
// margin and the flow's current position, and is never split across pages.
struct FormBlock {
    QList<FormElement> elements;
    bool ownPage = true;
    QPointF offset;
    bool drawBackground = true;
    std::optional<double> continueAt;
    double height = 0;
    // An inline form that sits at the bottom of the page (a tear-off slip): below the flow when it
    // fits there, else at the bottom of a page of its own.
    bool atPageBottom = false;
};

// A document of several parts that each may run over pages (a batch of statements): from here on
// a page the flow runs off ends with `foot` at its bottom and the next page begins with `head`,
// so a reader of either page knows it has a neighbour. Pages ended by a page break or a form of
// its own get neither. Room for the foot is kept free at the bottom of every page meanwhile.
// A Continuation with both texts empty ends it.
struct Continuation {
    QString foot;
    QString head;
    bool active() const { return !foot.isEmpty() || !head.isEmpty(); }
};

using Block = std::variant<TextBlock, Table, Spacer, PageBreak, FormBlock, Continuation>;

struct Document {
    QString title;
    PageSetup page;
    Band header;
    Band footer;
    QList<Block> blocks;
};

// "{page}" and "{pages}" replaced.
QString pageText(const QString& text, int page, int pages);
// Whether any band text asks for the page count (the renderer then counts the pages first).
bool needsPageCount(const Document& document);

// The cell as a page shows it: dates MM/DD/YYYY, money by the column's picture.
QString displayText(const Cell& cell, const Column& column);
// The cell as a CSV field holds it: dates MM/DD/YYYY, money and numbers as plain decimals.
QString plainText(const Cell& cell);

// A cursor over rows kept in memory (small tables, tests).
class ListCursor final : public RowCursor
{
public:
    explicit ListCursor(std::shared_ptr<const QList<TableItem>> items) : m_items(std::move(items)) {}
    bool next(TableItem& item) override;

private:
    std::shared_ptr<const QList<TableItem>> m_items;
    qsizetype m_at = 0;
};
RowSource listSource(QList<TableItem> items);

} // namespace Report
