/*
 * Shows a laid-out report one page at a time as an image in a scroll area, and offers printing,
 * PDF and CSV output of the same document. The constructor lays the document out once into
 * m_pages. Navigation and zoom both end in render(), which paints only the current page at the
 * chosen scale. The file commands ask for a path through m_askPath, which the constructor sets to
 * a save dialog and setAskPath can replace. Each command reports its failures through MessageBoxes
 * and, after a successful write, stores the file's folder in Settings as the next suggestion.
 */
#include "TformReportPreview.h"

#include "CsvWriter.h"
#include "DataError.h"
#include "MessageBoxes.h"
#include "PagePainter.h"
#include "PdfRenderer.h"
#include "QtReportPrinter.h"
#include "Settings.h"

#include <algorithm>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& text, QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Keeps Enter from pressing a focused toolbar button when the preview sits inside a dialog.
    b->setAutoDefault(false);
    return b;
}

// A file name from a report title: what is not safe in a file name becomes "_".
QString fileStem(const QString& title)
{
    // Letters, digits, spaces and hyphens are kept; anything else becomes "_". For example, "Day
    // Sheet (all)" gives "Day Sheet _all_".
    QString stem;
    for (const QChar c : title)
        stem += c.isLetterOrNumber() || c == u' ' || c == u'-' ? c : u'_';
    // Trims the ends and collapses runs of whitespace. Only a title that is empty or all spaces
    // falls back to "Report".
    stem = stem.simplified();
    return stem.isEmpty() ? QStringLiteral("Report") : stem;
}

} // namespace

TformReportPreview::TformReportPreview(Report::Document document, MessageBoxes& boxes, Settings& settings, QWidget* parent)
    : QWidget(parent), m_document(std::move(document)), m_boxes(boxes), m_settings(settings)
{
    setObjectName(QStringLiteral("TformReportPreview"));
    setWindowTitle(m_document.title.isEmpty() ? QStringLiteral("Report Preview") : m_document.title);
    m_askPath = [this](const QString& caption, const QString& filter, const QString& suggested) {
        return QFileDialog::getSaveFileName(this, caption, suggested, filter);
    };

    auto* bar = new QHBoxLayout;
    auto* printButton = button(QStringLiteral("&Print"), this, QStringLiteral("btnPrint"));
    auto* pdfButton = button(QStringLiteral("Save as &PDF"), this, QStringLiteral("btnSavePdf"));
    auto* csvButton = button(QStringLiteral("Export &CSV"), this, QStringLiteral("btnExportCsv"));
    m_first = button(QStringLiteral("|<"), this, QStringLiteral("btnFirst"));
    m_previous = button(QStringLiteral("<"), this, QStringLiteral("btnPrevious"));
    m_next = button(QStringLiteral(">"), this, QStringLiteral("btnNext"));
    m_last = button(QStringLiteral(">|"), this, QStringLiteral("btnLast"));
    m_first->setToolTip(QStringLiteral("First page"));
    m_previous->setToolTip(QStringLiteral("Previous page (Page Up)"));
    m_next->setToolTip(QStringLiteral("Next page (Page Down)"));
    m_last->setToolTip(QStringLiteral("Last page"));
    m_previous->setShortcut(QKeySequence(Qt::Key_PageUp));
    m_next->setShortcut(QKeySequence(Qt::Key_PageDown));
    for (QPushButton* nav : {m_first, m_previous, m_next, m_last})
        nav->setMaximumWidth(40);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    m_zoomBox->addItem(QStringLiteral("Page Width"), 0);
    for (int percent : {50, 75, 100, 125, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    // This is set before the signal is connected, so it only selects the item; m_zoom already
    // starts at 100.
    m_zoomBox->setCurrentIndex(m_zoomBox->findData(100));
    auto* closeButton = button(QStringLiteral("&Close"), this, QStringLiteral("btnClose"));

    bar->addWidget(printButton);
    bar->addWidget(pdfButton);
    bar->addWidget(csvButton);
    bar->addSpacing(16);
    bar->addWidget(m_first);
    bar->addWidget(m_previous);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
    bar->addWidget(m_zoomBox);
    bar->addStretch(1);
    bar->addWidget(closeButton);

    m_view = new QLabel;
    m_view->setObjectName(QStringLiteral("pageView"));
    m_view->setAlignment(Qt::AlignCenter);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    // The label takes the page image's size; the scroll area centres it and scrolls over it.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(printButton, &QPushButton::clicked, this, [this] { print(); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { saveAsPdf(); });
    connect(csvButton, &QPushButton::clicked, this, [this] { exportCsv(); });
    connect(m_first, &QPushButton::clicked, this, [this] { showPage(1); });
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_current - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_current + 1); });
    connect(m_last, &QPushButton::clicked, this, [this] { showPage(pageCount()); });
    // A change of the selected item passes that item's data to setZoom; the "Page Width" item
    // carries 0.
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this] { setZoom(m_zoomBox->currentData().toInt()); });
    connect(closeButton, &QPushButton::clicked, this, [this] {
        // Inside the workspace the sub-window is what closes.
        if (parentWidget() && parentWidget()->inherits("QMdiSubWindow"))
            parentWidget()->close();
        else
            close();
    });

    // Lets eventFilter see the viewport's resizes, which Page Width zoom has to follow.
    m_scroll->viewport()->installEventFilter(this);
    const Report::FontMeasure measure;
    // The pages are laid out only once, here; zoom and navigation repaint from this list without
    // laying the document out again.
    m_pages = Report::ReportLayout(m_document, measure).pages();
    resize(900, 800);
    // A landscape page at the screen's own size is wider than the window: it opens at the page's width.
    const QSizeF pageMm = m_document.page.pageSize();
    if (pageMm.width() > pageMm.height()) {
        m_zoom = 0;
        // The signal is connected by now, so this also runs setZoom(0). m_pages is already filled
        // at this point, so that render draws a real page.
        m_zoomBox->setCurrentIndex(m_zoomBox->findData(0));
    }
    showPage(1);
}

