/*
 * Cuts a Document's blocks into pages of positioned items, in millimetres. run() walks the blocks
 * in order, and text, tables and forms ask ensure() for height. ensure() either opens a page,
 * placing its header and footer, or closes the full page, hands it to the sink and starts the next
 * one. The flow position m_y, the usable bottom m_bottom and the flags m_open, m_content and
 * m_roomKept are shared by every step and reset at each run. Tables pull rows from their cursor as
 * pages fill, while TableState fixes column widths up front and keeps the group and grand sums.
 */
#include "ReportLayout.h"

#include <algorithm>
#include <QStringList>

namespace Report {

namespace {

// A line from `from` to `to`.
PageItem lineItem(PageItem::Part part, QPointF from, QPointF to, double pen = 0.25)
{
    PageItem item;
    item.kind = PageItem::Kind::Line;
    item.part = part;
    item.rect = QRectF(from, to);
    item.pen = pen;
    return item;
}

} // namespace

double ApproximateMeasure::width(const QString& text, const TextStyle& style) const
{
    // Width is the character count times the point size in mm times a per-font factor; a bold Body
    // "Total" comes to 5 x 2.9986 x 0.58, about 8.7 mm.
    const double perEm = style.role == FontRole::Mono ? 0.60 : (style.bold ? 0.58 : 0.53);
    return double(text.size()) * pointSize(style.role) * MmPerPoint * perEm;
}

ReportLayout::ReportLayout(const Document& document, const TextMeasure& measure)
    : m_doc(document), m_measure(measure)
{
}

QList<LaidOutPage> ReportLayout::pages()
{
    QList<LaidOutPage> pages;
    // The sink moves each finished page into the list; finishPage() resets its page afterwards
    // anyway.
    run([&pages](LaidOutPage& page) { pages.append(std::move(page)); });
    return pages;
}

int ReportLayout::run(const Sink& sink)
{
    // All state is reset, so one layout can run more than once; the sink pointer is valid only
    // during the call and is cleared at its end.
    m_sink = &sink;
    m_count = 0;
    m_open = false;
    m_continuation = {};
    for (const Block& block : m_doc.blocks) {
        if (const auto* text = std::get_if<TextBlock>(&block)) {
            layText(*text);
        } else if (const auto* table = std::get_if<Table>(&block)) {
            layTable(*table);
        } else if (const auto* spacer = std::get_if<Spacer>(&block)) {
            // A spacer is dropped when no page is open or the page holds only bands, and it never
            // pushes the flow past the usable bottom.
            if (m_open && m_content)
                m_y = std::min(m_y + spacer->height, m_bottom);
        } else if (std::holds_alternative<PageBreak>(block)) {
            // A page break on a page that holds only bands does nothing, so two breaks in a row
            // leave no blank page.
            if (m_open && m_content)
                finishPage();
        } else if (const auto* form = std::get_if<FormBlock>(&block)) {
            layForm(*form);
        } else if (const auto* continuation = std::get_if<Continuation>(&block)) {
            setContinuation(*continuation);
        }
    }
    // An open page is handed on at the end; a document that produced no page at all still yields
    // one page with only its bands.
    if (m_open || m_count == 0) {
        if (!m_open)
            openPage();
        finishPage();
    }
    m_sink = nullptr;
    return m_count;
}

void ReportLayout::openPage(bool bands)
{
    m_page = LaidOutPage{};
    // The number is known before the page is finished: it is the count of pages handed on so far
    // plus one.
    m_page.number = m_count + 1;
    m_open = true;
    m_content = false;
    const QRectF content = m_doc.page.contentRect();
    m_y = content.top();
    m_bottom = content.bottom();
    m_roomKept = false;
    if (bands)
        placeBands();
    // Room for the foot note is taken after the bands, so it lies just above the footer and its
    // gap.
    if (m_continuation.active()) {
        m_bottom -= continuationRoom();
        m_roomKept = true;
    }
}

void ReportLayout::placeBands()
{
    const QRectF content = m_doc.page.contentRect();
    if (!m_doc.header.lines.isEmpty()) {
        placeBand(m_doc.header, content.top());
        // The flow starts below the header's lines, with its rule half a millimetre lower and
        // BandGap more below that.
        m_y += m_doc.header.height();
        if (m_doc.header.rule) {
            place(lineItem(PageItem::Part::Band, QPointF(content.left(), m_y + 0.5), QPointF(content.right(), m_y + 0.5)));
        }
        m_y += BandGap;
    }
    if (!m_doc.footer.lines.isEmpty()) {
        // With one Body footer line of 4.35 mm on a portrait Letter page, whose content bottom is
        // 266.7, the footer starts at 262.35 and the flow must stop at 260.35.
        const double top = content.bottom() - m_doc.footer.height();
        placeBand(m_doc.footer, top);
        if (m_doc.footer.rule) {
            place(lineItem(PageItem::Part::Band, QPointF(content.left(), top - 0.5), QPointF(content.right(), top - 0.5)));
        }
        m_bottom = top - BandGap;
    }
}

void ReportLayout::placeBand(const Band& band, double top)
{
    const QRectF content = m_doc.page.contentRect();
    double y = top;
    for (const BandLine& line : band.lines) {
        const double h = lineHeight(line.role);
        // All three texts of a line share one full-width rect and differ only in alignment; empty
        // texts are skipped.
        const QRectF rect(content.left(), y, content.width(), h);
        const std::pair<const QString*, Align> texts[] = {
            {&line.left, Align::Left}, {&line.center, Align::Center}, {&line.right, Align::Right}};
        for (const auto& [text, align] : texts)
            if (!text->isEmpty())
                place(PageItem{PageItem::Kind::Text, PageItem::Part::Band, rect, *text,
                               TextStyle{line.role, line.bold, align}});
        y += h;
    }
}

void ReportLayout::finishPage()
{
    ++m_count;
    m_open = false;
    (*m_sink)(m_page);
    // The sink may move from the page, as pages() does, so the page is cleared after the call.
    m_page = LaidOutPage{};
}

bool ReportLayout::fits(double height) const
{
    // The small tolerance lets a height that exactly fills the remaining room still fit despite
    // rounding.
    return m_y + height <= m_bottom + 1e-6;
}

bool ReportLayout::ensure(double height)
{
    // When no page is open, one is opened and true is answered without comparing heights, so
    // something too tall is placed there anyway.
    if (!m_open) {
        openPage();
        return true;
    }
    // Something taller than a whole page still goes on a page of its own, cut at its bottom.
    if (!fits(height) && m_content) {
        const bool continued = m_continuation.active();
        const QRectF content = m_doc.page.contentRect();
        // The foot note goes only where room was kept on this page, BandGap below the usable
        // bottom and inside that reserved strip.
        if (continued && m_roomKept && !m_continuation.foot.isEmpty()) {
            const TextStyle style{FontRole::Small, false, Align::Right};
            place(PageItem{PageItem::Kind::Text, PageItem::Part::Text,
                           QRectF(content.left(), m_bottom + BandGap, content.width(), lineHeight(style.role)),
                           m_continuation.foot, style});
        }
        finishPage();
        openPage();
        // The head note is placed on the new page under its header and takes one bold Body line
        // plus BandGap from the flow.
        if (continued && !m_continuation.head.isEmpty()) {
            const TextStyle style{FontRole::Body, true, Align::Left};
            place(PageItem{PageItem::Kind::Text, PageItem::Part::Text,
                           QRectF(content.left(), m_y, content.width(), lineHeight(style.role)), m_continuation.head, style});
            m_y += lineHeight(style.role) + BandGap;
            m_content = false;   // the note alone does not fill a page
        }
        // A true answer tells a table to repeat its column headers on the new page.
        return true;
    }
    return false;
}

// One Small line and its gap: 7 pt gives about 3.58 mm, plus 2, so about 5.58 mm.
double ReportLayout::continuationRoom() const { return lineHeight(FontRole::Small) + BandGap; }

void ReportLayout::setContinuation(const Continuation& continuation)
{
    m_continuation = continuation;
    // The open page takes the change at once: room kept for the foot, or given back.
    if (!m_open || m_roomKept == m_continuation.active())
        return;
    // Starting a continuation on an open page lowers the bottom by that room, and ending one gives
    // the room back; a change that leaves the state as it was does nothing.
    m_bottom += m_roomKept ? continuationRoom() : -continuationRoom();
    m_roomKept = m_continuation.active();
}

void ReportLayout::place(PageItem item)
{
    // Only non-band items mark the page as used; breaks, spacers, forms and ensure() read this
    // flag to tell a bands-only page from one with content.
    if (item.part != PageItem::Part::Band)
        m_content = true;
    m_page.items.append(std::move(item));
}

QStringList ReportLayout::wrap(const QString& text, const TextStyle& style, double width) const
{
    QStringList lines;
    // An empty text still splits into one empty paragraph, which fits, so it yields one blank
    // line.
    for (const QString& paragraph : text.split(u'\n')) {
        // A line that fits keeps its spacing as written.
        if (m_measure.width(paragraph, style) <= width) {
            lines.append(paragraph);
            continue;
        }
        QString line;
        // Wraps greedily at spaces; runs of spaces collapse here because empty words are skipped.
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            const QString tried = line.isEmpty() ? word : line + u' ' + word;
            // The first word of a line is always taken, so a word wider than the line sits alone
            // on it, uncut.
            if (!line.isEmpty() && m_measure.width(tried, style) > width) {
                lines.append(line);
                line = word;
            } else {
                line = tried;
            }
        }
        lines.append(line);
    }
    return lines;
}

