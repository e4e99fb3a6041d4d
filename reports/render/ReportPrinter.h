#pragma once

#include "ReportDocument.h"

class QPagedPaintDevice;

// Printer output without widgets: the desktop program's printer (with its print dialog) lives in
// reports/ui and implements this; the pages are painted here as for a PDF.
class ReportPrinter
{
public:
    virtual ~ReportPrinter() = default;
    // Chooses the printer (the user may cancel: nullptr) and sets it up for the document's paper.
    virtual QPagedPaintDevice* begin(const Report::Document& document) = 0;
    // After the last page.
    virtual void end() = 0;
};

namespace Report {
// Prints the document; answers the page count, 0 when the printer was not chosen, -1 on failure.
int print(const Document& document, ReportPrinter& printer);
} // namespace Report
