/*
 * Turns a report document into PDF output. write() sets up a QPdfWriter on a device the caller has
 * opened, and hands it to the shared page painter. save() wraps write() in a QSaveFile, so the
 * file at the path is replaced only when every step succeeds.
 */
#include "PdfRenderer.h"

#include "PagePainter.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace PdfRenderer {

int write(const Report::Document& document, QIODevice& device)
{
    QPdfWriter writer(&device);
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("Tollmark"));
    // Coordinates are device pixels: 600 per inch keeps positions to a twentieth of a millimetre.
    writer.setResolution(600);
    // The paper size is set before any painting, because paintDocument expects a device that is
    // already set up.
    Report::applyPageSetup(writer, document.page);
    return Report::paintDocument(document, writer);
}

int save(const Report::Document& document, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return -1;
    }
    const int pages = write(document, file);
    // The file's own error is checked as well as the page count, because a write failure on the
    // file need not show in the count.
    if (pages < 0 || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString().isEmpty() ? QStringLiteral("The PDF could not be written.") : file.errorString();
        // Discards the temporary file, so nothing appears under path.
        file.cancelWriting();
        return -1;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return -1;
    }
    return pages;
}

} // namespace PdfRenderer