void ReportLayout::layText(const TextBlock& block)
{
    const QRectF content = m_doc.page.contentRect();
    const double h = lineHeight(block.style.role);
    for (const QString& line : wrap(block.text, block.style, content.width())) {
        // Each line asks for its own room, so a block breaks across pages between its lines.
        ensure(h);
        place(PageItem{PageItem::Kind::Text, PageItem::Part::Text, QRectF(content.left(), m_y, content.width(), h),
                       line, block.style});
        m_y += h;
    }
    // The space after the block is added only on an open page and is capped at the usable bottom.
    if (m_open)
        m_y = std::min(m_y + block.spaceAfter, m_bottom);
}

// The running sums of a table's total columns.
struct ReportLayout::TableState {
    struct Sums {
        QList<Currency> money;
        QList<double> numbers;
        explicit Sums(qsizetype n) : money(n), numbers(n) {}
        // Money and number cells are summed for every column, whether marked total or not; other
        // cell types and cells beyond the column count are ignored.
        void add(const QList<Cell>& cells)
        {
            for (qsizetype i = 0; i < cells.size() && i < money.size(); ++i) {
                if (const auto* m = std::get_if<Currency>(&cells[i]))
                    money[i] += *m;
                else if (const auto* d = std::get_if<double>(&cells[i]))
                    numbers[i] += *d;
            }
        }
        // Text and date columns give an empty cell, which displays as nothing.
        Cell cell(const Column& c, qsizetype i) const
        {
            if (c.type == ColumnType::Money)
                return money[i];
            if (c.type == ColumnType::Number)
                return numbers[i];
            return {};
        }
    };

