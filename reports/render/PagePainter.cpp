/*
 * Draws laid-out report pages onto a paged paint device. Layout works in millimetres and measures
 * text on a fixed 1200 dpi image, so widths do not depend on the screen. Painting converts
 * millimetres to device pixels through the device's logical dpi. paintDocument runs the layout
 * once just to count pages when the document needs the count, then runs it again to paint, opening
 * the painter on the first page and starting a new device page for each later one.
 */
#include "PagePainter.h"

#include <algorithm>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <map>

namespace Report {

QFont fontFor(const TextStyle& style)
{
    // The style hint lets Qt pick a similar font when the named family is not installed.
    QFont font(style.role == FontRole::Mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    font.setStyleHint(style.role == FontRole::Mono ? QFont::Monospace : QFont::SansSerif);
    font.setPointSizeF(pointSize(style.role));
    font.setBold(style.bold);
    return font;
}

namespace {

// A device of fixed resolution to measure on, so widths do not depend on the screen.
constexpr int MeasureDpi = 1200;

const QImage& measureDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        // 1200 / 0.0254 = 47244.09, and adding 0.5 rounds it to 47244 dots per metre.
        const int dpm = int(MeasureDpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}

} // namespace

double FontMeasure::width(const QString& text, const TextStyle& style) const
{
    const QFontMetricsF metrics(fontFor(style), &measureDevice());
    // Pixels at 1200 dpi become millimetres: 600 pixels × 25.4 / 1200 = 12.7 mm.
    return metrics.horizontalAdvance(text) * 25.4 / MeasureDpi;
}

void paintPage(QPainter& painter, const LaidOutPage& page, int pageCount)
{
    QPaintDevice* device = painter.device();
    // sx and sy are pixels per millimetre; at 300 dpi, sx is about 11.81.
    const double sx = device->logicalDpiX() / 25.4;
    const double sy = device->logicalDpiY() / 25.4;
    auto toDevice = [&](const QRectF& r) { return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // Fonts and their metrics on this device, made once per style rather than per text.
    struct Styled {
        QFont font;
        QFontMetricsF metrics;
    };
    // Keyed by role and bold only, which are the only parts of the style fontFor reads.
    std::map<std::pair<int, bool>, Styled> styled;
    auto styleOf = [&](const TextStyle& style) -> const Styled& {
        const std::pair<int, bool> key{int(style.role), style.bold};
        auto it = styled.find(key);
        if (it == styled.end()) {
            QFont font = fontFor(style);
            // Metrics are taken on the painting device, so eliding measures as the device draws.
            it = styled.emplace(key, Styled{font, QFontMetricsF(font, device)}).first;
        }
        return it->second;
    };
    // Shading first, so that it never covers a text or line inside it.
    for (const PageItem& item : page.items)
        if (item.kind == PageItem::Kind::Box && item.shaded)
            painter.fillRect(toDevice(item.rect), QColor(225, 225, 225));
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Text: {
            // Only band items go through pageText with this page's number and the page count.
            const QString text = item.part == PageItem::Part::Band ? pageText(item.text, page.number, pageCount) : item.text;
            if (text.isEmpty())
                break;
            const Styled& st = styleOf(item.style);
            painter.setFont(st.font);
            painter.setPen(Qt::black);
            const QRectF rect = toDevice(item.rect);
            const QFontMetricsF& metrics = st.metrics;
            // The half-pixel slack keeps rounding from eliding text that fits.
            const QString shown = metrics.horizontalAdvance(text) > rect.width() + 0.5
                                      ? metrics.elidedText(text, Qt::ElideRight, rect.width())
                                      : text;
            Qt::Alignment align = Qt::AlignVCenter;
            align |= item.style.align == Align::Right    ? Qt::AlignRight
                     : item.style.align == Align::Center ? Qt::AlignHCenter
                                                         : Qt::AlignLeft;
            painter.drawText(rect, int(align) | Qt::TextSingleLine, shown);
            break;
        }
        case PageItem::Kind::Line:
        case PageItem::Kind::Box: {
            QPen pen(Qt::black);
            // The pen width in millimetres becomes pixels, with at least half a pixel so hairlines
            // still show.
            pen.setWidthF(std::max(item.pen * sx, 0.5));
            if (item.dashed)
                pen.setStyle(Qt::DashLine);
            painter.setPen(pen);
            const QRectF rect = toDevice(item.rect);
            if (item.kind == PageItem::Kind::Line) {
                // A line runs from the rectangle's top-left to its bottom-right, so a horizontal
                // rule is a rectangle of zero height.
                painter.drawLine(rect.topLeft(), rect.bottomRight());
            } else {
                painter.drawRect(rect);
            }
            break;
        }
        }
    }
    painter.restore();
}

void applyPageSetup(QPagedPaintDevice& device, const PageSetup& setup)
{
    // The paper size is used exactly as given in millimetres. Margins are zero because the layout
    // positions every item itself.
    const QPageSize size(setup.paper, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    const QPageLayout layout(size,
                             setup.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                             QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    device.setPageLayout(layout);
}

int paintDocument(const Document& document, QPagedPaintDevice& device)
{
    const FontMeasure measure;
    int pageCount = 0;
    // When the count is not needed, pageCount stays 0, and the counting pass paints nothing.
    if (needsPageCount(document))
        pageCount = ReportLayout(document, measure).run([](LaidOutPage&) {});
    QPainter painter;
    bool first = true;
    bool painting = true;
    const int painted = ReportLayout(document, measure).run([&](LaidOutPage& page) {
        // Once begin or newPage fails, the remaining pages are skipped.
        if (!painting)
            return;
        if (first) {
            painting = painter.begin(&device);
            first = false;
        } else {
            painting = device.newPage();
        }
        if (painting)
            paintPage(painter, page, pageCount);
    });
    if (painter.isActive())
        painter.end();
    // Returns -1 if opening the device or any page failed; otherwise it returns the number of
    // pages the layout produced.
    return painting ? painted : -1;
}

} // namespace Report
