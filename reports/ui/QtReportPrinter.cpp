/*
 * Implements ReportPrinter with a QPrinter that is owned from begin() to end(). The printer is set
 * up for the document's paper before the print dialog opens, so the dialog starts from those
 * settings. A cancel drops the printer at once.
 */
#include "QtReportPrinter.h"

#include "PagePainter.h"

#include <QPrintDialog>
#include <QPrinter>

QtReportPrinter::QtReportPrinter(QWidget* parent) : m_parent(parent) {}

QtReportPrinter::~QtReportPrinter() = default;

QPagedPaintDevice* QtReportPrinter::begin(const Report::Document& document)
{
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Full-page mode drops the printer's own margins, so the layout's margins are the only ones.
    m_printer->setFullPage(true);
    m_printer->setDocName(document.title);
    Report::applyPageSetup(*m_printer, document.page);
    QPrintDialog dialog(m_printer.get(), m_parent);
    if (dialog.exec() != QDialog::Accepted) {
        m_printer.reset();
        return nullptr;
    }
    return m_printer.get();
}

void QtReportPrinter::end()
{
    m_printer.reset();
}