TformReportPreview::~TformReportPreview() = default;

void TformReportPreview::setPrinter(std::unique_ptr<ReportPrinter> printer)
{
    m_printer = std::move(printer);
}

void TformReportPreview::showPage(int page)
{
    // Clamps into 1..pageCount. For example, 7 on a 5-page report shows page 5. With no pages the
    // lower bound of 1 still holds, and render draws nothing.
    m_current = std::clamp(page, 1, std::max(pageCount(), 1));
    m_pageLabel->setText(QStringLiteral("Page %1 of %2").arg(m_current).arg(pageCount()));
    m_first->setEnabled(m_current > 1);
    m_previous->setEnabled(m_current > 1);
    m_next->setEnabled(m_current < pageCount());
    m_last->setEnabled(m_current < pageCount());
    render();
    // Each newly shown page starts at its top.
    m_scroll->verticalScrollBar()->setValue(0);
}

void TformReportPreview::setZoom(int percent)
{
    m_zoom = percent;
    // A percent that is not in the list, such as 80, still takes effect, and the combo box keeps
    // its old item.
    const int index = m_zoomBox->findData(percent);
    // Setting the index emits currentIndexChanged, which calls setZoom again with the same value.
    // In that inner call the index already matches, so the recursion stops there.
    if (index >= 0 && index != m_zoomBox->currentIndex())
        m_zoomBox->setCurrentIndex(index);
    render();
}

bool TformReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Page Width follows the viewport itself: the window's own resize comes before the scroll
    // area has laid its viewport out.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_zoom == 0)
        render();
    return QWidget::eventFilter(watched, event);
}

