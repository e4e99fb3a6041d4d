/*
 * Builds one fixed-size branded frame that serves two roles. As a splash screen it carries a
 * status line that start-up updates through setStatus. As the About dialog it drops that line and
 * adds a click-to-close hint. Both roles show the product name and the version label, followed by
 * the application's build string when one is set. A build string starting with "0." adds a
 * Pre-Release mark. Any mouse press closes the window.
 */
#include "TformSplashCommon.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

// The window flag sets the role: Qt::Dialog for the About box, Qt::SplashScreen for start-up.
TformSplashCommon::TformSplashCommon(bool aboutBox, QWidget* parent)
    : QFrame(parent, aboutBox ? Qt::Dialog : Qt::SplashScreen)
{
    setObjectName(QStringLiteral("TformSplashCommon"));
    setWindowTitle(aboutBox ? QStringLiteral("About Tollmark") : productName());
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    // Without autoFillBackground the palette's Window colour would not paint the frame's
    // background.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(0x1f, 0x4e, 0x79));
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(36, 30, 36, 18);
    auto* title = new QLabel(QStringLiteral("Tollmark"), this);
    QFont big = title->font();
    // Three times the label's default point size.
    big.setPointSize(big.pointSize() * 3);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);
    auto* product = new QLabel(productName(), this);
    QFont medium = product->font();
    medium.setPointSize(medium.pointSize() + 3);
    product->setFont(medium);
    layout->addWidget(product);
    layout->addSpacing(18);
    const QString build = QApplication::applicationVersion();
    // With a build string B the text becomes the version label, two spaces and "(B)"; with no
    // build string it is the label alone.
    auto* version = new QLabel(build.isEmpty() ? versionLabel() : versionLabel() + QStringLiteral("  (") + build + u')', this);
    layout->addWidget(version);
    // Builds before 1.0 are pre-releases.
    if (QApplication::applicationVersion().startsWith(u"0.")) {
        auto* pre = new QLabel(QStringLiteral("Pre-Release"), this);
        QFont bold = pre->font();
        bold.setBold(true);
        pre->setFont(bold);
        pre->setStyleSheet(QStringLiteral("color: #ffd966"));
        layout->addWidget(pre);
    }
    layout->addStretch();
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    // Hidden in the About box, so setStatus there only changes text nobody sees.
    m_status->setVisible(!aboutBox);
    layout->addWidget(m_status);
    if (aboutBox)
        layout->addWidget(new QLabel(QStringLiteral("Click anywhere to close."), this));
    setFixedSize(460, 260);
}

void TformSplashCommon::setStatus(const QString& text)
{
    QString shown = text;
    // Carriage returns become spaces, so a multi-part status shows as one line on the label.
    shown.replace(u'\r', u' ');
    m_status->setText(shown);
    // Start-up runs on this thread: let the text reach the screen.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TformSplashCommon::mousePressEvent(QMouseEvent* event)
{
    QFrame::mousePressEvent(event);
    close();
}
