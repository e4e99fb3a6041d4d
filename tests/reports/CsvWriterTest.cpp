// CSV export of report tables: what a spreadsheet must read back unchanged.

#include "CsvWriter.h"
#include "ReportBuilder.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Report;

// Each row of the table goes through both `field` and `textField`. `field` quotes a value only
// when it holds a comma, a double quote, a CR or an LF, and it doubles any quote inside.
// `textField` also puts an apostrophe before text that starts with `=`, `+`, `-` or `@`. It then
// quotes by the same rule, so `=HYPERLINK("x")` becomes `"'=HYPERLINK(""x"")"`. An apostrophe
// inside the text, as in O'Brien, is left alone.
TEST(CsvWriterTest, FieldsAreQuotedWhenTheyHoldCommasQuotesOrLineBreaks)
{
    // Holds the input, the expected `field` output and the expected `textField` output, all as
    // UTF-8.
    const struct {
        const char* in;
        const char* field;
        const char* textField;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"", "", ""},
        {"Doe, Jane", "\"Doe, Jane\"", "\"Doe, Jane\""},
        {"5\" splint", "\"5\"\" splint\"", "\"5\"\" splint\""},
        {"\"quoted\"", "\"\"\"quoted\"\"\"", "\"\"\"quoted\"\"\""},
        {"two\nlines", "\"two\nlines\"", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\"", "\"cr\rhere\""},
        {"a,\"b\"\r\nc", "\"a,\"\"b\"\"\r\nc\"", "\"a,\"\"b\"\"\r\nc\""},
        // Text that a spreadsheet would take for a formula stays text.
        {"=HYPERLINK(\"x\")", "\"=HYPERLINK(\"\"x\"\")\"", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "+1", "'+1"},
        {"-Primary", "-Primary", "'-Primary"},
        {"@SUM(A1)", "@SUM(A1)", "'@SUM(A1)"},
        {"O'Brien", "O'Brien", "O'Brien"},
    };
    for (const auto& c : cases) {
        // Names the input in any failure message, since the loop would otherwise report only the
        // line of the check.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CsvWriter::field(QString::fromUtf8(c.in)), QString::fromUtf8(c.field));
        EXPECT_EQ(CsvWriter::textField(QString::fromUtf8(c.in)), QString::fromUtf8(c.textField));
    }
}

// The title goes nowhere, and the groups label becomes the first column, with the group name
// repeated on each row. Dates are written as MM/dd/yyyy. Numbers lose trailing zeros, so 2.0 gives
// 2. Money keeps at least two decimals: `fromCents(-123456)` gives -1234.56, `fromRaw(10125)`
// gives 1.0125 and an empty `Currency` gives 0.00. Empty cells write nothing, totals rows are left
// out, and a blank line separates tables.
TEST(CsvWriterTest, TablesGetOneHeaderRowAndPlainValuesWithTheirGroups)
{
    ReportBuilder b(QStringLiteral("Day sheet"));
    b.title(QStringLiteral("Not in the CSV"));
    b.table()
        .column(QStringLiteral("Date"), ColumnType::Date)
        .column(QStringLiteral("Patient, name"))
        .column(QStringLiteral("Units"), ColumnType::Number, 1, true)
        .column(QStringLiteral("Amount"), ColumnType::Money, 1, true)
        .groups(QStringLiteral("Provider"))
        .group(QStringLiteral("DR1 Smith, John"))
        .row({QDate(2026, 3, 2), QStringLiteral("Doe, \"JJ\" Jane"), 1.5, Currency::fromCents(-123456)})
        .row({QDate(2026, 12, 31), QStringLiteral("Roe\nRichard"), 2.0, Currency::fromRaw(10125)})
        .group(QStringLiteral("DR2"))
        .row({QDate(), QString(), Cell{}, Currency()})
        .totals();
    // This table has no groups, so no group column is written ahead of its header.
    b.table().column(QStringLiteral("Code")).column(QStringLiteral("Count"), ColumnType::Number).row({QStringLiteral("99213"), 3.0});
    QBuffer buffer;
    // The buffer must be open for writing before `write` is handed it.
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(CsvWriter::write(b.build(), buffer));
    // The output starts with the UTF-8 byte order mark, and each record ends in CRLF. A bare LF
    // inside a quoted field stays as it is.
    const QByteArray expected =
        "\xEF\xBB\xBF"
        "Provider,Date,\"Patient, name\",Units,Amount\r\n"
        "\"DR1 Smith, John\",03/02/2026,\"Doe, \"\"JJ\"\" Jane\",1.5,-1234.56\r\n"
        "\"DR1 Smith, John\",12/31/2026,\"Roe\nRichard\",2,1.0125\r\n"
        "DR2,,,,0.00\r\n"
        "\r\n"
        "Code,Count\r\n"
        "99213,3\r\n";
    // The comparison is on `std::string` so that a mismatch prints both texts.
    EXPECT_EQ(buffer.data().toStdString(), expected.toStdString());
}

// Saving into a folder that does not exist must fail, report an error and create no file. Saving
// to a good path then writes the mark, the header and the one row.
TEST(CsvWriterTest, AFailedSaveLeavesNothingUnderTheFileName)
{
    QTemporaryDir dir;
    ReportBuilder b(QStringLiteral("x"));
    b.table().column(QStringLiteral("A")).row({QStringLiteral("1")});
    const Document d = b.build();
    QString error;
    const QString missingFolder = dir.filePath(QStringLiteral("no such folder/out.csv"));
    EXPECT_FALSE(CsvWriter::save(d, missingFolder, &error));
    EXPECT_FALSE(error.isEmpty());
    // No partial or temporary file may be left under the requested name.
    EXPECT_FALSE(QFile::exists(missingFolder));

    const QString path = dir.filePath(QStringLiteral("out.csv"));
    ASSERT_TRUE(CsvWriter::save(d, path, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\xEF\xBB\xBF" "A\r\n1\r\n"));
}
