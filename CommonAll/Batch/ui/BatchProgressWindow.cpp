/*
 * Shows a batch run's progress from the caller's own thread. The dialog appears on the first
 * start, and advance and note let queued events through. That lets the stop button or closing the
 * window set m_stop, which the next advance answers with false.
 */
#include "BatchProgressWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

BatchProgressWindow::BatchProgressWindow(const QString& title, QWidget* parent, const QString& button)
    : QDialog(parent)
{
    setWindowTitle(title);
    setModal(true);
    m_caption = new QLabel(this);
    m_bar = new QProgressBar(this);
    // A range of 0 to 0 shows a busy bar until a stage with a total arrives.
    m_bar->setRange(0, 0);
    m_notes = new QPlainTextEdit(this);
    m_notes->setReadOnly(true);
    m_notes->hide();
    m_button = new QPushButton(button, this);
    connect(m_button, &QPushButton::clicked, this, &BatchProgressWindow::requestStop);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_caption);
    layout->addWidget(m_bar);
    layout->addWidget(m_notes);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());
}

void BatchProgressWindow::start(const QString& caption, std::int64_t total)
{
    m_caption->setText(caption);
    m_total = total;
    m_done = 0;
    // The bar counts in ints; a longer run is shown in proportion.
    m_bar->setRange(0, total > 0 ? int(std::min<std::int64_t>(total, std::numeric_limits<int>::max())) : 0);
    m_bar->setValue(0);
    if (!isVisible())
        show();
    pump(true);
}

bool BatchProgressWindow::advance(std::int64_t n)
{
    m_done += n;
    if (m_total > 0) {
        const std::int64_t shown = std::min(m_done, m_total);
        m_bar->setValue(m_total <= std::numeric_limits<int>::max()
                            ? int(shown)
                            : int(double(shown) / double(m_total) * std::numeric_limits<int>::max()));
    }
    pump(false);
    return !m_stop;
}

void BatchProgressWindow::note(const QString& text)
{
    m_notes->show();
    m_notes->appendPlainText(text);
    pump(true);
}

// The dialog is not closed here; only the stop is asked for.
void BatchProgressWindow::reject() { requestStop(); }

void BatchProgressWindow::requestStop()
{
    m_stop = true;
    // Disabled after one press, so the request shows as taken.
    m_button->setEnabled(false);
}

void BatchProgressWindow::pump(bool force)
{
    // Unforced calls let events through at most once every 50 milliseconds; start and note always
    // do.
    if (!force && m_sincePump.isValid() && m_sincePump.elapsed() < 50)
        return;
    m_sincePump.start();
    QApplication::processEvents();
}
