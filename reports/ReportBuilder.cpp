/*
 * The builders put a Report::Document together step by step. ReportBuilder appends blocks in call
 * order, while at most one pending TableBuilder or FormBuilder collects a table or form. Every
 * call that adds a block first flushes the pending builder, so its table or form lands before the
 * new block, and the builder handed out earlier is destroyed at that point. TableBuilder's
 * per-column calls change the column added last and do nothing before the first column. build()
 * flushes once more and returns the document as it stands.
 */
#include "ReportBuilder.h"

namespace Report {

TableBuilder& TableBuilder::column(const QString& title, ColumnType type, double weight, bool total)
{
    Column c;
    c.title = title;
    c.type = type;
    c.weight = weight;
    c.total = total;
    m_table.columns.append(c);
    return *this;
}

// Like align(), picture() and decimals(), this does nothing when no column has been added yet, so
// calling it before column() is silently ignored.
TableBuilder& TableBuilder::sample(const QString& widest)
{
    if (!m_table.columns.isEmpty())
        m_table.columns.last().sample = widest;
    return *this;
}

TableBuilder& TableBuilder::align(Align align)
{
    if (!m_table.columns.isEmpty())
        m_table.columns.last().align = align;
    return *this;
}

TableBuilder& TableBuilder::picture(const QString& picture)
{
    if (!m_table.columns.isEmpty())
        m_table.columns.last().picture = picture;
    return *this;
}

TableBuilder& TableBuilder::decimals(int decimals)
{
    if (!m_table.columns.isEmpty())
        m_table.columns.last().decimals = decimals;
    return *this;
}

// A source set here wins over group() and row(): build() turns m_items into a list source only
// when no source was given.
TableBuilder& TableBuilder::rows(RowSource source)
{
    m_table.rows = std::move(source);
    return *this;
}

TableBuilder& TableBuilder::group(const QString& title)
{
    m_items.append(TableItem{TableItem::Kind::Group, title, {}});
    return *this;
}

TableBuilder& TableBuilder::row(QList<Cell> cells)
{
    m_items.append(TableItem{TableItem::Kind::Row, {}, std::move(cells)});
    return *this;
}

// Only sets flags on the table and adds no items, so each group still needs its group() before its
// rows.
TableBuilder& TableBuilder::groups(const QString& csvCaption, bool subtotals, const QString& subtotalLabel)
{
    m_table.grouped = true;
    m_table.groupCaption = csvCaption;
    m_table.subtotals = subtotals;
    m_table.subtotalLabel = subtotalLabel;
    return *this;
}

TableBuilder& TableBuilder::totals(const QString& label)
{
    m_table.totals = true;
    m_table.totalLabel = label;
    return *this;
}

TableBuilder& TableBuilder::role(FontRole role)
{
    m_table.role = role;
    return *this;
}

TableBuilder& TableBuilder::emptyText(const QString& text)
{
    m_table.emptyText = text;
    return *this;
}

// Works on a copy, so build() can be called more than once. Example: with no source, group(A),
// row(r1), row(r2) becomes a list source of those three items in that order.
Table TableBuilder::build() const
{
    Table t = m_table;
    if (!t.rows)
        t.rows = listSource(m_items);
    return t;
}

FormBuilder& FormBuilder::text(double x, double y, double width, const QString& text, TextStyle style)
{
    // The box is one line of the style's font role high. Texts always get a false background flag,
    // whatever background() was set to, so they print as data.
    m_form.elements.append(FormElement{FormElement::Kind::Text, QRectF(x, y, width, lineHeight(style.role)), text,
                                       style, 0, false, false, false});
    return *this;
}

// Unlike text(), a caption takes the current background flag, so one added after background(true)
// belongs to the blank form.
FormBuilder& FormBuilder::caption(double x, double y, double width, const QString& text, TextStyle style)
{
    m_form.elements.append(FormElement{FormElement::Kind::Text, QRectF(x, y, width, lineHeight(style.role)), text,
                                       style, 0, m_background, false, false});
    return *this;
}

// The two end points become the rectangle's corners without reordering, so the rectangle carries
// the line's direction rather than a normalized box.
FormBuilder& FormBuilder::line(double x1, double y1, double x2, double y2, double pen, bool dashed)
{
    m_form.elements.append(FormElement{FormElement::Kind::Line, QRectF(QPointF(x1, y1), QPointF(x2, y2)), {}, {}, pen,
                                       m_background, dashed, false});
    return *this;
}

FormBuilder& FormBuilder::box(double x, double y, double width, double height, double pen, bool shaded)
{
    m_form.elements.append(FormElement{FormElement::Kind::Box, QRectF(x, y, width, height), {}, {}, pen, m_background,
                                       false, shaded});
    return *this;
}

// Affects only elements added afterwards; each element keeps the flag it was added with.
FormBuilder& FormBuilder::background(bool on)
{
    m_background = on;
    return *this;
}

FormBuilder& FormBuilder::offset(QPointF offset)
{
    m_form.offset = offset;
    return *this;
}

FormBuilder& FormBuilder::drawBackground(bool on)
{
    m_form.drawBackground = on;
    return *this;
}

FormBuilder& FormBuilder::continueAt(double y)
{
    m_form.continueAt = y;
    return *this;
}

ReportBuilder::ReportBuilder(const QString& title)
{
    m_doc.title = title;
}

ReportBuilder& ReportBuilder::page(const PageSetup& setup)
{
    m_doc.page = setup;
    return *this;
}

ReportBuilder& ReportBuilder::orientation(Orientation orientation)
{
    m_doc.page.orientation = orientation;
    return *this;
}

ReportBuilder& ReportBuilder::headerLine(BandLine line)
{
    m_doc.header.lines.append(std::move(line));
    return *this;
}

ReportBuilder& ReportBuilder::footerLine(BandLine line)
{
    m_doc.footer.lines.append(std::move(line));
    return *this;
}

// Goes through text(), so a title or heading also flushes any pending table or form.
ReportBuilder& ReportBuilder::title(const QString& text)
{
    return this->text(text, TextStyle{FontRole::Title, true, Align::Center});
}

ReportBuilder& ReportBuilder::heading(const QString& text)
{
    return this->text(text, TextStyle{FontRole::Heading, true, Align::Left});
}

ReportBuilder& ReportBuilder::text(const QString& text, TextStyle style)
{
    // Flushing first keeps document order: a table still being built goes in before this text.
    flush();
    m_doc.blocks.append(TextBlock{text, style});
    return *this;
}

ReportBuilder& ReportBuilder::spacer(double height)
{
    flush();
    m_doc.blocks.append(Spacer{height});
    return *this;
}

ReportBuilder& ReportBuilder::pageBreak()
{
    flush();
    m_doc.blocks.append(PageBreak{});
    return *this;
}

ReportBuilder& ReportBuilder::continuation(const QString& foot, const QString& head)
{
    flush();
    m_doc.blocks.append(Continuation{foot, head});
    return *this;
}

// The previous TableBuilder is flushed and then destroyed here, so a reference kept from an
// earlier table() must not be used after this call.
TableBuilder& ReportBuilder::table()
{
    flush();
    m_table = std::make_unique<TableBuilder>();
    return *m_table;
}

FormBuilder& ReportBuilder::formPage()
{
    flush();
    m_form = std::make_unique<FormBuilder>();
    return *m_form;
}

// Shares the form slot with formPage(); clearing ownPage puts the block in the flow at the given
// height.
FormBuilder& ReportBuilder::inlineForm(double height)
{
    flush();
    m_form = std::make_unique<FormBuilder>();
    m_form->m_form.ownPage = false;
    m_form->m_form.height = height;
    return *m_form;
}

FormBuilder& ReportBuilder::bottomForm(double height)
{
    // Goes through inlineForm(), so it also flushes and sets the height, then marks the block for
    // the page bottom.
    FormBuilder& f = inlineForm(height);
    f.m_form.atPageBottom = true;
    return f;
}

// Only one of the two can be pending, because each creator flushes first. Both are reset
// afterwards, so a second flush adds nothing.
void ReportBuilder::flush()
{
    if (m_table)
        m_doc.blocks.append(m_table->build());
    if (m_form)
        m_doc.blocks.append(m_form->build());
    m_table.reset();
    m_form.reset();
}

// m_doc is kept, so a later build() returns these blocks again plus anything added since.
Document ReportBuilder::build()
{
    flush();
    return m_doc;
}

} // namespace Report
