#pragma once

#include "ReportDocument.h"

// What report logic writes a document with:
//
//     ReportBuilder b(QStringLiteral("Patient Ledger"));
//     b.headerLine({practice, {}, printed}).footerLine({{}, {}, QStringLiteral("Page {page} of {pages}")});
//     b.title(QStringLiteral("Patient Ledger"));
//     TableBuilder& t = b.table();
//     t.column(QStringLiteral("Date"), ColumnType::Date).column(QStringLiteral("Amount"), ColumnType::Money, 1.2, true);
//     t.rows(source).totals(QStringLiteral("Account Total"));
//     Document d = b.build();
namespace Report {

class TableBuilder
{
public:
    TableBuilder& column(const QString& title, ColumnType type = ColumnType::Text, double weight = 1.0,
                         bool total = false);
    // Changes the last column added.
    TableBuilder& align(Align align);
    TableBuilder& picture(const QString& picture);
    TableBuilder& decimals(int decimals);
    TableBuilder& sample(const QString& widest);

    // Rows from a source of their own (streamed), or added here one by one (kept in memory).
    TableBuilder& rows(RowSource source);
    TableBuilder& group(const QString& title);
    TableBuilder& row(QList<Cell> cells);

    // The rows come in groups (group() before each): the CSV column of the group titles is named
    // `csvCaption`; each group ends with its subtotal line unless `subtotals` is false.
    TableBuilder& groups(const QString& csvCaption, bool subtotals = true,
                         const QString& subtotalLabel = QStringLiteral("Subtotal"));
    TableBuilder& totals(const QString& label = QStringLiteral("Total"));
    TableBuilder& role(FontRole role);
    TableBuilder& emptyText(const QString& text);

    Table build() const;

private:
    Table m_table;
    QList<TableItem> m_items;
};

class FormBuilder
{
public:
    // Positions are millimetres from the paper's corner (own page) or from the flow (inline).
    FormBuilder& text(double x, double y, double width, const QString& text, TextStyle style = {});
    FormBuilder& caption(double x, double y, double width, const QString& text, TextStyle style = {FontRole::Small});
    FormBuilder& line(double x1, double y1, double x2, double y2, double pen = 0.25, bool dashed = false);
    FormBuilder& box(double x, double y, double width, double height, double pen = 0.25, bool shaded = false);
    // Lines, boxes and captions added after this belong to the blank form (left out on
    // pre-printed paper); texts are always data.
    FormBuilder& background(bool on = true);
    FormBuilder& offset(QPointF offset);
    FormBuilder& drawBackground(bool on);
    FormBuilder& continueAt(double y);

    FormBlock build() const { return m_form; }

private:
    friend class ReportBuilder;
    FormBlock m_form;
    bool m_background = false;
};

class ReportBuilder
{
public:
    explicit ReportBuilder(const QString& title);

    ReportBuilder& page(const PageSetup& setup);
    ReportBuilder& orientation(Orientation orientation);
    ReportBuilder& headerLine(BandLine line);
    ReportBuilder& footerLine(BandLine line);

    ReportBuilder& title(const QString& text);
    ReportBuilder& heading(const QString& text);
    ReportBuilder& text(const QString& text, TextStyle style = {});
    ReportBuilder& spacer(double height = 4.0);
    ReportBuilder& pageBreak();
    // The notes of a page the flow runs off, until the next call; empty texts end them.
    ReportBuilder& continuation(const QString& foot, const QString& head);

    // The builder stays valid until the next table() or build().
    TableBuilder& table();
    // A form on a page of its own.
    FormBuilder& formPage();
    // A fixed block of `height` in the flow.
    FormBuilder& inlineForm(double height);
    // A fixed block of `height` at the bottom of the page the flow has reached, or of the next page
    // (left otherwise empty) when the flow leaves no room for it. The flow goes on after the page.
    FormBuilder& bottomForm(double height);

    Document build();

private:
    void flush();

    Document m_doc;
    std::unique_ptr<TableBuilder> m_table;
    std::unique_ptr<FormBuilder> m_form;
};

} // namespace Report