    const Table& table;
    // x holds each column's left edge and w its width, in the order of the table's columns.
    QList<double> x, w;
    double rowH;
    Sums group, grand;

    TableState(const Table& t, const QRectF& content, const TextMeasure& measure)
        : table(t), rowH(lineHeight(t.role)), group(t.columns.size()), grand(t.columns.size())
    {
        w = columnWidths(t, content.width(), measure);
        // The columns start at the content's left edge and follow one another without gaps.
        double at = content.left();
        for (const double width : w) {
            x.append(at);
            at += width;
        }
    }

    // Dates, numbers, money and columns with a sample are as wide as their heading or their
    // widest usual value, whichever is wider; the other text columns
    // share the rest of the page by their weights, none narrower than its heading. Rows are read as
    // the pages fill, so the widths cannot come from the rows themselves. A page too narrow for
    // that gives every column its weight's share.
    static QList<double> columnWidths(const Table& t, double width, const TextMeasure& measure)
    {
        const qsizetype n = t.columns.size();
        // Each measured width gets 3 mm more: the padding on both sides and one millimetre of air.
        const double air = 2 * CellPadding + 1.0;
        QList<double> out(n, 0.0);
        QList<double> least(n, 0.0);
        QList<bool> shares(n, false);
        double weights = 0, fixed = 0, textLeast = 0, textWeights = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const Column& c = t.columns[i];
            const TextStyle bold{t.role, true, c.alignment()};
            weights += std::max(c.weight, 0.0);
            least[i] = measure.width(c.title, bold) + air;
            if (c.type == ColumnType::Text && c.sample.isEmpty()) {
                shares[i] = true;
                textLeast += least[i];
                textWeights += std::max(c.weight, 0.0);
                continue;
            }
            const QString sample = !c.sample.isEmpty()            ? c.sample
                                   : c.type == ColumnType::Date  ? QStringLiteral("00/00/0000")
                                   : c.type == ColumnType::Money ? QStringLiteral("-99,999.99")
                                                                 : QStringLiteral("99999") + (c.decimals > 0 ? QStringLiteral(".") + QString(c.decimals, u'9') : QString());
            // Only the sums are bold, and only money and numbers are summed.
            const TextStyle style{t.role, c.type == ColumnType::Money || c.type == ColumnType::Number, c.alignment()};
            out[i] = std::max(least[i], measure.width(sample, style) + air);
            fixed += out[i];
        }
        // When no weight is positive, the measured widths stand and the shared text columns get 0.
        if (weights <= 0)
            return out;
        // This branch is also taken when no text column shares the rest; every column is then
        // sized by its weight alone and its measured width is ignored.
        if (fixed + textLeast > width || textWeights <= 0) {
            for (qsizetype i = 0; i < n; ++i)
                out[i] = width * std::max(t.columns[i].weight, 0.0) / weights;
            return out;
        }
        // By weight; a column held at its heading's width leaves the others the rest.
        QList<bool> held(n, false);
        // Columns that fall under their heading's width are held at it, and the rest is shared
        // again; the held set only grows, so the loop ends. With width 190, fixed 60, and text
        // columns of weight 1 and 3 needing 40 and 20, they first get 32.5 and 97.5. The first is
        // then held at 40, and the second gets 90.
        for (bool again = true; again;) {
            again = false;
            double room = width - fixed, parts = 0;
            for (qsizetype i = 0; i < n; ++i)
                if (shares[i]) {
                    if (held[i])
                        room -= least[i];
                    else
                        parts += std::max(t.columns[i].weight, 0.0);
                }
            for (qsizetype i = 0; i < n; ++i) {
                if (!shares[i])
                    continue;
                if (held[i]) {
                    out[i] = least[i];
                    continue;
                }
                out[i] = parts > 0 ? room * std::max(t.columns[i].weight, 0.0) / parts : 0;
                if (out[i] < least[i]) {
                    held[i] = true;
                    again = true;
                }
            }
        }
        return out;
    }

    QRectF cellRect(qsizetype i, double y) const
    {
        // The text sits inside the cell's padding; a column narrower than its padding gives a zero
        // width, never a negative one.
        return QRectF(x[i] + CellPadding, y, std::max(w[i] - 2 * CellPadding, 0.0), rowH);
    }
    // A table without columns spans nothing, at 0.
    double left() const { return x.isEmpty() ? 0 : x.first(); }
    double right() const { return x.isEmpty() ? 0 : x.last() + w.last(); }
};

