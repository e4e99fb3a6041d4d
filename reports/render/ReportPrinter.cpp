/*
 * Prints through any ReportPrinter: begin() supplies the device, the shared painter fills it, and
 * end() closes it.
 */
#include "ReportPrinter.h"

#include "PagePainter.h"

namespace Report {

int print(const Document& document, ReportPrinter& printer)
{
    QPagedPaintDevice* device = printer.begin(document);
    if (!device)
        return 0;
    const int pages = paintDocument(document, *device);
    printer.end();
    return pages;
}

} // namespace Report
