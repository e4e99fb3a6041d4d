#pragma once

#include "ReportDocument.h"

#include <QString>

class QIODevice;

// The tables of a document as comma-separated values for a spreadsheet: one header row per table,
// then its rows with plain values (dates MM/DD/YYYY, money and numbers as plain decimals, no
// grouping), fields quoted where they hold a comma, a quote or a line break. A table with groups
// gets a first column with the group's title. Subtotal and total lines are left out: a spreadsheet
// sums for itself. Several tables follow each other, an empty line between them.
namespace CsvWriter {

// One field as written.
QString field(const QString& text);
// A field of a text column: also guarded against being read as a formula by a spreadsheet.
QString textField(const QString& text);

// Writes to an open device; false when the device refused the bytes.
bool write(const Report::Document& document, QIODevice& device);
// Writes the file through a temporary one, so that a failed write leaves nothing under `path`.
// `error` gets the reason.
bool save(const Report::Document& document, const QString& path, QString* error = nullptr);

} // namespace CsvWriter
