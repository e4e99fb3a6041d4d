#pragma once

#include "ReportDocument.h"

#include <QString>

class QIODevice;

// A document as a PDF file.
namespace PdfRenderer {

// Writes the PDF onto an open device; answers the page count, or -1 when it could not be written.
int write(const Report::Document& document, QIODevice& device);
// Writes the file through a temporary one, so that a failed write leaves nothing under `path`;
// `error` gets the reason. Answers the page count, or -1.
int save(const Report::Document& document, const QString& path, QString* error = nullptr);

} // namespace PdfRenderer
