#pragma once

#include "ReportLayout.h"

#include <QWidget>
#include <functional>

class MessageBoxes;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class ReportPrinter;
class Settings;

// The report preview: the document's pages as they will print, page by page, with zoom and page
// navigation, and the commands Print, Save as PDF and Export CSV.
class TformReportPreview : public QWidget
{
    Q_OBJECT
public:
    // Asks for the file to write: caption, filter, suggested path; empty when cancelled.
    using AskPath = std::function<QString(const QString& caption, const QString& filter, const QString& suggested)>;

    TformReportPreview(Report::Document document, MessageBoxes& boxes, Settings& settings, QWidget* parent = nullptr);
    ~TformReportPreview() override;

    int pageCount() const { return int(m_pages.size()); }
    int currentPage() const { return m_current; }   // from 1
    void showPage(int page);
    // Percent; 0 fits the page's width into the window.
    void setZoom(int percent);
    int zoom() const { return m_zoom; }

    // The commands; the path ones ask through AskPath and answer false when nothing was written.
    void print();
    bool saveAsPdf();
    bool exportCsv();
    bool saveAsPdf(const QString& path);
    bool exportCsv(const QString& path);

    void setAskPath(AskPath ask) { m_askPath = std::move(ask); }

    // Pages whose going out is an event of its own (claim forms are billed as they print): Print
    // and Save as PDF hand the chosen printer or file to the producer, which writes the pages and
    // answers whether it did. After the first success the commands write plain copies again.
    struct Producer {
        std::function<bool(ReportPrinter& printer)> print;
        std::function<bool(const QString& path)> savePdf;
    };
    void setProducer(Producer producer) { m_producer = std::move(producer); }
    bool hasProducer() const { return bool(m_producer.print); }
    // The printer the Print command uses (the desktop program's by default).
    void setPrinter(std::unique_ptr<ReportPrinter> printer);

    QLabel* pageView() const { return m_view; }
    QLabel* pageLabel() const { return m_pageLabel; }
    QComboBox* zoomBox() const { return m_zoomBox; }

    static constexpr const char* SettingsKey = "Report Preview";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    QString suggestedPath(const QString& suffix) const;
    void rememberFolder(const QString& path);

    Report::Document m_document;
    MessageBoxes& m_boxes;
    Settings& m_settings;
    QList<Report::LaidOutPage> m_pages;
    int m_current = 1;
    int m_zoom = 100;
    AskPath m_askPath;
    std::unique_ptr<ReportPrinter> m_printer;
    Producer m_producer;

    QScrollArea* m_scroll = nullptr;
    QLabel* m_view = nullptr;
    QLabel* m_pageLabel = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QPushButton* m_first = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_last = nullptr;
};
