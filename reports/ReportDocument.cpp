/*
 * Holds the helpers behind the report's data model: fixed font sizes and line heights per role,
 * the page's oriented size and content area, band heights and column alignment defaults. It also
 * replaces page numbers in band texts and turns a cell into text in two ways, for the page and for
 * CSV. It ends with an in-memory row source whose cursors all read one shared list.
 */
#include "ReportDocument.h"

#include "Dates.h"
#include "Formats.h"

namespace Report {

double pointSize(FontRole role)
{
    switch (role) {
    case FontRole::Title: return 14;
    case FontRole::Heading: return 11;
    case FontRole::Body: return 8.5;
    case FontRole::Small: return 7;
    case FontRole::Mono: return 8.5;
    }
    return 9;
}

double lineHeight(FontRole role)
{
    // The font's size and a fifth more for the space between lines.
    return pointSize(role) * MmPerPoint * 1.45;
}

QSizeF PageSetup::pageSize() const
{
    // Sorting the two sides lets the paper be given either way round: 215.9 x 279.4 laid out in
    // landscape gives 279.4 x 215.9.
    const double shortSide = std::min(paper.width(), paper.height());
    const double longSide = std::max(paper.width(), paper.height());
    return orientation == Orientation::Portrait ? QSizeF(shortSide, longSide) : QSizeF(longSide, shortSide);
}

QRectF PageSetup::contentRect() const
{
    return QRectF(QPointF(0, 0), pageSize()).marginsRemoved(margins);
}

double Band::height() const
{
    // A band's height is the sum of its lines' fixed heights, so a band without lines is 0 high.
    double h = 0;
    for (const BandLine& line : lines)
        h += lineHeight(line.role);
    return h;
}

Align Column::alignment() const
{
    if (align)
        return *align;
    return type == ColumnType::Money || type == ColumnType::Number ? Align::Right : Align::Left;
}

QString pageText(const QString& text, int page, int pages)
{
    // A text without a brace is returned as it is, skipping both replacements.
    if (!text.contains(u'{'))
        return text;
    QString out = text;
    out.replace(QStringLiteral("{pages}"), QString::number(pages));
    out.replace(QStringLiteral("{page}"), QString::number(page));
    return out;
}

bool needsPageCount(const Document& document)
{
    // Scans the header and the footer, every line and all three of its texts, and stops at the
    // first "{pages}" found.
    for (const Band* band : {&document.header, &document.footer})
        for (const BandLine& line : band->lines)
            for (const QString* text : {&line.left, &line.center, &line.right})
                if (text->contains(QStringLiteral("{pages}")))
                    return true;
    return false;
}

namespace {

// Four decimals, then the trailing zeros past the cents dropped: "12.50", "-0.0125".
QString plainMoney(Currency value)
{
    QString text = value.toString();
    const qsizetype point = text.indexOf(u'.');
    // A value without a point gets ".00", so "12" becomes "12.00".
    if (point < 0)
        return text + QStringLiteral(".00");
    // At least two decimals are kept: "12.5000" is chopped to "12.50", while "-0.0125" has no
    // trailing zero and stays as it is.
    while (text.size() > point + 3 && text.endsWith(u'0'))
        text.chop(1);
    return text;
}

QString plainNumber(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

QString displayText(const Cell& cell, const Column& column)
{
    if (const auto* text = std::get_if<QString>(&cell))
        return *text;
    if (const auto* date = std::get_if<QDate>(&cell))
        return formatMmDdYyyy(*date);
    if (const auto* money = std::get_if<Currency>(&cell))
        return formatNumber(column.picture, *money);
    // With decimals set, fixed notation pads, so 3 with 2 decimals shows "3.00"; without them it
    // uses up to 15 significant digits and no trailing zeros, so 3 shows "3".
    if (const auto* number = std::get_if<double>(&cell))
        return column.decimals > 0 ? QString::number(*number, 'f', column.decimals) : plainNumber(*number);
    return {};
}

QString plainText(const Cell& cell)
{
    if (const auto* text = std::get_if<QString>(&cell))
        return *text;
    if (const auto* date = std::get_if<QDate>(&cell))
        return formatMmDdYyyy(*date);
    if (const auto* money = std::get_if<Currency>(&cell))
        return plainMoney(*money);
    if (const auto* number = std::get_if<double>(&cell))
        return plainNumber(*number);
    return {};
}

bool ListCursor::next(TableItem& item)
{
    if (m_at >= m_items->size())
        return false;
    // Copies the item and moves on; once past the end, every later call answers false.
    item = m_items->at(m_at++);
    return true;
}

RowSource listSource(QList<TableItem> items)
{
    // The list is shared by the cursors rather than given to each: every call of the source starts
    // a new cursor at 0 over the same list, which lives while the source or any cursor holds it.
    auto shared = std::make_shared<const QList<TableItem>>(std::move(items));
    return [shared] { return std::unique_ptr<RowCursor>(new ListCursor(shared)); };
}

} // namespace Report