void ReportLayout::layTable(const Table& table)
{
    const QRectF content = m_doc.page.contentRect();
    TableState t(table, content, m_measure);
    // Header, group and sum rows are each one row plus one millimetre.
    const double headerH = t.rowH + 1.0;
    const double groupH = t.rowH + 1.0;
    const double sumH = t.rowH + 1.0;
    bool headerShown = false;
    bool inGroup = false;
    QString groupTitle;

    auto placeHeader = [&] {
        for (qsizetype i = 0; i < table.columns.size(); ++i) {
            const Column& c = table.columns[i];
            place(PageItem{PageItem::Kind::Text, PageItem::Part::TableHeader, t.cellRect(i, m_y), c.title,
                           TextStyle{table.role, true, c.alignment()}});
        }
        const double lineY = m_y + t.rowH + 0.3;
        place(lineItem(PageItem::Part::TableHeader, QPointF(t.left(), lineY), QPointF(t.right(), lineY), 0.3));
        m_y += headerH;
        headerShown = true;
    };
    auto placeGroupHeader = [&](const QString& title) {
        place(PageItem{PageItem::Kind::Text, PageItem::Part::GroupHeader,
                       QRectF(t.left() + CellPadding, m_y + 1.0, t.right() - t.left() - 2 * CellPadding, t.rowH), title,
                       TextStyle{table.role, true, Align::Left}});
        m_y += groupH;
    };
    // Room for `height` under the column headers; a new page repeats them (and the group's title).
    auto room = [&](double height, bool continuesGroup) {
        // The first call asks for the header and the first thing under it together, so a header
        // never ends a page alone.
        if (!headerShown) {
            ensure(headerH + height);
            placeHeader();
            return;
        }
        if (ensure(height)) {
            placeHeader();
            // Only rows and subtotals pass continuesGroup, so the rest of a group on a new page is
            // headed by its title with "(continued)".
            if (continuesGroup && inGroup) {
                placeGroupHeader(groupTitle + QStringLiteral(" (continued)"));
            }
        }
    };
    auto placeSums = [&](const TableState::Sums& sums, const QString& label, PageItem::Part part) {
        room(sumH, part == PageItem::Part::Subtotal);
        const double lineY = m_y + 0.3;
        bool labelPlaced = false;
        for (qsizetype i = 0; i < table.columns.size(); ++i) {
            const Column& c = table.columns[i];
            // Sum texts sit 0.8 mm lower, under the short rule drawn 0.3 mm down over each total
            // column.
            const QRectF rect = t.cellRect(i, m_y + 0.8);
            if (c.total) {
                place(lineItem(part, QPointF(t.x[i], lineY), QPointF(t.x[i] + t.w[i], lineY)));
                place(PageItem{PageItem::Kind::Text, part, rect, displayText(sums.cell(c, i), c),
                               TextStyle{table.role, true, c.alignment()}});
            } else if (!labelPlaced) {
                // The label runs over the columns up to the first total.
                qsizetype last = i;
                // With columns Text, Text, Money (total), Text, the label spans the first two; the
                // last column gets nothing, because only one label is placed.
                while (last + 1 < table.columns.size() && !table.columns[last + 1].total)
                    ++last;
                QRectF wide = rect;
                wide.setRight(t.x[last] + t.w[last] - CellPadding);
                place(PageItem{PageItem::Kind::Text, part, wide, label, TextStyle{table.role, true, Align::Left}});
                labelPlaced = true;
            }
        }
        m_y += sumH;
    };
    auto endGroup = [&] {
        // Group sums are reset whether or not a subtotal was shown, so rows before the first group
        // count only toward the grand total.
        if (inGroup && table.subtotals)
            placeSums(t.group, table.subtotalLabel + QStringLiteral(" ") + groupTitle, PageItem::Part::Subtotal);
        t.group = TableState::Sums(table.columns.size());
    };

    int rowIndex = 0;
    if (table.rows) {
        // Each layout opens its own cursor; a null cursor is read as no rows.
        std::unique_ptr<RowCursor> cursor = table.rows();
        TableItem item;
        while (cursor && cursor->next(item)) {
            if (item.kind == TableItem::Kind::Group) {
                // A group item first closes the previous group with its subtotal, then its title
                // asks for room for itself and one row.
                endGroup();
                inGroup = false;
                // Kept with the first row of the group.
                room(groupH + t.rowH, false);
                groupTitle = item.groupTitle;
                inGroup = true;
                placeGroupHeader(groupTitle);
                continue;
            }
            room(t.rowH, true);
            // Cells beyond the column count are ignored, and missing cells leave their columns
            // blank.
            for (qsizetype i = 0; i < table.columns.size() && i < item.cells.size(); ++i) {
                const Column& c = table.columns[i];
                PageItem cell{PageItem::Kind::Text, PageItem::Part::Row, t.cellRect(i, m_y),
                              displayText(item.cells[i], c), TextStyle{table.role, false, c.alignment()}};
                // rowIndex counts data rows only, from 0; group items do not advance it.
                cell.row = rowIndex;
                place(std::move(cell));
            }
            t.group.add(item.cells);
            t.grand.add(item.cells);
            m_y += t.rowH;
            ++rowIndex;
        }
    }
    // Closes the last group's subtotal.
    endGroup();
    // A table with group titles but no data rows still counts as empty.
    if (rowIndex == 0 && !table.emptyText.isEmpty()) {
        room(t.rowH, false);
        place(PageItem{PageItem::Kind::Text, PageItem::Part::Empty, QRectF(t.left() + CellPadding, m_y, t.right() - t.left(), t.rowH),
                       table.emptyText, TextStyle{table.role, false, Align::Left}});
        m_y += t.rowH;
    }
    // Totals are placed even for an empty table, which then shows sums of zero.
    if (table.totals)
        placeSums(t.grand, table.totalLabel, PageItem::Part::Total);
    // Two millimetres follow the table, capped at the usable bottom.
    m_y = std::min(m_y + 2.0, m_bottom);
}

