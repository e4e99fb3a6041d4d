#pragma once

#include "PostingFixture.h"

#include "CsvWriter.h"
#include "FixedSession.h"
#include "PracticeOptions.h"
#include "ReportLayout.h"
#include "SchemaTable.h"
#include "ScriptedMessageBoxes.h"
#include "Settings.h"

#include <QBuffer>
#include <ostream>

// Readable failure messages for texts and amounts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const Currency& amount, std::ostream* os) { *os << amount.toString().toStdString(); }

// A small practice with a session for the reports: the posting tables plus claims and carriers,
// options set by the test, and helpers that read a document as its outputs show it.
class ReportSessionTest : public PostingTest
{
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* table : {"KVCLA", "KVINS", "KVDEP"})
            db().createTable(findSchemaTable(QString::fromLatin1(table))->def);
        settings = std::make_unique<Settings>(QDir(folder()).filePath(QStringLiteral("settings.ini")));
        session = std::make_unique<FixedSession>(db(), boxes, clock, *settings);
        session->setOptions(PracticeOptions());
    }

    void setOption(const QString& column, const Value& value)
    {
        PracticeOptions o = session->options();
        o.set(column, value);
        session->setOptions(o);
    }

    QDate today() const { return clock.now().date(); }

    // The texts of every page, by the part of the table they belong to.
    static QList<Report::PageItem> texts(const Report::Document& d)
    {
        const Report::ApproximateMeasure measure;
        QList<Report::PageItem> out;
        for (const Report::LaidOutPage& page : Report::ReportLayout(d, measure).pages())
            for (const Report::PageItem& item : page.items)
                if (item.kind == Report::PageItem::Kind::Text)
                    out << item;
        return out;
    }

    // The CSV as a spreadsheet reads it: records of fields, quotes undone (lines inside quotes kept).
    static QList<QStringList> csvRecords(const Report::Document& d)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(CsvWriter::write(d, buffer));
        QString text = QString::fromUtf8(buffer.data());
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        QList<QStringList> records;
        QStringList record;
        QString field;
        bool quoted = false, any = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (quoted) {
                if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else if (ch == u'"') {
                    quoted = false;
                } else {
                    field += ch;
                }
            } else if (ch == u'"') {
                quoted = true;
                any = true;
            } else if (ch == u',') {
                record << field;
                field.clear();
                any = true;
            } else if (ch == u'\r') {
            } else if (ch == u'\n') {
                if (any || !field.isEmpty())
                    record << field;
                records << record;
                record.clear();
                field.clear();
                any = false;
            } else {
                field += ch;
                any = true;
            }
        }
        if (any || !field.isEmpty()) {
            record << field;
            records << record;
        }
        return records;
    }

    ScriptedMessageBoxes boxes;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<FixedSession> session;
};
