#pragma once

#include <QFrame>

class QLabel;

// The splash window shown while the program starts (with the start-up's status line), and the
// About box of the Help menu. A click anywhere closes it.
class TformSplashCommon : public QFrame
{
    Q_OBJECT
public:
    explicit TformSplashCommon(bool aboutBox, QWidget* parent = nullptr);

    static QString productName() { return QStringLiteral("Tollmark Advanced Patient Accounting"); }
    static QString versionLabel() { return QStringLiteral("Version 15"); }

    void setStatus(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* m_status = nullptr;
};
