/*
 * Writes report tables as CSV. field quotes a value only when it needs quoting, textField also
 * prevents formula reading, write streams every table of a document to a device, and save wraps
 * write in a file that is replaced only when all of it succeeds.
 */
#include "CsvWriter.h"

#include <QSaveFile>

namespace CsvWriter {

QString field(const QString& text)
{
    // Inner quotes are doubled inside the surrounding quotes: a"b is written as "a""b".
    const bool quote = text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r');
    if (!quote)
        return text;
    QString out = text;
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString textField(const QString& text)
{
    // A name or description typed as "=..." must stay text when the file is opened: a leading
    // apostrophe is how spreadsheets mark a cell as text.
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // The apostrophe is added before quoting, so "=1,2" is written as "'=1,2" inside quotes.
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        return field(u'\'' + text);
    return field(text);
}

namespace {

QString line(const QStringList& fields)
{
    return fields.join(u',') + QStringLiteral("\r\n");
}

} // namespace

bool write(const Report::Document& document, QIODevice& device)
{
    using namespace Report;
    // A byte-order mark, so spreadsheets read the names as UTF-8.
    if (device.write("\xEF\xBB\xBF") != 3)
        return false;
    bool first = true;
    for (const Block& block : document.blocks) {
        // Only table blocks that have a row source are written; other blocks produce nothing.
        const auto* table = std::get_if<Table>(&block);
        if (!table || !table->rows)
            continue;
        // The blank separator line goes before every table except the first.
        if (!first && device.write("\r\n") != 2)
            return false;
        first = false;
        std::unique_ptr<RowCursor> cursor = table->rows();
        TableItem item;
        // The first item is read before the header because a leading group item also adds the
        // group column to a table not flagged as grouped.
        bool have = cursor && cursor->next(item);
        const bool grouped = table->grouped || (have && item.kind == TableItem::Kind::Group);
        QStringList header;
        if (grouped)
            header.append(field(table->groupCaption));
        for (const Column& c : table->columns)
            header.append(field(c.title));
        if (device.write(line(header).toUtf8()) < 0)
            return false;
        QString group;
        for (; have; have = cursor->next(item)) {
            // A group item writes no line; its title fills the first column of the rows that
            // follow.
            if (item.kind == TableItem::Kind::Group) {
                group = item.groupTitle;
                continue;
            }
            QStringList fields;
            if (grouped)
                fields.append(textField(group));
            for (qsizetype i = 0; i < table->columns.size(); ++i) {
                // Rows shorter than the column list are padded with empty cells, so every line has
                // as many fields as the header.
                const Cell cell = i < item.cells.size() ? item.cells[i] : Cell{};
                // Only string cells get the formula guard; dates, money and numbers go through
                // plainText and field.
                fields.append(std::holds_alternative<QString>(cell) ? textField(plainText(cell)) : field(plainText(cell)));
            }
            if (device.write(line(fields).toUtf8()) < 0)
                return false;
        }
    }
    return true;
}

bool save(const Report::Document& document, const QString& path, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (!write(document, file)) {
        if (error)
            *error = file.errorString();
        // cancelWriting discards the temporary file, so a failed write leaves any existing file at
        // path unchanged.
        file.cancelWriting();
        return false;
    }
    // commit is what replaces the file at path; until it succeeds nothing there changes.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace CsvWriter
