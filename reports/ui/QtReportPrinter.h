#pragma once

#include "ReportPrinter.h"

#include <memory>

class QPrinter;
class QWidget;

// The workstation's printers: the print dialog chooses one; pages go out at the paper's full size.
class QtReportPrinter final : public ReportPrinter
{
public:
    explicit QtReportPrinter(QWidget* parent);
    ~QtReportPrinter() override;

    QPagedPaintDevice* begin(const Report::Document& document) override;
    void end() override;

private:
    QWidget* m_parent;
    std::unique_ptr<QPrinter> m_printer;
};