void ReportLayout::layForm(const FormBlock& form)
{
    auto elementItem = [&form](const FormElement& e, QPointF origin) {
        PageItem item;
        item.kind = e.kind == FormElement::Kind::Text ? PageItem::Kind::Text
                    : e.kind == FormElement::Kind::Line ? PageItem::Kind::Line
                                                        : PageItem::Kind::Box;
        item.part = PageItem::Part::Form;
        // Both kinds of form add form.offset to the origin, which is the paper's corner for a page
        // form and the flow's left margin and position for an inline one.
        item.rect = e.rect.translated(origin + form.offset);
        item.text = e.text;
        item.style = e.style;
        item.pen = e.pen;
        item.dashed = e.dashed;
        item.shaded = e.shaded;
        return item;
    };
    if (!form.ownPage) {
        // A form at the page's foot (a tear-off slip) takes the room kept for a continuation note
        // when it fits there: nothing of the part follows it on that page.
        const auto takeFootRoom = [&] {
            if (form.atPageBottom && m_open && m_roomKept && fits(form.height - continuationRoom())) {
                m_bottom += continuationRoom();
                m_roomKept = false;
            }
        };
        // This is asked before ensure() so the form may stay on this page in the kept room, and
        // again after it, because a page opened by ensure() keeps that room anew.
        takeFootRoom();
        ensure(form.height);
        takeFootRoom();
        if (form.atPageBottom)
            m_y = std::max(m_y, m_bottom - form.height);
        const QPointF origin(m_doc.page.contentRect().left(), m_y);
        for (const FormElement& e : form.elements)
            if (!e.background || form.drawBackground)
                place(elementItem(e, origin));
        m_y += form.height;
        // The form counts as content even when every element was a skipped background element.
        m_content = true;
        return;
    }
    // A page holding only bands is not handed on; openPage() below replaces it.
    if (m_open && m_content)
        finishPage();
    // No bands are placed, but an active continuation still keeps its foot room.
    openPage(false);
    for (const FormElement& e : form.elements)
        if (!e.background || form.drawBackground)
            place(elementItem(e, QPointF(0, 0)));
    m_content = true;
    // The flow resumes at continueAt on the same page, never above the content top; without it the
    // page is handed on at once and the next block opens a fresh page.
    if (form.continueAt)
        m_y = std::max(*form.continueAt, m_y);
    else
        finishPage();
}

} // namespace Report
