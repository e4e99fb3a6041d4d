#pragma once

#include <QWidget>

class QTextBrowser;
class QListWidget;

// The program's own guide: bundled HTML pages (getting started, the front-desk flow, the billing
// cycle, each window's keys) in one help window with its contents beside the page.
class TformHelp : public QWidget
{
    Q_OBJECT
public:
    explicit TformHelp(QWidget* parent = nullptr);

    // Shows a page of the guide ("keys.html#TformPatientList"); an unknown page shows the contents.
    void showPage(const QString& page);
    QString currentPage() const;

    // The page F1 opens for a window: its keys when the guide has them, else the contents.
    static QString pageFor(const QString& windowName);
    // Every page of the guide, in the order of its contents: file and title.
    static QList<QPair<QString, QString>> pages();

private:
    QTextBrowser* m_browser = nullptr;
    QListWidget* m_contents = nullptr;
};
