#pragma once

#include "BatchProgress.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The desktop program's progress of a batch run: the stage's caption, a bar, the notes of failed
// units, and a button ("&Abort", or "&Skip" where a pass offers skipping) that stops the run before
// its next unit. The run itself goes on in the caller's loop; advance() lets the window's events
// through, a few times a second, so the button answers.
class BatchProgressWindow final : public QDialog, public BatchProgress
{
    Q_OBJECT
public:
    inline static const QString AbortButton = QStringLiteral("&Abort");

    explicit BatchProgressWindow(const QString& title, QWidget* parent = nullptr, const QString& button = AbortButton);

    void start(const QString& caption, std::int64_t total) override;
    bool advance(std::int64_t n = 1) override;
    void note(const QString& text) override;

    bool stopRequested() const { return m_stop; }
    QPushButton* stopButton() const { return m_button; }
    QProgressBar* bar() const { return m_bar; }
    QPlainTextEdit* notes() const { return m_notes; }
    QLabel* captionLabel() const { return m_caption; }

protected:
    // Closing the window asks for the stop, like the button.
    void reject() override;

private:
    void requestStop();
    void pump(bool force);

    QLabel* m_caption;
    QProgressBar* m_bar;
    QPlainTextEdit* m_notes;
    QPushButton* m_button;
    std::int64_t m_total = 0;
    std::int64_t m_done = 0;
    bool m_stop = false;
    QElapsedTimer m_sincePump;
};
