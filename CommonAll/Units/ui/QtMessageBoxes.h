#pragma once

#include "MessageBoxes.h"

class QWidget;

// Message boxes on the screen, modal to the active window (or to `parent` when given).
class QtMessageBoxes final : public MessageBoxes
{
public:
    explicit QtMessageBoxes(const QString& configFolder, QWidget* parent = nullptr);

    void inform(const QString& text, const QString& title = {}) override;
    void warning(const QString& text, const QString& title = {}) override;
    void error(const QString& text, const QString& title = {}) override;
    Button ask(const QString& text, const QString& title, Buttons buttons,
               Button defaultButton) override;
    int choose(const QString& text, const QString& title, const QStringList& captions,
               int defaultIndex) override;

    // Messages use '\r', '\n' or "\r\n" for line breaks; a label knows only '\n'.
    static QString displayText(const QString& text);

protected:
    Button askSilenceable(int id, const QString& text, const QString& title, Buttons buttons,
                          Button defaultButton, bool& dontShowAgain) override;

private:
    QWidget* parentWidget() const;

    QWidget* m_parent;
};
