#pragma once

#include "ReportDocument.h"

#include <QList>
#include <QStringList>
#include <functional>

// Pagination: the document's flow cut into pages of positioned texts, lines and boxes, in
// millimetres. Every output (PDF, printer, preview) paints these pages, so they all break pages
// alike. Tables repeat their column headers on every page, a group header never ends a page
// without a row of its group under it, and a group that goes on over a page break gets its header
// again with "(continued)". Within a Continuation, a page the flow runs off carries its notes.
namespace Report {

struct PageItem {
    enum class Kind { Text, Line, Box };
    // What the item is part of; the painters ignore it, checks read it.
    enum class Part { Band, Text, TableHeader, GroupHeader, Row, Subtotal, Total, Empty, Form };
    Kind kind = Kind::Text;
    Part part = Part::Text;
    QRectF rect;          // a line runs from the top-left to the bottom-right corner
    QString text;         // band texts may hold "{pages}", replaced when painted
    TextStyle style;
    double pen = 0.25;
    bool dashed = false;
    bool shaded = false;
    int row = -1;         // Row: the row's place among the table's rows, from 0
};

struct LaidOutPage {
    int number = 0;
    QList<PageItem> items;
};

// Widths of texts, for wrapping text blocks. Heights never come from here (see lineHeight()).
class TextMeasure
{
public:
    virtual ~TextMeasure() = default;
    virtual double width(const QString& text, const TextStyle& style) const = 0;
};

// An average character width per font size: what logic without a font system uses.
class ApproximateMeasure final : public TextMeasure
{
public:
    double width(const QString& text, const TextStyle& style) const override;
};

class ReportLayout
{
public:
    using Sink = std::function<void(LaidOutPage& page)>;

    ReportLayout(const Document& document, const TextMeasure& measure);

    // Lays the document out, handing each page to `sink` as soon as it is full (tables are read
    // from their sources as the pages fill). Answers the page count; a document with nothing in
    // it still has one page.
    int run(const Sink& sink);
    // Every page kept (preview, tests).
    QList<LaidOutPage> pages();

    static constexpr double CellPadding = 1.0;
    static constexpr double BandGap = 2.0;

private:
    struct TableState;

    void openPage(bool bands = true);
    void placeBands();   // the header and footer of the page just opened
    void finishPage();
    // Opens a page when none is open, or starts the next one when `height` does not fit below.
    // Answers true when a new page was begun.
    bool ensure(double height);
    bool fits(double height) const;
    void place(PageItem item);
    void placeBand(const Band& band, double top);

    void layText(const TextBlock& block);
    void layTable(const Table& table);
    void layForm(const FormBlock& form);
    void setContinuation(const Continuation& continuation);
    // The height kept free for the foot note of a continuation.
    double continuationRoom() const;
    QStringList wrap(const QString& text, const TextStyle& style, double width) const;

    const Document& m_doc;
    const TextMeasure& m_measure;
    const Sink* m_sink = nullptr;
    LaidOutPage m_page;
    bool m_open = false;
    bool m_content = false;  // something beside the bands is on the open page
    double m_y = 0;
    double m_bottom = 0;
    int m_count = 0;
    Continuation m_continuation;   // active while a part of the document may run over pages
    bool m_roomKept = false;       // the open page keeps continuationRoom() free at its bottom
};

} // namespace Report
