#pragma once

#include "ReportLayout.h"

#include <QFont>

class QPagedPaintDevice;
class QPainter;
class QPaintDevice;

// Painting laid-out pages with Qt Gui (no widgets): onto a PDF writer, a printer or an image.
namespace Report {

// The font of a role: DejaVu Sans (Mono for the mono role) at the role's point size.
QFont fontFor(const TextStyle& style);

// Text widths from the fonts the pages are painted with.
class FontMeasure final : public TextMeasure
{
public:
    double width(const QString& text, const TextStyle& style) const override;
};

// Paints one page. The painter's device gives the scale: its logical resolution maps millimetres
// to device pixels, and fonts keep their point sizes. Texts too wide for their box are cut short
// with "...".
void paintPage(QPainter& painter, const LaidOutPage& page, int pageCount);

// Paper size and orientation of the document on a PDF writer or a printer, without margins of
// the device's own (the layout keeps the document's margins).
void applyPageSetup(QPagedPaintDevice& device, const PageSetup& setup);

// Lays the document out and paints every page onto `device` (already set up, not yet painted
// on). Pages are painted as they are laid out; when a band shows "{pages}" the pages are counted
// in a first pass. Answers the page count, or -1 when the device could not be painted on.
int paintDocument(const Document& document, QPagedPaintDevice& device);

} // namespace Report