void TformReportPreview::render()
{
    // An empty report has no m_pages[m_current - 1] to draw.
    if (m_pages.isEmpty())
        return;
    const QSizeF pageMm = m_document.page.pageSize();
    // Pixels per millimetre: the zoom of the screen's own size, or the width of the window.
    double perMm = logicalDpiX() / 25.4 * (m_zoom > 0 ? m_zoom : 100) / 100.0;
    if (m_zoom == 0) {
        // The 24 px leaves room for the frame and the vertical scroll bar. A viewport narrower
        // than 224 px still draws at 200 px.
        const int room = m_scroll->viewport()->width() - 24;
        // For example, a viewport 874 px wide gives 850 / 210 ≈ 4.05 px/mm.
        perMm = std::max(room, 200) / pageMm.width();
    }
    // The size is rounded to the nearest pixel. This logical size is also given to the label,
    // since the scroll area does not resize it.
    const QSize size(int(pageMm.width() * perMm + 0.5), int(pageMm.height() * perMm + 0.5));
    // Drawn in the screen's own pixels, so a scaled screen shows sharp text rather than a
    // magnified picture.
    const qreal ratio = std::max<qreal>(1.0, devicePixelRatioF());
    // At a ratio of 1.5, a 794×1123 page becomes a 1191×1685 image.
    QImage image((QSizeF(size) * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // The image's resolution is set to the scale, e.g. 3.78 px/mm becomes 3780 dots per metre.
    // Painting done in physical units then lands at the same scale as the page size.
    const int dpm = int(perMm * 1000 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    // m_current is always in 1..pageCount here, because showPage clamps it and the empty case has
    // already returned.
    Report::paintPage(painter, m_pages[m_current - 1], pageCount());
    painter.end();
    m_view->setPixmap(QPixmap::fromImage(image));
    // Needed because widgetResizable is off: without it the label would not take the image's size.
    m_view->resize(size);
}

QString TformReportPreview::suggestedPath(const QString& suffix) const
{
    // The folder last written to, stored under the "Report Preview" dialog key; the home folder if
    // none has been saved yet.
    const QString folder = m_settings.readString(Settings::dialogKey(QString::fromLatin1(SettingsKey)),
                                                 QStringLiteral("Folder"), QDir::homePath());
    return QDir(folder).filePath(fileStem(m_document.title) + suffix);
}

void TformReportPreview::rememberFolder(const QString& path)
{
    // Stores the folder of the written file, not the file itself. Only successful writes reach
    // here.
    m_settings.writeString(Settings::dialogKey(QString::fromLatin1(SettingsKey)), QStringLiteral("Folder"),
                           QFileInfo(path).absolutePath());
}

void TformReportPreview::print()
{
    // Created on first use unless setPrinter supplied one, and kept for later prints.
    if (!m_printer)
        m_printer = std::make_unique<QtReportPrinter>(this);
    try {
        // A negative result is treated as failure.
        if (Report::print(m_document, *m_printer) < 0)
            m_boxes.error(QStringLiteral("The report could not be printed."));
    } catch (const DataError& e) {
        // The printer is ended before the message box is shown.
        m_printer->end();
        m_boxes.error(e.text());
    }
}

bool TformReportPreview::saveAsPdf()
{
    const QString path = m_askPath(QStringLiteral("Save as PDF"), QStringLiteral("PDF files (*.pdf)"), suggestedPath(QStringLiteral(".pdf")));
    // A cancelled dialog gives an empty path, which returns false without writing or showing a
    // message.
    return !path.isEmpty() && saveAsPdf(path);
}

bool TformReportPreview::exportCsv()
{
    const QString path = m_askPath(QStringLiteral("Export CSV"), QStringLiteral("CSV files (*.csv)"), suggestedPath(QStringLiteral(".csv")));
    return !path.isEmpty() && exportCsv(path);
}

bool TformReportPreview::saveAsPdf(const QString& path)
{
    QString error;
    int pages = -1;
    try {
        // A DataError thrown during rendering is reported the same way as an error returned
        // through `error`. In both cases `pages` stays negative.
        pages = PdfRenderer::save(m_document, path, &error);
    } catch (const DataError& e) {
        error = e.text();
    }
    if (pages < 0) {
        // "\r" separates the lines of the message: the heading, then the path, then the reason.
        m_boxes.error(QStringLiteral("The PDF file could not be written:\r%1\r%2").arg(path, error));
        return false;
    }
    rememberFolder(path);
    return true;
}

bool TformReportPreview::exportCsv(const QString& path)
{
    QString error;
    bool saved = false;
    try {
        // As with the PDF, a thrown DataError and a false return both reach the same message.
        saved = CsvWriter::save(m_document, path, &error);
    } catch (const DataError& e) {
        error = e.text();
    }
    if (!saved) {
        m_boxes.error(QStringLiteral("The CSV file could not be written:\r%1\r%2").arg(path, error));
        return false;
    }
    rememberFolder(path);
    return true;
}
